package edu.zorl.belief.io.kvr.test;

import java.util.ArrayList;
import java.util.List;

/**
 * The value notation of the case files: a comma-separated list of items, each a bare word, a
 * quoted string (with \" \\ and \\uXXXX escapes), null (a null element) or a bracketed list.
 * NULL alone stands for a null array.
 */
final class Values {
    static final Object NULL_ARRAY = new Object();

    private final String text;
    private int pos;

    private Values(String text) {
        this.text = text;
    }

    /** The items of the text: String (quoted or word), List (bracketed), or null. */
    static Object parse(String text) {
        if (text.trim().equals("NULL")) return NULL_ARRAY;
        Values v = new Values(text);
        List<Object> items = v.list();
        v.skipBlanks();
        if (v.pos != text.length()) throw new IllegalArgumentException("junk in: " + text);
        return items;
    }

    private void skipBlanks() {
        while (pos < text.length() && Character.isWhitespace(text.charAt(pos))) pos++;
    }

    private List<Object> list() {
        List<Object> items = new ArrayList<>();
        skipBlanks();
        if (pos >= text.length() || text.charAt(pos) == ']') return items;
        while (true) {
            items.add(item());
            skipBlanks();
            if (pos < text.length() && text.charAt(pos) == ',') {
                pos++;
            } else {
                return items;
            }
        }
    }

    private Object item() {
        skipBlanks();
        char c = text.charAt(pos);
        if (c == '[') {
            pos++;
            List<Object> inner = list();
            skipBlanks();
            if (pos >= text.length() || text.charAt(pos) != ']') {
                throw new IllegalArgumentException("missing ] in: " + text);
            }
            pos++;
            return inner;
        }
        if (c == '"') return quoted();
        int start = pos;
        while (pos < text.length() && ",[]\"".indexOf(text.charAt(pos)) < 0
                && !Character.isWhitespace(text.charAt(pos))) {
            pos++;
        }
        String word = text.substring(start, pos);
        return word.equals("null") ? null : new Word(word);
    }

    private String quoted() {
        StringBuilder b = new StringBuilder();
        pos++;
        while (text.charAt(pos) != '"') {
            char c = text.charAt(pos++);
            if (c == '\\') {
                char e = text.charAt(pos++);
                if (e == 'u') {
                    b.append((char) Integer.parseInt(text.substring(pos, pos + 4), 16));
                    pos += 4;
                } else {
                    b.append(e);
                }
            } else {
                b.append(c);
            }
        }
        pos++;
        return b.toString();
    }

    /** A bare word: a text, or a number where a number is expected. */
    static final class Word {
        final String text;

        Word(String text) {
            this.text = text;
        }
    }

    static String text(Object item) {
        if (item instanceof Word) return ((Word) item).text;
        return (String) item;
    }

    @SuppressWarnings("unchecked")
    static String[] strings(Object parsed) {
        if (parsed == NULL_ARRAY) return null;
        List<Object> items = (List<Object>) parsed;
        String[] out = new String[items.size()];
        for (int i = 0; i < out.length; i++) out[i] = items.get(i) == null ? null : text(items.get(i));
        return out;
    }

    static double[] doubles(List<?> items) {
        double[] out = new double[items.size()];
        for (int i = 0; i < out.length; i++) out[i] = Double.parseDouble(text(items.get(i)));
        return out;
    }

    static int[] ints(List<?> items) {
        int[] out = new int[items.size()];
        for (int i = 0; i < out.length; i++) out[i] = Integer.parseInt(text(items.get(i)));
        return out;
    }

    /**
     * An Object[] whose bracketed items become arrays of the given kind ('d' double[], 'i'
     * int[], 's' String[]); a word or quoted item stays a String, to give mistyped elements.
     */
    @SuppressWarnings("unchecked")
    static Object[] arrays(Object parsed, char kind) {
        if (parsed == NULL_ARRAY) return null;
        List<Object> items = (List<Object>) parsed;
        Object[] out = new Object[items.size()];
        for (int i = 0; i < out.length; i++) {
            Object item = items.get(i);
            if (item instanceof List) {
                List<?> inner = (List<?>) item;
                out[i] = kind == 'd' ? doubles(inner) : kind == 'i' ? ints(inner)
                        : strings(inner);
            } else {
                out[i] = item == null ? null : text(item);
            }
        }
        return out;
    }
}
