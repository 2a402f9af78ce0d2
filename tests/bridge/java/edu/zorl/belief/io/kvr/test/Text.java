package edu.zorl.belief.io.kvr.test;

import java.util.Arrays;

/** Renders the values the library hands over as plain ASCII, so transcripts compare exactly. */
final class Text {
    private Text() {}

    static String quote(Object o) {
        if (o == null) return "null";
        if (!(o instanceof String)) return "<" + o.getClass().getName() + ">";
        String s = (String) o;
        StringBuilder b = new StringBuilder("\"");
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '"' || c == '\\') {
                b.append('\\').append(c);
            } else if (c >= 0x20 && c < 0x7f) {
                b.append(c);
            } else {
                b.append(String.format("\\u%04x", (int) c));
            }
        }
        return b.append('"').toString();
    }

    static String strings(Object[] a) {
        if (a == null) return "null";
        StringBuilder b = new StringBuilder(a instanceof String[] ? "[" : "Object[] [");
        for (int i = 0; i < a.length; i++) {
            if (i > 0) b.append(", ");
            b.append(quote(a[i]));
        }
        return b.append(']').toString();
    }

    static String ints(int[] a) {
        return Arrays.toString(a);
    }

    static String doubles(double[] a) {
        return Arrays.toString(a);
    }
}
