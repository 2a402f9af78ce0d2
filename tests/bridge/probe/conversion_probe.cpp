// Test-only natives of edu.zorl.belief.io.kvr.test.ConversionProbe: each runs one of the bridge's
// conversions between Java values and engine lists from real Java, on a context of its own.
#include <jni.h>

#include <string>

#include "bridge/bridge_context.h"
#include "bridge/java_arrays.h"
#include "bridge/java_text.h"

namespace {

// The context is kept between calls, but a JNIEnv belongs to its thread and can't be carried over
// from an earlier call, so BeginCall hands over the current one each time.
BridgeContext& ProbeContext(JNIEnv* env) {
    static BridgeContext context;
    context.BeginCall(env, nullptr);
    return context;
}

}  // namespace

// C linkage keeps the function names unmangled, which the Java VM needs to find a native by its
// Java_ name.
#define PROBE_EXPORT extern "C" JNIEXPORT

PROBE_EXPORT jobjectArray JNICALL Java_edu_zorl_belief_io_kvr_test_ConversionProbe_roundTripStrings(
    JNIEnv* env, jclass, jobjectArray texts) {
    BridgeContext& context = ProbeContext(env);
    if (!context.FindStringSupport()) return nullptr;
    auto engineTexts = JavaStringArrayToKvr(context, texts, "the probe's texts");
    if (!engineTexts) return nullptr;
    return MakeJavaStringArray(context, engineTexts.get());
}

PROBE_EXPORT jstring JNICALL
Java_edu_zorl_belief_io_kvr_test_ConversionProbe_engineBytes(JNIEnv* env, jclass, jstring text) {
    std::string engineText;
    if (!JavaStringToLatin1(env, text, engineText)) return nullptr;
    std::string hex;
    const char* digits = "0123456789abcdef";
    // The bytes must be unsigned here: with a signed char, 0xe9 would be negative and c >> 4 would
    // index before the digits.
    for (unsigned char c : engineText) {
        if (!hex.empty()) hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return env->NewStringUTF(hex.c_str());
}

PROBE_EXPORT jdoubleArray JNICALL Java_edu_zorl_belief_io_kvr_test_ConversionProbe_roundTripDoubles(
    JNIEnv* env, jclass, jdoubleArray numbers) {
    BridgeContext& context = ProbeContext(env);
    auto items = JavaDoubleArrayToKvr(context, numbers);
    // A pending exception, not a null list, marks failure here; the pointer is passed on as it is.
    if (env->ExceptionCheck()) return nullptr;
    return MakeJavaDoubleArray(context, items.get());
}

PROBE_EXPORT jintArray JNICALL Java_edu_zorl_belief_io_kvr_test_ConversionProbe_intElement(
    JNIEnv* env, jclass, jobjectArray arrays, jint i) {
    BridgeContext& context = ProbeContext(env);
    auto items = GetIntArrayElement(context, arrays, i);
    // Here null does mean failure, and the check has to come before the dereference below.
    if (!items) return nullptr;
    return MakeJavaIntArray(context, *items);
}

PROBE_EXPORT jdoubleArray JNICALL Java_edu_zorl_belief_io_kvr_test_ConversionProbe_doubleElement(
    JNIEnv* env, jclass, jobjectArray arrays, jint i) {
    BridgeContext& context = ProbeContext(env);
    auto items = GetDoubleArrayElement(context, arrays, i);
    if (!items) return nullptr;
    return MakeJavaDoubleArray(context, items.get());
}

PROBE_EXPORT jobject JNICALL Java_edu_zorl_belief_io_kvr_test_ConversionProbe_elementChecked(
    JNIEnv* env, jclass, jobjectArray array, jint i) {
    return GetObjectArrayElementChecked(ProbeContext(env), array, i);
}
