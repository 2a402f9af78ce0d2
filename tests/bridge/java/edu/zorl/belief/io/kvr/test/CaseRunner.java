package edu.zorl.belief.io.kvr.test;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/**
 * Runs one case file: starts a JVM with -Xcheck:jni on the Scenario of the case, collects what
 * it writes to standard output and error (the library's lines included) and compares that with
 * the lines after "expect:". A JNI warning or a crash fails the case whatever the transcript.
 *
 * <p>Arguments: case file, java executable, library folder, classpath of the recording reader,
 * classpath of the callback-less reader, fixtures folder, the library over the engine double
 * (used by a case with the line "engine double").
 */
public final class CaseRunner {
    private static final long TIMEOUT_SECONDS = 240;

    private CaseRunner() {}

    public static void main(String[] args) throws Exception {
        Path caseFile = Path.of(args[0]);
        String java = args[1];
        String libraryDir = args[2];
        List<String> caseLines = Files.readAllLines(caseFile, StandardCharsets.UTF_8);
        boolean bare = caseLines.stream().anyMatch(l -> l.trim().equals("reader bare"));
        String classpath = bare ? args[4] : args[3];
        String fixtures = Path.of(args[5]).toAbsolutePath().toString();
        boolean engineDouble = caseLines.stream().anyMatch(l -> l.trim().equals("engine double"));
        Path scratch = Files.createTempDirectory("callvorne-case-");
        try {
            List<String> command = new ArrayList<>(List.of(java, "-Xcheck:jni",
                    "-Djava.library.path=" + libraryDir, "-Dstdout.encoding=UTF-8",
                    "-Dstderr.encoding=UTF-8"));
            if (engineDouble) command.add("-Dcallvorne.library=" + args[6]);
            command.addAll(List.of("-cp", classpath, "edu.zorl.belief.io.kvr.test.Scenario",
                    caseFile.toString(), fixtures, scratch.toString()));
            ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
            // File names are UTF-8 for the Java side too, whatever the caller's locale.
            builder.environment().put("LC_ALL", "C.UTF-8");
            Process child = builder.start();
            child.getOutputStream().close();
            byte[] output = readAll(child.getInputStream());
            if (!child.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS)) {
                child.destroyForcibly();
                fail("the scenario did not finish in " + TIMEOUT_SECONDS + " s");
            }
            String text = new String(output, StandardCharsets.UTF_8)
                    .replace(scratch.toString(), "$TMP").replace(fixtures, "$FIXTURES");
            List<String> actual = Arrays.asList(text.split("\n", -1));
            if (!actual.isEmpty() && actual.get(actual.size() - 1).isEmpty()) {
                actual = actual.subList(0, actual.size() - 1);
            }
            // A case that cannot run on this machine says so; CTest counts it as skipped.
            for (String line : actual) {
                if (line.startsWith("SKIPPED: ")) {
                    System.out.println(line);
                    return;
                }
            }
            compare(expected(caseLines), actual, child.exitValue());
        } finally {
            deleteTree(scratch);
        }
        System.out.println("1 passed, 0 failed");
    }

    private static List<String> expected(List<String> caseLines) {
        int start = caseLines.indexOf("expect:");
        if (start < 0) fail("the case has no expect: section");
        List<String> lines = new ArrayList<>(caseLines.subList(start + 1, caseLines.size()));
        while (!lines.isEmpty() && lines.get(lines.size() - 1).isEmpty()) {
            lines.remove(lines.size() - 1);
        }
        return lines;
    }

    private static void compare(List<String> expected, List<String> actual, int exitValue) {
        for (String line : actual) {
            if (line.contains("WARNING") || line.contains("FATAL ERROR")) {
                dump(actual);
                fail("the JVM reported a JNI problem: " + line);
            }
        }
        if (exitValue != 0) {
            dump(actual);
            fail("the scenario JVM ended with exit code " + exitValue);
        }
        int n = Math.min(expected.size(), actual.size());
        for (int i = 0; i < n; i++) {
            if (!expected.get(i).equals(actual.get(i))) {
                dump(actual);
                fail("line " + (i + 1) + " differs:\n  expected: " + expected.get(i)
                        + "\n  actual:   " + actual.get(i));
            }
        }
        if (expected.size() != actual.size()) {
            dump(actual);
            fail("expected " + expected.size() + " lines, got " + actual.size());
        }
    }

    private static void dump(List<String> actual) {
        System.out.println("---- transcript ----");
        actual.forEach(System.out::println);
        System.out.println("--------------------");
    }

    private static void fail(String message) {
        System.out.println("FAILED: " + message);
        System.out.println("0 passed, 1 failed");
        System.exit(1);
    }

    private static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream buffer = new ByteArrayOutputStream();
        in.transferTo(buffer);
        return buffer.toByteArray();
    }

    private static void deleteTree(Path root) throws IOException {
        try (Stream<Path> paths = Files.walk(root)) {
            for (Path p : (Iterable<Path>) paths.sorted(Comparator.reverseOrder())::iterator) {
                Files.delete(p);
            }
        }
    }
}
