/*
 * Copies arrays between Java and the engine's lists, always by value, so neither side keeps a
 * pointer into the other's storage. Towards Java, the makers treat a negative length as 0 and
 * return a local reference, or null when the JVM cannot create the array. Towards the engine,
 * CopyJavaArray handles the number types, and ElementAs checks the class of an Object[] element
 * before passing it on. The string makers use stringClass and emptyString of the context, so one
 * of its lookups must have succeeded earlier in the same native call.
 */
#include "bridge/java_arrays.h"

#include <string>

namespace {

// The element type of an Object[] from Java is not trusted: an element handed to a JNI array
// function must be of that function's array class. Only updateKVR checks elements, once per node
// it updates, so the class is looked up where it is needed.
bool IsInstanceOfArrayClass(JNIEnv* env, jobject o, const char* arrayClassName) {
    // JNI's IsInstanceOf answers true for a null object, so null has to be refused first.
    if (!o) return false;
    jclass cls = env->FindClass(arrayClassName);
    // The failed lookup leaves its exception pending, so false can also mean that an error is on
    // its way to Java.
    if (!cls) return false;
    bool is = env->IsInstanceOf(o, cls) == JNI_TRUE;
    env->DeleteLocalRef(cls);
    return is;
}

void ThrowOutOfMemory(JNIEnv* env) {
    ThrowJavaError(env, "java/lang/OutOfMemoryError", "C++ error: out of memory.");
}

// A Java array of numbers as a new engine list of the same items.
template <typename List, typename JavaArray, typename Item>
std::unique_ptr<List> CopyJavaArray(JNIEnv* env, JavaArray a,
                                    void (JNIEnv::*getRegion)(JavaArray, jsize, jsize, Item*)) {
    // A null array gives null without an exception; callers cannot take null alone as a sign of
    // failure.
    if (!a) return nullptr;
    jsize n = env->GetArrayLength(a);
    auto items = std::make_unique<List>(n);
    // A size other than n is taken as a failed allocation; going on would let the region copy
    // write past the list's storage.
    if (items->GetSize() != n) {
        ThrowOutOfMemory(env);
        return nullptr;
    }
    if (n > 0) (env->*getRegion)(a, 0, n, items->Items());
    // The copy writes straight into the storage, so the item count has to be set separately.
    items->SetNumberOfItems(n);
    return items;
}

}  // namespace

jobjectArray MakeJavaStringArrayOf(BridgeContext& context, int n,
                                   const std::function<const char*(int)>& textAt) {
    JNIEnv* env = context.env;
    if (n < 0) n = 0;
    // Every slot starts as the empty string, so a null text can simply be skipped: "a", null, "b"
    // arrives in Java as "a", "", "b".
    jobjectArray array = env->NewObjectArray(n, context.stringClass, context.emptyString);
    if (!array) return nullptr;
    for (int i = 0; i < n; ++i) {
        const char* text = textAt(i);
        if (!text) continue;
        jstring s = NewJavaString(env, text);
        if (!s) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
        env->SetObjectArrayElement(array, i, s);
        // Dropped in each round, so a long list does not pile up local references.
        env->DeleteLocalRef(s);
    }
    return array;
}

jobjectArray MakeJavaStringArray(BridgeContext& context, const KVR_stringArray* items) {
    // A null list counts as length 0, so the lambda never dereferences it.
    return MakeJavaStringArrayOf(context, items ? items->NumItems() : 0,
                                 [items](int i) { return (*items)[i]; });
}

jdoubleArray MakeJavaDoubleArray(BridgeContext& context, const KVR_doubleArray* items) {
    return items ? MakeJavaDoubleArrayFromBuffer(context, items->Items(), items->NumItems())
                 : MakeJavaDoubleArrayFromBuffer(context, nullptr, 0);
}

jdoubleArray MakeJavaDoubleArrayFromBuffer(BridgeContext& context, const double* buffer, int n) {
    // A null buffer gives an empty Java array whatever n says.
    if (!buffer || n < 0) n = 0;
    jdoubleArray array = context.env->NewDoubleArray(n);
    if (array && n > 0) context.env->SetDoubleArrayRegion(array, 0, n, buffer);
    return array;
}

jintArray MakeJavaIntArray(BridgeContext& context, const KVR_intArray& items) {
    return MakeJavaIntArrayFromBuffer(context, items.Items(), items.NumItems());
}

// The buffer must hold at least n ints when n is positive.
jintArray MakeJavaIntArrayFromBuffer(BridgeContext& context, const int* buffer, int n) {
    if (n < 0) n = 0;
    jintArray array = context.env->NewIntArray(n);
    if (!array) {
        WriteDiagnosticLine("We're in trouble.");
        return nullptr;
    }
    if (n > 0) context.env->SetIntArrayRegion(array, 0, n, buffer);
    return array;
}

std::unique_ptr<KVR_doubleArray> JavaDoubleArrayToKvr(BridgeContext& context, jdoubleArray a) {
    return CopyJavaArray<KVR_doubleArray>(context.env, a, &JNIEnv::GetDoubleArrayRegion);
}

std::unique_ptr<KVR_intArray> JavaIntArrayToKvr(BridgeContext& context, jintArray a) {
    return CopyJavaArray<KVR_intArray>(context.env, a, &JNIEnv::GetIntArrayRegion);
}

// An index outside the array gives null here, where JNI itself would raise
// ArrayIndexOutOfBoundsException: for an array of 3, index 3 gives null.
jobject GetObjectArrayElementChecked(BridgeContext& context, jobjectArray a, jint i) {
    if (!a || i < 0 || i >= context.env->GetArrayLength(a)) return nullptr;
    return context.env->GetObjectArrayElement(a, i);
}

namespace {

// Element i of an Object[] read into an engine list when it is an array of the expected class.
template <typename List, typename JavaArray>
std::unique_ptr<List> ElementAs(BridgeContext& context, jobjectArray a, jint i,
                                const char* arrayClassName,
                                std::unique_ptr<List> (*read)(BridgeContext&, JavaArray)) {
    jobject element = GetObjectArrayElementChecked(context, a, i);
    std::unique_ptr<List> items;
    // The cast below is valid only after this check. A null element, a wrong class and an index
    // out of range all end as a null list.
    if (IsInstanceOfArrayClass(context.env, element, arrayClassName))
        items = read(context, static_cast<JavaArray>(element));
    if (element) context.env->DeleteLocalRef(element);
    return items;
}

}  // namespace

std::unique_ptr<KVR_doubleArray> GetDoubleArrayElement(BridgeContext& context, jobjectArray a,
                                                       jint i) {
    // "[D" is the JNI class name of double[], as "[I" is that of int[].
    return ElementAs<KVR_doubleArray, jdoubleArray>(context, a, i, "[D", JavaDoubleArrayToKvr);
}

std::unique_ptr<KVR_intArray> GetIntArrayElement(BridgeContext& context, jobjectArray a, jint i) {
    return ElementAs<KVR_intArray, jintArray>(context, a, i, "[I", JavaIntArrayToKvr);
}

// All or nothing: the first bad element stops the loop, and the caller gets null with an exception
// pending. The text in what names the argument in that message.
std::unique_ptr<KVR_stringArray> JavaStringArrayToKvr(BridgeContext& context, jobjectArray a,
                                                      const char* what) {
    JNIEnv* env = context.env;
    if (!a) {
        ThrowJavaException(env, FormatText("C++ error: %s is null.", what));
        return nullptr;
    }
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return nullptr;
    jsize n = env->GetArrayLength(a);
    auto texts = std::make_unique<KVR_stringArray>(n, KVR_array::kDefaultGrowBy);
    // Failures only clear ok instead of returning, so the local references are released on every
    // path from here on.
    bool ok = texts->GetSize() == n;
    if (!ok) ThrowOutOfMemory(env);
    for (jsize i = 0; i < n && ok; ++i) {
        jobject element = env->GetObjectArrayElement(a, i);
        std::string text;
        // The null test comes first because a null element would pass IsInstanceOf.
        if (!element || !env->IsInstanceOf(element, stringClass)) {
            ThrowJavaException(env, FormatText("C++ error: %s holds no string at index %d.", what,
                                               static_cast<int>(i)));
            ok = false;
        } else if (!JavaStringToLatin1(env, static_cast<jstring>(element), text)) {
            // No throw here, since JavaStringToLatin1 has left its own exception pending.
            ok = false;
        } else if (texts->SetString(i, text.c_str()) != kNoError) {
            ThrowOutOfMemory(env);
            ok = false;
        }
        if (element) env->DeleteLocalRef(element);
    }
    env->DeleteLocalRef(stringClass);
    if (!ok) return nullptr;
    texts->SetNumberOfItems(n);
    return texts;
}

// The array's own class decides, not its contents: an Object[] filled with strings gives false,
// and so does null.
bool IsJavaStringArray(BridgeContext& context, jobject o) {
    return IsInstanceOfArrayClass(context.env, o, "[Ljava/lang/String;");
}
