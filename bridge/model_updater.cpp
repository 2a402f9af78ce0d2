// updateKVR: reads a model file as a load does, puts in the numbers, user properties and
// diagnosis types given by Java, and writes the network to the output file. No callback.
#include <algorithm>
#include <memory>
#include <string>

#include "bridge/java_arrays.h"
#include "bridge/native_methods.h"
#include "bridge/node_record.h"
#include "bridge/property_arrays.h"
#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/network/network.h"
#include "core/node/ci_definition.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"

namespace {

// Java's numbers go into the definition position by position as far as both lists reach:
// cells beyond a shorter array keep their values, numbers beyond the table are dropped. The
// probability and utility tables take only a list of their own length (so that a model file
// can never fill them in part), so the list is first completed from the table's own cells.
// The causal-independence definitions copy into their parameters in this way themselves.
void CopyNumbersAsFarAsBothReach(KVR_nodeDefinition& definition, const KVR_doubleArray& numbers) {
    KVR_doubleArray* cells = nullptr;
    if (dynamic_cast<KVR_ciDefinition*>(&definition) || definition.GetDefinitionItems(&cells) ||
        !cells || cells->GetSize() == numbers.NumItems()) {
        definition.SetDefinitionItems(numbers);
        return;
    }
    KVR_doubleArray merged(*cells);
    const int count = std::min(merged.GetSize(), numbers.NumItems());
    std::copy_n(numbers.Items(), count, merged.Items());
    merged.SetNumberOfItems(-1);
    definition.SetDefinitionItems(merged);
}

// A failed write tells why: the engine's message names the file and the system's reason.
int WriteNetworkFile(BridgeContext& context, const std::string& path, int format) {
    const long long logged = KVR_errorLog::MessagesOfThisThread();
    if (context.network->WriteFile(path.c_str(), format, nullptr) == kNoError) return 0;
    std::string message = "C++ error: Failed to write file.";
    if (KVR_errorLog::MessagesOfThisThread() > logged)
        message += " " + KVR_errorLog::LastMessageOfThisThread();
    ThrowJavaExceptionNamingFile(context.env, message);
    return kFailure;
}

// Element i of an Object[] of String[]: none (the node keeps its properties) for a missing or
// null element; false with an exception for an element of another kind.
bool PropertyArrayElement(BridgeContext& context, jobjectArray a, jint i, const char* what,
                          jobjectArray& element) {
    element = static_cast<jobjectArray>(GetObjectArrayElementChecked(context, a, i));
    if (!element || IsJavaStringArray(context, element)) return true;
    ThrowJavaException(context.env,
                       FormatText("C++ error: updateKVR() argument %s holds no String[] at index "
                                  "%d.",
                                  what, static_cast<int>(i)));
    return false;
}

// What Java gives for node i: its numbers, property arrays (either may be null: the node keeps
// its properties) and diagnosis type.
struct NodeUpdate {
    std::unique_ptr<KVR_doubleArray> numbers;
    jobjectArray names = nullptr;
    jobjectArray values = nullptr;
    int diagnosisType = 0;
};

// False with a Java exception for an element the update cannot use.
bool ReadNodeUpdate(BridgeContext& context, const UpdateArguments& args, jint i,
                    NodeUpdate& update) {
    JNIEnv* env = context.env;
    update.numbers = GetDoubleArrayElement(context, args.probabilities, i);
    if (!update.numbers) {
        if (!env->ExceptionCheck())
            ThrowJavaException(env, FormatText("C++ error: updateKVR() argument probabilities "
                                               "holds no double[] at index %d.",
                                               static_cast<int>(i)));
        return false;
    }
    if (!PropertyArrayElement(context, args.nodePropNames, i, "nodePropNames", update.names) ||
        !PropertyArrayElement(context, args.nodePropValues, i, "nodePropValues", update.values))
        return false;
    std::unique_ptr<KVR_intArray> types = GetIntArrayElement(context, args.diagnosisTypes, i);
    if (!types || types->NumItems() < 1) {
        if (!env->ExceptionCheck())
            ThrowJavaException(env, FormatText("C++ error: updateKVR() argument diagnosisTypes "
                                               "holds no int[] of at least one element at index "
                                               "%d.",
                                               static_cast<int>(i)));
        return false;
    }
    update.diagnosisType = CheckDiagnosisType((*types)[0]);
    return true;
}

bool UpdateNode(BridgeContext& context, const UpdateArguments& args, jint i, const char* id,
                const std::string& inFile) {
    KVR_network& network = *context.network;
    int handle = network.FindNode(id);
    KVR_node* node = handle >= 0 ? network.GetNode(handle) : nullptr;
    if (!node) {
        ThrowJavaExceptionNamingFile(
            context.env, FormatText("C++ error: Attempt to update node '%s' that does not exist "
                                    "in network '%s'",
                                    id, inFile.c_str()));
        return false;
    }
    // The element references of one node go with it.
    LocalFrame frame(context.env, 16);
    NodeUpdate update;
    if (!frame.Pushed() || !ReadNodeUpdate(context, args, i, update)) return false;
    // The numbers are copied as far as both reach; the definition's answer is not looked at.
    if (node->GetDefinition()) CopyNumbersAsFarAsBothReach(*node->GetDefinition(), *update.numbers);
    if (!AddUserProperties(context, node->GetInfo()->GetUserProperties(), update.names,
                           update.values, true,
                           FormatText("updateKVR() argument nodePropNames[%d]", i),
                           FormatText("updateKVR() argument nodePropValues[%d]", i)))
        return false;
    if (KVR_extraDefinition* extra = node->GetExtraDefinition())
        extra->troubleType = update.diagnosisType;
    return true;
}

}  // namespace

jboolean UpdateKvr(BridgeContext& context, const UpdateArguments& args) {
    JNIEnv* env = context.env;
    if (!CheckUpdateArguments(env, args)) return JNI_FALSE;
    if (!context.FindJavaInterface()) return JNI_FALSE;
    std::string inFile;
    std::string outFile;
    if (!JavaStringToPath(env, args.inFile, inFile) || !JavaStringToPath(env, args.outFile, outFile))
        return JNI_FALSE;
    if (ReadNetworkFile(context, inFile, args.inFormat) != 0) return JNI_FALSE;
    KVR_userProperties& networkProperties = context.network->GetUserProperties();
    PruneUserProperties(networkProperties);
    if (!AddUserProperties(context, networkProperties, args.netPropNames, args.netPropValues, false,
                           "updateKVR() argument netPropNames",
                           "updateKVR() argument netPropValues"))
        return JNI_FALSE;
    auto ids = JavaStringArrayToKvr(context, args.nodeIds, "updateKVR() argument nodeIds");
    if (!ids) return JNI_FALSE;
    for (jint i = 0; i < ids->NumItems(); ++i) {
        if (!UpdateNode(context, args, i, (*ids)[i], inFile)) return JNI_FALSE;
    }
    return WriteNetworkFile(context, outFile, args.outFormat) == 0 ? JNI_TRUE : JNI_FALSE;
}
