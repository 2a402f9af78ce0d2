// What loadKVR hands to Java for one node, gathered from the network: the node information
// array, the parent identifiers, the numbers and the noisy-MAX strengths. Kept apart from the
// JNI code so that it can be built and checked without a Java VM.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"

class KVR_network;
class KVR_node;
class KVR_nodeDefinition;
class KVR_userProperties;

// Java node type codes at index 4 of the node information array.
constexpr int kJavaCpt = 0;
constexpr int kJavaNoisyMax = 1;
constexpr int kJavaTruthTable = 2;
constexpr int kUnsupportedNodeType = -1;

// The node information array has this many leading entries; the fault outcomes follow.
constexpr int kNodeInfoFixedLength = 11;

// 18 gives 0, 146 gives 1, 20 gives 2; any other definition type kUnsupportedNodeType.
int JavaNodeTypeOf(int definitionType);
// The word the unsupported-type exception names: "LIST", "TABLE", "MAU", or the engine's own
// keyword of the type for the others.
std::string UnsupportedTypeName(KVR_nodeDefinition& definition);

// 0, 1 and 2 unchanged; any other value writes two warning lines on standard error and gives
// 2 (auxiliary). The first checks an extra definition's troubleType read from a model file,
// the second a diagnosis type given by Java.
int CheckTroubleType(int n);
int CheckDiagnosisType(int n);

struct NodeRecord {
    KVR_node* node = nullptr;
    std::vector<int> info;
    std::unique_ptr<KVR_stringArray> parentIds;
    // The cells of the definition's own table (not a copy); none for a definition without one.
    const double* numbers = nullptr;
    int numberCount = 0;
    bool hasStrengths = false;
    std::vector<int> strengths;
};

// Gathers the record of the node of a handle, for a node of a supported type; false (record
// untouched) when the handle names no node with a definition of a type that has a Java code.
bool BuildNodeRecord(KVR_network& network, int handle, NodeRecord& record);

// The node information array: position, Java type, diagnosis type, flags, default outcome,
// submodel, and the fault outcomes.
std::vector<int> BuildNodeInfo(KVR_node& node, int javaType);

// The identifiers of the nodes of the handles. A handle that names no node ends the filling
// with a line on standard error; the items from there on hold no text.
std::unique_ptr<KVR_stringArray> MakeNodeIDList(const KVR_network& network,
                                                const KVR_intArray& handles);

// The strength orderings of a noisy-MAX definition's parents one after another, in parent
// order. The first parent handle that names no node is reported on standard error.
std::vector<int> ConcatenateStrengths(const KVR_network& network, KVR_nodeDefinition& definition,
                                      const KVR_intArray& parents);
