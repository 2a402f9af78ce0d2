// loadKVR and testJNI: the read of a model file into the context's network and the walk that
// hands the network to the calling Java object: its user properties, its submodels depth first
// from the main one, and its nodes in ascending handle order.
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/java_arrays.h"
#include "bridge/native_methods.h"
#include "bridge/node_record.h"
#include "bridge/property_arrays.h"
#include "bridge/submodel_walk.h"
#include "core/base/error_log.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"

namespace {

constexpr jint kMainSubmodel = KVR_network::kMainSubmodel;  // also the answer of a load
constexpr int kStopped = -1;  // a Java exception is pending: the walk ends at once

// One node's callback makes about ten local references; the frame gives room for them all.
constexpr jint kCallbackFrameCapacity = 32;

// Answers 0 to go on or kStopped. The frame belongs to one property, so the two strings of each
// call are released with it and a long property list does not pile up local references.
int PutNetworkParameter(BridgeContext& context, const char* name, const char* value) {
    JNIEnv* env = context.env;
    LocalFrame frame(env, kCallbackFrameCapacity);
    if (!frame.Pushed()) return kStopped;
    jstring javaName = NewJavaString(env, name);
    if (!javaName) return kStopped;
    jstring javaValue = NewJavaString(env, value);
    if (!javaValue) return kStopped;
    env->CallVoidMethod(context.caller, context.putNetworkParameter, javaName, javaValue);
    // A void callback has no result to test, so a Java throw shows only as a pending exception. It
    // must be noticed here, because few JNI calls are allowed while one is pending.
    return env->ExceptionCheck() ? kStopped : 0;
}

int LoadNetworkParameters(BridgeContext& context, KVR_network& network) {
    // Walked over a copy, so that nothing a callback makes the engine do can move the list
    // under the walk.
    KVR_userProperties properties(network.GetUserProperties());
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i) {
        if (PutNetworkParameter(context, properties.GetPropertyName(i),
                                properties.GetPropertyValue(i)) == kStopped)
            return kStopped;
    }
    return 0;
}

// Hands one submodel to Java with the handles of its children. WalkSubmodels reaches it through
// the lambda in LoadKvr, and kStopped from here makes that load fail.
int LoadSubmodelCallback(BridgeContext& context, int handle, const KVR_submodel& submodel,
                         const KVR_intArray& children) {
    JNIEnv* env = context.env;
    LocalFrame frame(env, kCallbackFrameCapacity);
    if (!frame.Pushed()) return kStopped;
    jstring name = NewJavaString(env, submodel.GetHeader().GetName());
    if (!name) return kStopped;
    jintArray childHandles = MakeJavaIntArray(context, children);
    if (!childHandles) return kStopped;
    const KVR_rectangle& position = submodel.GetScreenInfo().GetPosition();
    env->CallVoidMethod(context.caller, context.loadSubmodel, handle, name, position.GetCenterX(),
                        position.GetCenterY(), childHandles);
    return env->ExceptionCheck() ? kStopped : 0;
}

// Turns a record filled by BuildNodeRecord into Java objects and passes them to loadNode. It
// dereferences the node's definition unchecked and so relies on LoadNodes having skipped nodes
// without one.
int LoadNodeCallback(BridgeContext& context, const NodeRecord& record) {
    JNIEnv* env = context.env;
    LocalFrame frame(env, kCallbackFrameCapacity);
    if (!frame.Pushed()) return kStopped;
    KVR_node& node = *record.node;
    KVR_nodeInfo& info = *node.GetInfo();
    jstring name = NewJavaString(env, info.GetHeader().GetName());
    if (!name) return kStopped;
    jstring id = NewJavaString(env, node.GetId());
    if (!id) return kStopped;
    jintArray infoArray = MakeJavaIntArrayFromBuffer(context, record.info.data(),
                                                     static_cast<int>(record.info.size()));
    if (!infoArray) return kStopped;
    // A node without numbers still gets an array, of length 0; null here means only that the JVM
    // failed.
    jdoubleArray numbers =
        MakeJavaDoubleArrayFromBuffer(context, record.numbers, record.numberCount);
    if (!numbers) return kStopped;
    jobjectArray outcomes = MakeJavaStringArray(context, node.GetDefinition()->GetOutcomesNames());
    if (!outcomes) return kStopped;
    jobjectArray parents = MakeJavaStringArray(context, record.parentIds.get());
    if (!parents) return kStopped;
    // Stays null for a record without strengths, so Java receives null and not an empty array.
    jintArray strengths = nullptr;
    if (record.hasStrengths) {
        strengths = MakeJavaIntArrayFromBuffer(context, record.strengths.data(),
                                               static_cast<int>(record.strengths.size()));
        if (!strengths) return kStopped;
    }
    jobjectArray propertyNames = nullptr;
    jobjectArray propertyValues = nullptr;
    if (!MakeUserPropertyArrays(context, info.UserPropertiesOrEmpty(), propertyNames,
                                propertyValues))
        return kStopped;
    // The arguments travel as C varargs, which the compiler does not check against the Java
    // method: their order and types must match the signature behind context.loadNode. The order
    // here differs from the order in which the objects were made above.
    env->CallVoidMethod(context.caller, context.loadNode, name, id, outcomes, infoArray, parents,
                        numbers, strengths, propertyNames, propertyValues);
    return env->ExceptionCheck() ? kStopped : 0;
}

int LoadNodes(BridgeContext& context, KVR_network& network) {
    // The handles are collected before the first callback, and the one record is refilled for each
    // node, so its contents hold only until the next BuildNodeRecord.
    KVR_intArray handles;
    network.GetAllNodes(handles);
    NodeRecord record;
    for (int i = 0; i < handles.NumItems(); ++i) {
        KVR_node* node = network.GetNode(handles[i]);
        // A handle without a node, or a node without a definition, is passed over silently and the
        // load can still succeed.
        if (!node || !node->GetDefinition()) continue;
        KVR_nodeDefinition& definition = *node->GetDefinition();
        // Types are checked node by node, not in advance. With handles 0, 1 and 2 where only 2 is
        // unsupported, Java has already received 0 and 1 when the exception is thrown.
        if (JavaNodeTypeOf(definition.GetType()) == kUnsupportedNodeType) {
            ThrowJavaException(
                context.env,
                FormatText("C++ error: Network contains unsupported KVR node type: %s.",
                           UnsupportedTypeName(definition).c_str()));
            return kStopped;
        }
        BuildNodeRecord(network, handles[i], record);
        if (LoadNodeCallback(context, record) == kStopped) return kStopped;
    }
    return 0;
}

}  // namespace

// Shared by loadKVR and updateKVR, which both take any answer but 0 as failure. Only a syntax
// error throws here; other read errors give 1 without an exception from this function.
int ReadNetworkFile(BridgeContext& context, const std::string& path, int format) {
    if (format < 0) format = 0;
    context.network = std::make_unique<KVR_network>();
    // The handler belonged to the network just replaced, so the pointer must not outlive it.
    // LoadKvr sets it again after a good read.
    context.submodels = nullptr;
    // Taken before the read, so that messages logged earlier on this thread can be told from those
    // of this read.
    const long long logged = KVR_errorLog::MessagesOfThisThread();
    int status = context.network->ReadFile(path.c_str(), format, nullptr);
    if (status == kSyntaxError) {
        // This read's own message, not one that another thread logged meanwhile.
        ThrowJavaExceptionNamingFile(context.env,
                                     "KVR_SYNTAX_ERROR; " + MessageOfThisCall(logged));
        return kFailure;
    }
    return status == kNoError ? 0 : 1;
}

// The argument, the Java interface and the path are settled before ReadNetworkFile replaces the
// context's network. After that, properties, submodels and nodes go to Java in this order, and the
// first failure ends the load without undoing callbacks already made.
jint LoadKvr(BridgeContext& context, jstring fileName, jint format) {
    if (!fileName) {
        ThrowJavaException(context.env, "C++ error: loadKVR() argument fileName is null.");
        return kLoadFailed;
    }
    if (!context.FindJavaInterface()) return kLoadFailed;
    std::string path;
    if (!JavaStringToPath(context.env, fileName, path)) return kLoadFailed;
    if (ReadNetworkFile(context, path, format) != 0) return kLoadFailed;
    KVR_network& network = *context.network;
    if (LoadNetworkParameters(context, network) == kStopped) return kLoadFailed;
    context.submodels = network.GetSubmodelHandler();
    auto loadSubmodel = [&context](int handle, const KVR_submodel& submodel,
                                   const KVR_intArray& children) {
        return LoadSubmodelCallback(context, handle, submodel, children);
    };
    if (WalkSubmodels(*context.submodels, kMainSubmodel, loadSubmodel) == kStopped)
        return kLoadFailed;
    if (LoadNodes(context, network) == kStopped) return kLoadFailed;
    // The network stays in the context after the call, where testJNI can count its nodes.
    return kMainSubmodel;
}

jint TestJni(BridgeContext& context) {
    // Without a network the count is 0. Called from a callback during a load, this counts the
    // nodes of the network being walked.
    int nodes = context.network ? context.network->GetNumberOfNodes() : 0;
    std::printf("theNet->GetNumberOfNodes() == %d\n", nodes);
    // C's stdout has its own buffer, apart from Java's System.out; without the flush the line
    // could appear much later.
    std::fflush(stdout);
    return 0;
}
