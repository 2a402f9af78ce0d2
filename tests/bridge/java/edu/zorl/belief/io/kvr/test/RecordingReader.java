package edu.zorl.belief.io.kvr.test;

import edu.zorl.belief.io.kvr.VORNEReader;
import java.io.PrintStream;

/**
 * Writes every callback with all its arguments to the transcript, one block per call; can throw
 * from a chosen call to show that the library stops its walk. In quiet mode it only counts.
 */
class RecordingReader extends VORNEReader {
    private final PrintStream out;
    private String throwIn;
    private int throwAt;
    private String reenterIn;
    private int reenterAt;
    private boolean reenterWide;
    private String reenterFile;
    private int reenterFormat;
    private boolean quiet;
    private int nodes, submodels, parameters;

    RecordingReader(PrintStream out) {
        this.out = out;
    }

    /**
     * The n-th call (1-based) of the named callback, counted from now, throws an
     * IllegalStateException.
     */
    void throwAt(String callback, int n) {
        throwIn = callback;
        throwAt = n;
        nodes = submodels = parameters = 0;
    }

    /**
     * The n-th call of the named callback, counted from now, loads the file again from inside
     * the callback,
     * through the plain or the W names, and writes what that inner call answered.
     */
    void reenterAt(String callback, int n, boolean wide, String file, int format) {
        reenterFormat = format;
        reenterIn = callback;
        reenterAt = n;
        reenterWide = wide;
        reenterFile = file;
        nodes = submodels = parameters = 0;
    }

    void setQuiet(boolean quiet) {
        this.quiet = quiet;
        nodes = submodels = parameters = 0;
    }

    String counts() {
        return "nodes=" + nodes + " submodels=" + submodels + " parameters=" + parameters;
    }

    private void maybeThrow(String callback, int count) {
        if (callback.equals(reenterIn) && count == reenterAt) {
            reenterIn = null;
            out.println("  inner " + (reenterWide ? "loadKVRW" : "loadKVR") + " {");
            try {
                int answer = reenterWide ? loadKVRW(reenterFile, reenterFormat)
                        : loadKVR(reenterFile, reenterFormat);
                out.println("  } = " + answer);
            } catch (Exception e) {
                out.println("  } ! " + e.getClass().getName() + ": " + e.getMessage());
            }
        }
        if (callback.equals(throwIn) && count == throwAt) {
            throw new IllegalStateException(callback + " refused call " + count);
        }
    }

    @Override
    protected void loadNode(String name, String id, Object[] outcomes, int[] info,
            String[] parents, double[] numbers, int[] strengths, String[] propertyNames,
            String[] propertyValues) {
        nodes++;
        if (!quiet) {
            out.println("loadNode " + Text.quote(id) + " name=" + Text.quote(name));
            out.println("  outcomes " + Text.strings(outcomes));
            out.println("  info " + Text.ints(info));
            out.println("  parents " + Text.strings(parents));
            out.println("  numbers " + Text.doubles(numbers));
            out.println("  strengths " + Text.ints(strengths));
            out.println("  properties " + Text.strings(propertyNames) + " "
                    + Text.strings(propertyValues));
        }
        maybeThrow("loadNode", nodes);
    }

    @Override
    protected void loadSubmodel(int handle, String name, int x, int y, int[] children) {
        submodels++;
        if (!quiet) {
            out.println("loadSubmodel " + handle + " name=" + Text.quote(name) + " at " + x + ","
                    + y + " children " + Text.ints(children));
        }
        maybeThrow("loadSubmodel", submodels);
    }

    @Override
    protected void putNetworkParameter(Object name, Object value) {
        parameters++;
        if (!quiet) {
            out.println("putNetworkParameter " + Text.quote(name) + " = " + Text.quote(value));
        }
        maybeThrow("putNetworkParameter", parameters);
    }

    @Override
    protected void putNetworkParameter(Object name, int value) {
        out.println("UNEXPECTED putNetworkParameter(Object, int)");
    }

    @Override
    protected void loadChildOfRootSubmodels(int[] handles, String[] names, int[] x, int[] y) {
        out.println("UNEXPECTED loadChildOfRootSubmodels");
    }

    @Override
    protected void debugLoadNode(String text) {
        out.println("UNEXPECTED debugLoadNode");
    }
}
