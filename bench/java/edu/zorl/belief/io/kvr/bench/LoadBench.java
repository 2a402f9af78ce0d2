package edu.zorl.belief.io.kvr.bench;

import edu.zorl.belief.io.kvr.VORNEReader;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The time per node of a loadKVR: a generated network of CPT nodes with two outcomes and three
 * parents each (the first three nodes have fewer), written the way the engine writes a node,
 * loaded repeatedly by a host whose callbacks only look at what they are given.
 *
 * <p>Arguments: the node count (10000 by default), the number of timed loads (20) and, when
 * given, a path at which the generated model file is kept.
 */
public final class LoadBench extends VORNEReader {
    private long seen;

    @Override
    protected void loadNode(String name, String id, Object[] outcomes, int[] info,
            String[] parents, double[] numbers, int[] strengths, String[] propertyNames,
            String[] propertyValues) {
        seen += name.length() + id.length() + outcomes.length + info.length + parents.length
                + numbers.length + propertyNames.length + propertyValues.length;
    }

    static void write(Path file, int nodes) throws IOException {
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(file,
                StandardCharsets.ISO_8859_1))) {
            out.println("net Bench");
            out.println("{");
            for (int i = 0; i < nodes; i++) {
                int parents = Math.min(i, 3);
                StringBuilder parentList = new StringBuilder();
                for (int p = 0; p < parents; p++) {
                    if (p > 0) parentList.append(", ");
                    int back = i < 20 ? 1 + p : 1 + p + (i % 5) * p;
                    parentList.append("N").append(i - back);
                }
                out.println(" node N" + i);
                out.println("  {");
                out.println("   TYPE = CPT;");
                out.println("   HEADER = ");
                out.println("    {");
                out.println("     ID = N" + i + ";");
                out.println("     NAME = \"Node " + i + "\";");
                out.println("    };");
                out.println("   SCREEN = ");
                out.println("    {");
                out.println("     POSITION = ");
                out.println("      {");
                out.println("       CENTER_X = " + (i % 100) * 90 + ";");
                out.println("       CENTER_Y = " + (i / 100) * 60 + ";");
                out.println("       WIDTH = 76;");
                out.println("       HEIGHT = 36;");
                out.println("      };");
                out.println("    };");
                out.println("   PARENTS = (" + parentList + ");");
                out.println("   DEFINITION = ");
                out.println("    {");
                out.println("     NAMESTATES = (yes, no);");
                StringBuilder numbers = new StringBuilder();
                for (int c = 0; c < (1 << parents); c++) {
                    double yes = ((i * 31 + c * 17) % 999 + 1) / 1000.0;
                    if (c > 0) numbers.append(", ");
                    numbers.append(String.format("%.8f, %.8f", yes, 1 - yes));
                }
                out.println("     PROBABILITIES = (" + numbers + ");");
                out.println("    };");
                out.println("  };");
            }
            out.println("};");
        }
    }

    public static void main(String[] args) throws IOException {
        int nodes = args.length > 0 ? Integer.parseInt(args[0]) : 10000;
        int runs = args.length > 1 ? Integer.parseInt(args[1]) : 20;
        Path file = args.length > 2 ? Path.of(args[2])
                : Files.createTempFile("callvorne-load-bench-", ".kvr");
        try {
            write(file, nodes);
            LoadBench host = new LoadBench();
            for (int i = 0; i < 5; i++) host.loadKVR(file.toString(), VORNEReader.FORMAT_KVR);
            double[] perNode = new double[runs];
            for (int i = 0; i < runs; i++) {
                long start = System.nanoTime();
                int answer = host.loadKVR(file.toString(), VORNEReader.FORMAT_KVR);
                perNode[i] = (System.nanoTime() - start) / 1000.0 / nodes;
                if (answer != VORNEReader.MAIN_SUBMODEL) throw new IllegalStateException("load failed");
            }
            Arrays.sort(perNode);
            System.out.printf("LoadBench nodes=%d file_bytes=%d runs=%d median_us_per_node=%.2f "
                    + "min_us_per_node=%.2f%n", nodes, Files.size(file), runs, perNode[runs / 2],
                    perNode[0]);
            if (host.seen == 0) System.out.println("no node seen");
        } finally {
            if (args.length <= 2) Files.deleteIfExists(file);
        }
    }
}
