package edu.zorl.belief.io.kvr.test;

import edu.zorl.belief.io.kvr.VORNEReader;
import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * Runs the steps of one case file against the library and writes the transcript: each step
 * echoed after "> ", the callbacks it caused, and its answer ("= ...") or exception ("! ...").
 * Run by CaseRunner in a JVM of its own, so the library's standard output and error land in
 * the same transcript.
 *
 * <p>Arguments: case file, fixtures folder, scratch folder. "$FIXTURES" and "$TMP" in a step
 * stand for the last two.
 */
public final class Scenario {
    private static final String[] UPDATE_ARGUMENTS = {"nodeIds", "probabilities",
        "netPropNames", "netPropValues", "nodePropNames", "nodePropValues", "diagnosisTypes"};

    private final PrintStream out;
    private final String fixtures;
    private final String scratch;
    private VORNEReader reader;
    private RecordingReader recorder;

    private Scenario(String fixtures, String scratch, PrintStream out) {
        this.fixtures = fixtures;
        this.scratch = scratch;
        this.out = out;
    }

    public static void main(String[] args) throws IOException {
        List<String> lines = Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8);
        new Scenario(args[1], args[2], System.out).run(steps(lines));
    }

    /** The step lines before "expect:", each with its indented argument lines. */
    private static List<List<String>> steps(List<String> lines) {
        List<List<String>> steps = new ArrayList<>();
        for (String line : lines) {
            if (line.startsWith("expect:")) break;
            if (line.isBlank() || line.startsWith("#")) continue;
            if (Character.isWhitespace(line.charAt(0)) && !steps.isEmpty()) {
                steps.get(steps.size() - 1).add(line.trim());
            } else {
                List<String> step = new ArrayList<>();
                step.add(line.trim());
                steps.add(step);
            }
        }
        return steps;
    }

    private void run(List<List<String>> steps) {
        for (List<String> step : steps) {
            out.println("> " + step.get(0));
            try {
                runStep(step);
            } catch (Throwable t) {
                out.println("! " + t.getClass().getName() + ": " + t.getMessage());
            }
            out.flush();
        }
    }

    private String path(String word) {
        return word.replace("$FIXTURES", fixtures).replace("$TMP", scratch);
    }

    private VORNEReader reader() {
        if (reader == null) {
            recorder = new RecordingReader(out);
            reader = recorder;
        }
        return reader;
    }

    private void runStep(List<String> step) throws IOException {
        String[] w = step.get(0).split("\\s+");
        switch (w[0]) {
            case "engine":
                // "engine double": chosen by CaseRunner when it starts this JVM.
                break;
            case "reader":
                // "reader bare": the plain VORNEReader of the classpath, without recording.
                reader = new VORNEReader();
                recorder = null;
                break;
            case "load":
                out.println("= " + reader().loadKVR(path(w[1]), Integer.parseInt(w[2])));
                break;
            case "loadW":
                out.println("= " + reader().loadKVRW(path(w[1]), Integer.parseInt(w[2])));
                break;
            case "loadNull":
                out.println("= " + reader().loadKVR(null, 0));
                break;
            case "testJNI":
                out.println("= " + reader().testJNI());
                break;
            case "testJNIW":
                out.println("= " + reader().testJNIW());
                break;
            case "supports":
                out.println("= " + reader().librarySupports(Integer.parseInt(w[1])));
                break;
            case "supportsW":
                out.println("= " + reader().librarySupportsW(Integer.parseInt(w[1])));
                break;
            case "throwAt":
                reader();
                recorder.throwAt(w[1], Integer.parseInt(w[2]));
                break;
            case "reenterAt":
                // reenterAt CALLBACK N load|loadW FILE FORMAT
                reader();
                recorder.reenterAt(w[1], Integer.parseInt(w[2]), w[3].equals("loadW"),
                        path(w[4]), Integer.parseInt(w[5]));
                break;
            case "quiet":
                reader();
                recorder.setQuiet(w[1].equals("on"));
                break;
            case "counts":
                out.println("= " + recorder.counts());
                break;
            case "update":
            case "updateW":
                update(w, step.subList(1, step.size()));
                break;
            case "show":
                show(path(w[1]));
                break;
            case "exists":
                out.println("= " + Files.exists(Path.of(path(w[1]))));
                break;
            case "generate":
                if (w.length > 3 && w[3].equals("nested")) {
                    ModelGenerator.writeNested(Path.of(path(w[1])), Integer.parseInt(w[2]));
                } else if (w.length > 3 && w[3].equals("double")) {
                    ModelGenerator.writeDouble(Path.of(path(w[1])), Integer.parseInt(w[2]));
                } else {
                    ModelGenerator.write(Path.of(path(w[1])), Integer.parseInt(w[2]));
                }
                break;
            case "threads":
                // threads ROUNDS, then one step per indented line: each runs ROUNDS times in a
                // thread of its own, all at once, each on a quiet reader of its own.
                threads(Integer.parseInt(w[1]), step.subList(1, step.size()));
                break;
            case "mount":
                mount(path(w[1]), w[2]);
                break;
            case "unmount":
                command("umount", path(w[1]));
                break;
            case "fill":
                fill(Path.of(path(w[1])));
                break;
            case "list":
                list(Path.of(path(w[1])));
                break;
            case "probe":
                probe(w[1], step.get(0).substring(step.get(0).indexOf(w[1]) + w[1].length()));
                break;
            default:
                throw new IllegalArgumentException("unknown step " + w[0]);
        }
    }

    /**
     * Runs each line's step the given number of times, every line on a thread of its own, and
     * then writes, per line, each distinct line of its output with how often it came.
     */
    private void threads(int rounds, List<String> lines) {
        List<ByteArrayOutputStream> outputs = new ArrayList<>();
        List<Thread> threads = new ArrayList<>();
        for (String line : lines) {
            ByteArrayOutputStream buffer = new ByteArrayOutputStream();
            outputs.add(buffer);
            Scenario worker = new Scenario(fixtures, scratch,
                    new PrintStream(buffer, true, StandardCharsets.UTF_8));
            worker.reader();
            worker.recorder.setQuiet(true);
            threads.add(new Thread(() -> {
                for (int r = 0; r < rounds; r++) {
                    try {
                        worker.runStep(List.of(line));
                    } catch (Throwable t) {
                        worker.out.println("! " + t.getClass().getName() + ": " + t.getMessage());
                    }
                }
            }));
        }
        threads.forEach(Thread::start);
        for (Thread thread : threads) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                throw new IllegalStateException(e);
            }
        }
        for (int i = 0; i < lines.size(); i++) {
            out.println("thread " + (i + 1) + ": " + lines.get(i));
            Map<String, Integer> counts = new LinkedHashMap<>();
            String text = outputs.get(i).toString(StandardCharsets.UTF_8);
            for (String seen : text.split("\n")) {
                if (!seen.isEmpty()) counts.merge(seen, 1, Integer::sum);
            }
            counts.forEach((seen, n) -> out.println("  " + n + "x " + seen));
        }
    }

    /** Mounts a small tmpfs; where that is not allowed the case ends as skipped. */
    private void mount(String folder, String size) throws IOException {
        Files.createDirectories(Path.of(folder));
        String failure = command("mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder);
        if (failure != null) {
            out.println("SKIPPED: cannot mount a small file system here (" + failure + ")");
            out.flush();
            System.exit(0);
        }
        // Left mounted by a failing case, the folder could not be deleted afterwards.
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
                command("umount", folder);
            } catch (IOException e) {
                // unmounted already
            }
        }));
    }

    /** Runs a system command; null when it succeeded, else what it said. */
    private static String command(String... words) throws IOException {
        ProcessBuilder builder = new ProcessBuilder(words).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");  // the sanitizer runtime is ours alone
        Process process;
        try {
            process = builder.start();
        } catch (IOException e) {
            return e.getMessage();
        }
        String said = new String(process.getInputStream().readAllBytes(),
                StandardCharsets.UTF_8).trim();
        try {
            return process.waitFor() == 0 ? null : said;
        } catch (InterruptedException e) {
            return e.toString();
        }
    }

    /** Writes to the file until its file system is full. */
    private static void fill(Path file) {
        byte[] block = new byte[4096];
        try (OutputStream stream = Files.newOutputStream(file)) {
            while (true) stream.write(block);
        } catch (IOException full) {
            // the point: no room is left
        }
    }

    /** The names in a folder, sorted. */
    private void list(Path folder) throws IOException {
        try (Stream<Path> paths = Files.list(folder)) {
            out.println("= " + paths.map(p -> p.getFileName().toString()).sorted()
                    .collect(Collectors.toList()));
        }
    }

    private void update(String[] w, List<String> argumentLines) {
        Map<String, Object> given = new HashMap<>();
        for (String line : argumentLines) {
            int blank = line.indexOf(' ');
            String name = blank < 0 ? line : line.substring(0, blank);
            given.put(name, Values.parse(blank < 0 ? "" : line.substring(blank + 1)));
        }
        for (String name : given.keySet()) {
            if (!List.of(UPDATE_ARGUMENTS).contains(name)) {
                throw new IllegalArgumentException("unknown update argument " + name);
            }
        }
        Object none = new ArrayList<>();
        String inFile = w[1].equals("NULL") ? null : path(w[1]);
        String outFile = w[3].equals("NULL") ? null : path(w[3]);
        int inFormat = Integer.parseInt(w[2]);
        int outFormat = Integer.parseInt(w[4]);
        String[] nodeIds = Values.strings(given.getOrDefault("nodeIds", none));
        Object[] probabilities = Values.arrays(given.getOrDefault("probabilities", none), 'd');
        String[] netPropNames = Values.strings(given.getOrDefault("netPropNames", none));
        String[] netPropValues = Values.strings(given.getOrDefault("netPropValues", none));
        Object[] nodePropNames = Values.arrays(given.getOrDefault("nodePropNames", none), 's');
        Object[] nodePropValues = Values.arrays(given.getOrDefault("nodePropValues", none), 's');
        Object[] diagnosisTypes = Values.arrays(given.getOrDefault("diagnosisTypes", none), 'i');
        boolean written = w[0].equals("update")
                ? reader().updateKVR(inFile, inFormat, outFile, outFormat, nodeIds,
                        probabilities, netPropNames, netPropValues, nodePropNames,
                        nodePropValues, diagnosisTypes)
                : reader().updateKVRW(inFile, inFormat, outFile, outFormat, nodeIds,
                        probabilities, netPropNames, netPropValues, nodePropNames,
                        nodePropValues, diagnosisTypes);
        out.println("= " + written);
    }

    private void show(String file) throws IOException {
        try (BufferedReader in = Files.newBufferedReader(Path.of(file),
                StandardCharsets.ISO_8859_1)) {
            for (String line = in.readLine(); line != null; line = in.readLine()) {
                out.println("| " + Text.quote(line));
            }
        }
    }

    private void probe(String what, String rest) {
        Object parsed = Values.parse(rest.trim());
        switch (what) {
            case "strings": {
                Object[] given = Values.arrays(parsed, 's');
                out.println("= " + Text.strings(ConversionProbe.roundTripStrings(given)));
                break;
            }
            case "bytes":
                out.println("= " + ConversionProbe.engineBytes(Values.strings(parsed)[0]));
                break;
            case "doubles": {
                double[] given = parsed == Values.NULL_ARRAY ? null
                        : Values.doubles((List<?>) parsed);
                out.println("= " + Text.doubles(ConversionProbe.roundTripDoubles(given)));
                break;
            }
            case "intElement":
            case "doubleElement":
            case "element": {
                // The last item is the index, the items before it the Object[].
                List<?> items = (List<?>) parsed;
                int index = Integer.parseInt(Values.text(items.get(items.size() - 1)));
                Object[] array = Values.arrays(new ArrayList<>(items.subList(0,
                        items.size() - 1)), what.equals("doubleElement") ? 'd' : 'i');
                if (what.equals("intElement")) {
                    out.println("= " + Text.ints(ConversionProbe.intElement(array, index)));
                } else if (what.equals("doubleElement")) {
                    out.println("= " + Text.doubles(ConversionProbe.doubleElement(array, index)));
                } else {
                    Object e = ConversionProbe.elementChecked(array, index);
                    out.println("= " + (e instanceof int[] ? Text.ints((int[]) e) : Text.quote(e)));
                }
                break;
            }
            default:
                throw new IllegalArgumentException("unknown probe " + what);
        }
    }
}
