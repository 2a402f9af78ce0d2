package edu.zorl.belief.io.kvr.test;

/**
 * Reaches the library's array and text conversions directly, through a test-only native
 * library built from the same conversion code as callvorne.
 */
final class ConversionProbe {
    static {
        System.loadLibrary("callvorne_probe");
    }

    private ConversionProbe() {}

    /** Java texts to engine texts and back. */
    static native String[] roundTripStrings(Object[] texts);

    /** The engine's bytes of one Java text, in hexadecimal. */
    static native String engineBytes(String text);

    static native double[] roundTripDoubles(double[] numbers);

    /** Element i of an Object[] read as an int[] into the engine and back; null for none. */
    static native int[] intElement(Object[] arrays, int i);

    /** Element i of an Object[] read as a double[] into the engine and back; null for none. */
    static native double[] doubleElement(Object[] arrays, int i);

    /** The element the library's bounded element access gives. */
    static native Object elementChecked(Object[] array, int i);
}
