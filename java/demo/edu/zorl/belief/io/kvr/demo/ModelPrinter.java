package edu.zorl.belief.io.kvr.demo;

import edu.zorl.belief.io.kvr.VORNEReader;
import java.io.File;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * Loads one model file through the library and prints, for a person, what the Java side
 * received: the network's properties, the submodel tree and every node.
 *
 * <p>Usage: ModelPrinter MODEL [FORMAT]
 */
public final class ModelPrinter extends VORNEReader {
    private static final String[] NODE_TYPES = {"CPT", "noisy-MAX", "truth table"};
    private static final String[] DIAGNOSIS_TYPES = {"target", "observation", "auxiliary"};

    private final Map<String, String> properties = new LinkedHashMap<>();
    private final Map<Integer, Submodel> submodels = new LinkedHashMap<>();
    private final List<Node> nodes = new ArrayList<>();

    private static final class Submodel {
        String name;
        int x, y;
        int[] children;
    }

    private static final class Node {
        String name, id;
        String[] outcomes, parents, propertyNames, propertyValues;
        int[] info, strengths;
        double[] numbers;
    }

    @Override
    protected void putNetworkParameter(Object name, Object value) {
        properties.put((String) name, (String) value);
    }

    @Override
    protected void loadSubmodel(int handle, String name, int x, int y, int[] children) {
        Submodel s = new Submodel();
        s.name = name;
        s.x = x;
        s.y = y;
        s.children = children;
        submodels.put(handle, s);
    }

    @Override
    protected void loadNode(String name, String id, Object[] outcomes, int[] info,
            String[] parents, double[] numbers, int[] strengths, String[] propertyNames,
            String[] propertyValues) {
        Node n = new Node();
        n.name = name;
        n.id = id;
        n.outcomes = (String[]) outcomes;
        n.info = info;
        n.parents = parents;
        n.numbers = numbers;
        n.strengths = strengths;
        n.propertyNames = propertyNames;
        n.propertyValues = propertyValues;
        nodes.add(n);
    }

    public static void main(String[] args) {
        if (args.length < 1) {
            System.err.println("usage: ModelPrinter MODEL [FORMAT]");
            System.exit(2);
        }
        int format = args.length > 1 ? Integer.parseInt(args[1]) : FORMAT_BY_EXTENSION;
        ModelPrinter printer = new ModelPrinter();
        int answer;
        try {
            answer = printer.loadKVR(args[0], format);
        } catch (Exception e) {
            System.out.println("The library refused " + args[0] + ": " + e.getMessage());
            System.exit(1);
            return;
        }
        if (answer != MAIN_SUBMODEL) {
            String reason = new File(args[0]).isFile() ? "it could not read the file"
                    : "there is no such file";
            System.out.println("loadKVR(" + args[0] + ") answered " + answer + ": " + reason
                    + ".");
            System.exit(1);
        }
        printer.print(args[0]);
    }

    private void print(String file) {
        System.out.println("Model " + file);
        System.out.println();
        System.out.println("Network properties (" + properties.size() + ")");
        properties.forEach((k, v) -> System.out.println("  " + k + " = " + v));
        System.out.println();
        System.out.println("Submodels");
        printSubmodels();
        System.out.println();
        System.out.println("Nodes (" + nodes.size() + ")");
        for (Node n : nodes) printNode(n);
    }

    /** Depth first, the way the library delivered the tree, without recursing. */
    private void printSubmodels() {
        java.util.ArrayDeque<int[]> pending = new java.util.ArrayDeque<>();
        pending.push(new int[] {MAIN_SUBMODEL, 1});
        while (!pending.isEmpty()) {
            int[] top = pending.pop();
            Submodel s = submodels.get(top[0]);
            if (s == null) continue;
            System.out.println("  ".repeat(top[1]) + s.name + "  [" + top[0] + "]  at " + s.x
                    + "," + s.y);
            for (int i = s.children.length - 1; i >= 0; i--) {
                pending.push(new int[] {s.children[i], top[1] + 1});
            }
        }
    }

    private void printNode(Node n) {
        int[] info = n.info;
        System.out.println();
        System.out.println("  " + n.id + "  \"" + n.name + "\"  " + NODE_TYPES[info[4]]);
        System.out.println("    outcomes   " + String.join(", ", n.outcomes));
        System.out.println("    parents    "
                + (n.parents.length == 0 ? "(none)" : String.join(", ", n.parents)));
        System.out.println("    position   centre " + info[0] + "," + info[1] + ", size "
                + info[2] + "x" + info[3]);
        StringBuilder faults = new StringBuilder();
        for (int i = 0; i < info[10]; i++) {
            if (i > 0) faults.append(", ");
            faults.append(n.outcomes[info[11 + i]]);
        }
        System.out.println("    diagnosis  " + DIAGNOSIS_TYPES[info[5]]
                + (info[6] == 1 ? ", mandatory" : "") + (info[7] == 1 ? ", ranked" : "")
                + (info[8] >= 0 ? ", default " + n.outcomes[info[8]] : "")
                + (info[10] > 0 ? ", faults: " + faults : ""));
        Submodel home = submodels.get(info[9]);
        System.out.println("    submodel   " + (home == null ? "" : home.name + "  ") + "["
                + info[9] + "]");
        printNumbers(n);
        if (n.strengths != null) {
            System.out.println("    strengths  " + java.util.Arrays.toString(n.strengths));
        }
        for (int i = 0; i < n.propertyNames.length; i++) {
            System.out.println("    property   " + n.propertyNames[i] + " = "
                    + n.propertyValues[i]);
        }
    }

    /** One row per parent configuration (CPT) or per parameter row (noisy-MAX). */
    private static void printNumbers(Node n) {
        int width = Math.max(1, n.outcomes.length);
        String label = n.info[4] == NODE_NOISY_MAX ? "parameters" : "numbers";
        for (int row = 0; row * width < n.numbers.length; row++) {
            StringBuilder b = new StringBuilder();
            for (int c = 0; c < width && row * width + c < n.numbers.length; c++) {
                b.append(String.format(" %8.4f", n.numbers[row * width + c]));
            }
            System.out.println("    " + (row == 0 ? String.format("%-10s", label) : " ".repeat(10))
                    + b);
        }
    }
}
