/*
 * Sets up the per-call state of the Java bridge and carries texts and errors across JNI. A native
 * call starts with BeginCall, because both lookups read the env and the caller stored there; it
 * then runs either the small string lookup or the full interface lookup. Text is converted on the
 * way through: Java strings become Latin-1 or UTF-8 paths, and messages become modified UTF-8. The
 * throw helpers all end in ThrowEncoded, so an exception that is already pending wins over a later
 * one.
 */
#include "bridge/bridge_context.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "bridge/java_text.h"
#include "core/base/error_log.h"

namespace {

constexpr const char* kInterfaceLookupFailed =
    "C++ failed to find expected interface to class VORNEReader.";

// Must match the Java declaration of loadNode type for type, including the void result; any
// difference makes GetMethodID fail and with it the whole interface lookup.
constexpr const char* kLoadNodeSignature =
    "(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/Object;[I[Ljava/lang/String;[D[I"
    "[Ljava/lang/String;[Ljava/lang/String;)V";

// GetMethodID raises NoSuchMethodError for a missing method; the lookup reports its own
// exception instead, so the JVM's is cleared before the next JNI call.
jmethodID FindMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    jmethodID id = env->GetMethodID(cls, name, signature);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return id;
}

jclass FindClassQuietly(JNIEnv* env, const char* name) {
    jclass cls = env->FindClass(name);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return cls;
}

}  // namespace

// Leaves network and submodels alone, so the network of an earlier read is still there for this
// call.
void BridgeContext::BeginCall(JNIEnv* callEnv, jobject callingObject) {
    env = callEnv;
    caller = callingObject;
    stringClass = exceptionClass = callerClass = nullptr;
    loadNode = loadChildOfRootSubmodels = loadSubmodel = debugLoadNode = nullptr;
    putNetworkParameter = putNetworkParameterInt = nullptr;
    emptyString = nullptr;
}

// Uses FindClass directly rather than the quiet variant, because here the JVM's own exception is
// what the caller should receive.
bool BridgeContext::FindStringSupport() {
    stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return false;
    emptyString = env->NewStringUTF("");
    return emptyString != nullptr;
}

bool BridgeContext::FindJavaInterface() {
    stringClass = FindClassQuietly(env, "java/lang/String");
    exceptionClass = FindClassQuietly(env, "java/lang/Exception");
    // GetObjectClass must not be given null, so a missing caller leaves callerClass null and ends
    // in the lookup exception below.
    callerClass = caller ? env->GetObjectClass(caller) : nullptr;
    if (callerClass) {
        loadNode = FindMethod(env, callerClass, "loadNode", kLoadNodeSignature);
        loadChildOfRootSubmodels = FindMethod(env, callerClass, "loadChildOfRootSubmodels",
                                              "([I[Ljava/lang/String;[I[I)V");
        loadSubmodel = FindMethod(env, callerClass, "loadSubmodel", "(ILjava/lang/String;II[I)V");
        debugLoadNode = FindMethod(env, callerClass, "debugLoadNode", "(Ljava/lang/String;)V");
        putNetworkParameter = FindMethod(env, callerClass, "putNetworkParameter",
                                         "(Ljava/lang/Object;Ljava/lang/Object;)V");
        // An overload of the same Java name; only the signature, with int as second parameter,
        // tells the two ids apart.
        putNetworkParameterInt =
            FindMethod(env, callerClass, "putNetworkParameter", "(Ljava/lang/Object;I)V");
    }
    emptyString = env->NewStringUTF("");
    // An out-of-memory error left pending here would make ThrowEncoded keep it and drop the
    // interface message.
    if (!emptyString && env->ExceptionCheck()) env->ExceptionClear();
    bool found = stringClass && exceptionClass && callerClass && loadNode &&
                 loadChildOfRootSubmodels && loadSubmodel && debugLoadNode && putNetworkParameter &&
                 putNetworkParameterInt && emptyString;
    if (!found) ThrowJavaException(env, kInterfaceLookupFailed);
    return found;
}

// The static is built on first use and lives until the process ends, which is what lets its
// network outlast a single call.
BridgeContext& PlainContext() {
    static BridgeContext context;
    return context;
}

BridgeContext& WideContext() {
    static BridgeContext context;
    return context;
}

namespace {

// The message is encoded already; a pending exception is kept (see ThrowJavaException).
void ThrowEncoded(JNIEnv* env, const char* className, const std::string& modifiedUtf8) {
    if (env->ExceptionCheck()) return;
    jclass cls = env->FindClass(className);
    if (!cls) return;  // FindClass left its own error pending, which the caller then receives
    env->ThrowNew(cls, modifiedUtf8.c_str());
    // DeleteLocalRef is among the few JNI functions allowed while an exception is pending.
    env->DeleteLocalRef(cls);
}

}  // namespace

void ThrowJavaError(JNIEnv* env, const char* className, const std::string& latin1Message) {
    ThrowEncoded(env, className, Latin1ToModifiedUtf8(latin1Message));
}

void ThrowJavaExceptionNamingFile(JNIEnv* env, const std::string& message) {
    ThrowEncoded(env, "java/lang/Exception", MessageToModifiedUtf8(message));
}

void ThrowJavaException(JNIEnv* env, const std::string& latin1Message) {
    ThrowJavaError(env, "java/lang/Exception", latin1Message);
}

// Formats twice: the first pass only measures, the second fills a buffer of that size plus the
// terminator. For "%d" with 42 the length is 2, the buffer 3 bytes and the text "42". An empty
// result or a formatting error gives the empty string.
std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

void WriteDiagnosticLine(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

LocalFrame::LocalFrame(JNIEnv* env, jint capacity)
    : env_(env), pushed_(env->PushLocalFrame(capacity) == 0) {}

LocalFrame::~LocalFrame() {
    // Popping without a successful push would release the references of the surrounding frame. The
    // null argument means no reference is carried out to that frame.
    if (pushed_) env_->PopLocalFrame(nullptr);
}

bool JavaStringToLatin1(JNIEnv* env, jstring s, std::string& out) {
    out.clear();
    if (!s) return true;
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return false;
    out = ModifiedUtf8ToLatin1(chars);
    env->ReleaseStringUTFChars(s, chars);
    return true;
}

bool JavaStringToPath(JNIEnv* env, jstring s, std::string& out) {
    out.clear();
    if (!s) return true;
    const jsize length = env->GetStringLength(s);
    // Reads the UTF-16 units because JNI's modified UTF-8 writes characters beyond U+FFFF as two
    // surrogates, which would give different bytes for the file name.
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(s, 0, length, reinterpret_cast<jchar*>(&units[0]));
    if (env->ExceptionCheck()) return false;
    if (units.find(u'\0') != std::u16string::npos) {
        ThrowJavaException(env, "C++ error: a file name holds the character U+0000.");
        return false;
    }
    out = Utf16ToUtf8(units);
    return true;
}

// With logged at 4, a count of 5 now means this thread logged a message during the call; a count
// still at 4 falls back to the shared log.
std::string MessageOfThisCall(long long logged) {
    if (KVR_errorLog::MessagesOfThisThread() > logged) return KVR_errorLog::LastMessageOfThisThread();
    return KVR_errorLog::Instance()->LastMessage();
}

// A null text gives an empty Java string, not a null one.
jstring NewJavaString(JNIEnv* env, const char* latin1) {
    return env->NewStringUTF(Latin1ToModifiedUtf8(latin1 ? latin1 : "").c_str());
}
