package edu.zorl.belief.io.kvr.test;

import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Writes a large model file, in the engine's text format or in the line format of the engine
 * double: a chain of binary CPT nodes, each the parent of the next.
 */
final class ModelGenerator {
    private ModelGenerator() {}

    static void writeDouble(Path file, int nodes) throws IOException {
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(file,
                StandardCharsets.ISO_8859_1))) {
            for (int i = 0; i < nodes; i++) {
                out.println("node 18 N" + i + " \"Node " + i + "\"");
                out.println("  outcomes yes no");
                if (i > 0) out.println("  parents N" + (i - 1));
                out.println(i == 0 ? "  numbers 0.5 0.5" : "  numbers 0.9 0.1 0.2 0.8");
                out.println("  property Index \"" + i + "\"");
            }
        }
    }

    /** Submodels nested n deep, each inside the one before, with one node in the innermost. */
    static void writeNested(Path file, int depth) throws IOException {
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(file,
                StandardCharsets.ISO_8859_1))) {
            out.println("net Deep");
            out.println("{");
            for (int i = 0; i < depth; i++) {
                out.println(" submodel S" + i);
                out.println(" {");
                if (i > 0) out.println("  PARENT = S" + (i - 1) + ";");
                out.println(" };");
            }
            out.println(" node Inside");
            out.println(" {");
            out.println("  TYPE = CPT;");
            out.println("  SUBMODEL = S" + (depth - 1) + ";");
            out.println("  PARENTS = ();");
            out.println("  DEFINITION = { NAMESTATES = (a, b); PROBABILITIES = (0.5, 0.5); };");
            out.println(" };");
            out.println("};");
        }
    }

    static void write(Path file, int nodes) throws IOException {
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(file,
                StandardCharsets.ISO_8859_1))) {
            out.println("net Chain");
            out.println("{");
            for (int i = 0; i < nodes; i++) {
                out.println(" node N" + i);
                out.println(" {");
                out.println("  TYPE = CPT;");
                out.println("  PARENTS = (" + (i == 0 ? "" : "N" + (i - 1)) + ");");
                out.println("  DEFINITION =");
                out.println("  {");
                out.println("   NAMESTATES = (yes, no);");
                out.println("   PROBABILITIES = ("
                        + (i == 0 ? "0.5, 0.5" : "0.9, 0.1, 0.2, 0.8") + ");");
                out.println("  };");
                out.println(" };");
            }
            out.println("};");
        }
    }
}
