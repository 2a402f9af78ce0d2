package edu.zorl.belief.io.kvr;

/** A VORNEReader that declares the native methods but none of the callbacks. */
public class VORNEReader {
    static {
        System.loadLibrary("callvorne");
    }

    public native boolean librarySupports(int feature);

    public native int loadKVR(String fileName, int format);

    public native int testJNI();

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
}
