// BridgeContext: what one native call of the Java bridge works with: the JNI environment, the
// calling Java object with the classes and callback ids looked up for it, and the network of the
// last read. The plain export names and the names with the trailing W own one context each.
#pragma once

#include <jni.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/network/network.h"

class KVR_submodelHandler;

struct BridgeContext {
    // Local references and ids of the native call under way; BeginCall resets them, so nothing
    // of an earlier call (whose references are dead) is ever used again.
    JNIEnv* env = nullptr;
    jobject caller = nullptr;
    jclass stringClass = nullptr;
    jclass exceptionClass = nullptr;
    jclass callerClass = nullptr;
    jmethodID loadNode = nullptr;
    jmethodID loadChildOfRootSubmodels = nullptr;
    jmethodID loadSubmodel = nullptr;
    jmethodID debugLoadNode = nullptr;
    jmethodID putNetworkParameter = nullptr;
    jmethodID putNetworkParameterInt = nullptr;
    jstring emptyString = nullptr;

    // The network of the last read through this name set; the next read replaces it.
    std::unique_ptr<KVR_network> network;
    // The current network's submodels, for the submodel walk of a load.
    KVR_submodelHandler* submodels = nullptr;

    // Held by the thread whose call works on this context; a call from another thread waits
    // for it. owner names that thread while it holds the lock, so that a callback calling
    // back into the same name set on the same thread is recognised rather than left to wait
    // for itself (see ContextClaim in native_methods.cpp).
    std::mutex lock;
    std::atomic<std::thread::id> owner{};

    void BeginCall(JNIEnv* callEnv, jobject callingObject);

    // The class of Java strings and the empty Java string, which every String[] built by the
    // bridge needs; false with a Java exception pending when the JVM cannot give them.
    bool FindStringSupport();

    // The whole interface lookup of loadKVR and updateKVR. On failure the Java caller gets
    // "C++ failed to find expected interface to class VORNEReader." in place of the JVM's own
    // lookup error.
    bool FindJavaInterface();
};

BridgeContext& PlainContext();
BridgeContext& WideContext();

// Throws java/lang/Exception with an engine text (ISO-8859-1) as message, unless a Java
// exception is pending already: that one is kept, since JNI allows no further call with it.
// The class is looked up here, so this works before (or without) an interface lookup.
void ThrowJavaException(JNIEnv* env, const std::string& latin1Message);
void ThrowJavaError(JNIEnv* env, const char* className, const std::string& latin1Message);
// The same for a message that may carry a file name (UTF-8) among engine texts; see
// MessageToModifiedUtf8.
void ThrowJavaExceptionNamingFile(JNIEnv* env, const std::string& message);

// printf-style formatting into a string of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line on the standard error stream, flushed at once.
void WriteDiagnosticLine(const std::string& line);

// Releases every local reference made while it lives (one node's arrays, one submodel's), so a
// walk over any number of nodes holds only a bounded number of references.
class LocalFrame {
  public:
    LocalFrame(JNIEnv* env, jint capacity);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool Pushed() const { return pushed_; }

  private:
    JNIEnv* env_;
    bool pushed_;
};

// A Java string as an engine text. False with a Java exception pending when JNI cannot give
// the characters; a null string is the empty text.
bool JavaStringToLatin1(JNIEnv* env, jstring s, std::string& out);

// A Java string as a file name: its characters in UTF-8, byte for byte what Java means (see
// Utf16ToUtf8). False with a Java exception pending when JNI cannot give the characters or
// the name holds U+0000, which would cut it short and name another file.
bool JavaStringToPath(JNIEnv* env, jstring s, std::string& out);

// The error log's message for a failure of this thread's call: its own last message when it
// logged one since logged (a count of MessagesOfThisThread), else the log's last message.
std::string MessageOfThisCall(long long logged);

// A new Java string of an engine text; null with a Java exception pending on failure.
jstring NewJavaString(JNIEnv* env, const char* latin1);
