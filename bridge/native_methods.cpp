// The library's exported entry points: the native methods of edu.zorl.belief.io.kvr.VORNEReader,
// each under its JNI name and again with a trailing W on the second BridgeContext, and the load
// hook. These are the only symbols the shared library exports; no C++ exception leaves them.
#include "bridge/native_methods.h"

#include <new>

#include "vorne.h"

namespace {

constexpr jint kJniVersion = 0x10004;  // JNI 1.4

// Runs one native method; a C++ exception becomes a Java one, since unwinding into the JVM's
// frames is undefined behaviour.
template <typename Result, typename Body>
Result Guarded(JNIEnv* env, Result failure, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        ThrowJavaError(env, "java/lang/OutOfMemoryError", "C++ error: out of memory.");
    } catch (...) {
        ThrowJavaException(env, "C++ error: unexpected failure inside the library.");
    }
    return failure;
}

// The contexts the calling thread holds: more than none while a callback of its call runs.
thread_local int contextsHeld = 0;

// Holds a context for one call. A call from another thread waits until the context is free:
// a host that serves requests from several threads gets each answer in turn, never a refusal
// that depends on timing. Two cases are refused with the "under way" exception instead of
// waiting, because waiting could never end: a load or update that re-enters the same names
// from a callback on the thread that holds them (it would also replace the network the outer
// walk is reading), and a callback that enters the other names while a second thread holds
// them (that thread may be waiting for this one's names in turn). testJNI from a callback on
// the holding thread only reads, so it goes on (mayReenter).
class ContextClaim {
  public:
    ContextClaim(BridgeContext& context, JNIEnv* env, bool mayReenter = false)
        : context_(context) {
        if (context.owner.load() == std::this_thread::get_id()) {
            if (!mayReenter) Refuse(env, kLoadOrUpdateUnderWay);
            usable_ = mayReenter;
            return;
        }
        if (contextsHeld > 0) {
            if (!context.lock.try_lock()) {
                Refuse(env, mayReenter ? kTestUnderWay : kLoadOrUpdateUnderWay);
                return;
            }
        } else {
            context.lock.lock();
        }
        context.owner = std::this_thread::get_id();
        ++contextsHeld;
        held_ = usable_ = true;
    }
    ~ContextClaim() {
        if (!held_) return;
        --contextsHeld;
        context_.owner = std::thread::id();
        context_.lock.unlock();
    }
    ContextClaim(const ContextClaim&) = delete;
    ContextClaim& operator=(const ContextClaim&) = delete;
    bool Claimed() const { return usable_; }

  private:
    static constexpr const char* kLoadOrUpdateUnderWay =
        "C++ error: loadKVR() or updateKVR() called while another call through the same names "
        "is under way.";
    static constexpr const char* kTestUnderWay =
        "C++ error: testJNI() called while another call through the same names is under way.";
    static void Refuse(JNIEnv* env, const char* message) { ThrowJavaException(env, message); }

    BridgeContext& context_;
    bool held_ = false;
    bool usable_ = false;
};

jint Load(BridgeContext& context, JNIEnv* env, jobject self, jstring fileName, jint format) {
    return Guarded<jint>(env, kLoadFailed, [&] {
        ContextClaim claim(context, env);
        if (!claim.Claimed()) return kLoadFailed;
        context.BeginCall(env, self);
        return LoadKvr(context, fileName, format);
    });
}

jint Test(BridgeContext& context, JNIEnv* env) {
    return Guarded<jint>(env, 0, [&] {
        ContextClaim claim(context, env, true);
        return claim.Claimed() ? TestJni(context) : 0;
    });
}

jboolean Update(BridgeContext& context, JNIEnv* env, jobject self, const UpdateArguments& args) {
    return Guarded<jboolean>(env, JNI_FALSE, [&]() -> jboolean {
        ContextClaim claim(context, env);
        if (!claim.Claimed()) return JNI_FALSE;
        context.BeginCall(env, self);
        return UpdateKvr(context, args);
    });
}

}  // namespace

#define VORNE_EXPORT extern "C" JNIEXPORT

VORNE_EXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    KVR_InitializeEngine();
    return kJniVersion;
}

VORNE_EXPORT jint JNICALL JNI_OnLoadW(JavaVM* vm, void* reserved) {
    return JNI_OnLoad(vm, reserved);
}

// Each native method is defined once for both name sets; only the context differs.
#define VORNE_NATIVE(method) Java_edu_zorl_belief_io_kvr_VORNEReader_##method

#define VORNE_LIBRARY_SUPPORTS(method)                                           \
    VORNE_EXPORT jboolean JNICALL VORNE_NATIVE(method)(JNIEnv*, jobject, jint) { \
        return JNI_TRUE;                                                         \
    }

#define VORNE_LOAD_KVR(method, context)                                                          \
    VORNE_EXPORT jint JNICALL VORNE_NATIVE(method)(JNIEnv * env, jobject self, jstring fileName, \
                                                   jint format) {                                \
        return Load(context(), env, self, fileName, format);                                     \
    }

#define VORNE_TEST_JNI(method, context)                                     \
    VORNE_EXPORT jint JNICALL VORNE_NATIVE(method)(JNIEnv * env, jobject) { \
        return Test(context(), env);                                        \
    }

#define VORNE_UPDATE_KVR(method, context)                                                  \
    VORNE_EXPORT jboolean JNICALL VORNE_NATIVE(method)(                                    \
        JNIEnv * env, jobject self, jstring inFile, jint inFormat, jstring outFile,        \
        jint outFormat, jobjectArray nodeIds, jobjectArray probabilities,                  \
        jobjectArray netPropNames, jobjectArray netPropValues, jobjectArray nodePropNames, \
        jobjectArray nodePropValues, jobjectArray diagnosisTypes) {                        \
        UpdateArguments args{inFile,        inFormat,       outFile,       outFormat,      \
                             nodeIds,       probabilities,  netPropNames,  netPropValues,  \
                             nodePropNames, nodePropValues, diagnosisTypes};               \
        return Update(context(), env, self, args);                                         \
    }

VORNE_LIBRARY_SUPPORTS(librarySupports)
VORNE_LIBRARY_SUPPORTS(librarySupportsW)
VORNE_LOAD_KVR(loadKVR, PlainContext)
VORNE_LOAD_KVR(loadKVRW, WideContext)
VORNE_TEST_JNI(testJNI, PlainContext)
VORNE_TEST_JNI(testJNIW, WideContext)
VORNE_UPDATE_KVR(updateKVR, PlainContext)
VORNE_UPDATE_KVR(updateKVRW, WideContext)
