package edu.zorl.belief.io.kvr;

/**
 * Java side of the callvorne library: declares its native methods and receives the network of a
 * {@link #loadKVR} through the callbacks below. A host application subclasses this class and
 * overrides the callbacks to build its own objects.
 *
 * <p>Every native method exists twice: the plain name and the same name with a trailing W. The
 * two sets run the same code on separate state, so {@link #testJNI} and {@link #testJNIW} each
 * report the network of the last read through their own set. Calls into the library must not
 * overlap, whichever set they use.
 */
public class VORNEReader {
    /** Format codes of the model files. */
    public static final int FORMAT_BY_EXTENSION = 0;
    public static final int FORMAT_ERGO = 1;
    public static final int FORMAT_NETICA = 2;
    public static final int FORMAT_MSBN = 3;
    public static final int FORMAT_KVR = 4;
    public static final int FORMAT_HUGIN = 5;
    public static final int FORMAT_XMLBIF = 6;
    public static final int FORMAT_KI = 7;
    public static final int FORMAT_XKVR = 8;

    /** Node type codes at index 4 of the node information array. */
    public static final int NODE_CPT = 0;
    public static final int NODE_NOISY_MAX = 1;
    public static final int NODE_TRUTH_TABLE = 2;

    /** Answer of a successful {@link #loadKVR}: the handle of the main submodel. */
    public static final int MAIN_SUBMODEL = 16384;

    static {
        String path = System.getProperty("callvorne.library");
        if (path != null) {
            System.load(path);
        } else {
            System.loadLibrary("callvorne");
        }
    }

    public native boolean librarySupports(int feature);

    /** Reads the file and hands its network to the callbacks; 16384 on success, else -1. */
    public native int loadKVR(String fileName, int format);

    /** Prints the node count of the network of the last read to the standard output. */
    public native int testJNI();

    /**
     * Reads inFile, replaces numbers, user properties and diagnosis types of the named nodes
     * and of the network, and writes the result to outFile; true when the file was written.
     */
    public native boolean updateKVR(String inFile, int inFormat, String outFile, int outFormat,
            String[] nodeIds, Object[] probabilities, String[] netPropNames,
            String[] netPropValues, Object[] nodePropNames, Object[] nodePropValues,
            Object[] diagnosisTypes);

    public native boolean librarySupportsW(int feature);

    public native int loadKVRW(String fileName, int format);

    public native int testJNIW();

    public native boolean updateKVRW(String inFile, int inFormat, String outFile, int outFormat,
            String[] nodeIds, Object[] probabilities, String[] netPropNames,
            String[] netPropValues, Object[] nodePropNames, Object[] nodePropValues,
            Object[] diagnosisTypes);

    /**
     * One node, in ascending handle order. info holds the centre x, centre y, width and height
     * of its position, its node type code, diagnosis type, mandatory and ranked flags, default
     * outcome (-1 when none is set), submodel handle, the count k of fault outcomes and then
     * their k indices. strengths is null unless the node is noisy-MAX.
     */
    protected void loadNode(String name, String id, Object[] outcomes, int[] info,
            String[] parents, double[] numbers, int[] strengths, String[] propertyNames,
            String[] propertyValues) {}

    /** One submodel, before its children; the main submodel 16384 first. */
    protected void loadSubmodel(int handle, String name, int x, int y, int[] children) {}

    /** One user property of the network. */
    protected void putNetworkParameter(Object name, Object value) {}

    /** Looked up by the library but never called. */
    protected void putNetworkParameter(Object name, int value) {}

    /** Looked up by the library but never called. */
    protected void loadChildOfRootSubmodels(int[] handles, String[] names, int[] x, int[] y) {}

    /** Looked up by the library but never called. */
    protected void debugLoadNode(String text) {}
}
