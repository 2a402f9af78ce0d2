/*
 * Turns one network node into the plain data that Java receives. BuildNodeRecord is the way in: it
 * looks the node up, maps its definition type to a Java code, then has the other functions supply
 * the information array, the numbers, the strengths and the parent identifiers. Odd roles and bad
 * parent handles only produce diagnostic lines and the work goes on. A record borrows the node and
 * its number table from the network, so it must be used before either changes or goes away.
 */
#include "bridge/node_record.h"

#include <algorithm>
#include <string>

#include "bridge/bridge_context.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/ci_definition.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "definitions/ci/noisy_max.h"

namespace {

// Both the highest role accepted and the fallback for the rest.
constexpr int kAuxiliary = 2;

// The number is appended directly to the warning, so the text passed in has to end in a space. For
// example 1 comes back as 1, while -1 and 3 both come back as 2 after the two lines.
int CheckRole(int n, const char* warning) {
    if (n >= 0 && n <= kAuxiliary) return n;
    WriteDiagnosticLine(warning + std::to_string(n));
    WriteDiagnosticLine("C++ defaulting to type 'auxiliary'.");
    return kAuxiliary;
}

// The numbers Java sees: the parameter table of a noisy-MAX node (one row per parent outcome,
// then the leak row), the probability table of the other supported types. A table's cells are
// all the slots of its item array.
const KVR_doubleArray* NumbersOf(KVR_nodeDefinition& definition) {
    if (definition.GetType() == kTypeNoisyMax) {
        // The parameters are reached only through KVR_ciDefinition. A definition that reports the
        // noisy-MAX type but is not of that class gives no numbers instead of a bad pointer.
        auto* ci = dynamic_cast<KVR_ciDefinition*>(&definition);
        return ci ? &ci->GetParameters()->GetItems() : nullptr;
    }
    KVR_doubleArray* items = nullptr;
    if (definition.GetDefinitionItems(&items) != kNoError) return nullptr;
    return items;
}

}  // namespace

int JavaNodeTypeOf(int definitionType) {
    switch (definitionType) {
        case kTypeCpt:
            return kJavaCpt;
        case kTypeNoisyMax:
            return kJavaNoisyMax;
        case kTypeTruthTable:
            return kJavaTruthTable;
        default:
            return kUnsupportedNodeType;
    }
}

std::string UnsupportedTypeName(KVR_nodeDefinition& definition) {
    switch (definition.GetType()) {
        case kTypeList:
            return "LIST";
        case kTypeTable:
            return "TABLE";
        case kTypeMau:
            return "MAU";
        default: {
            // A type without a keyword is named by its number, so the exception text is not built
            // from a null pointer.
            const char* name = definition.GetTypeName();
            return name ? name : std::to_string(definition.GetType());
        }
    }
}

int CheckTroubleType(int n) {
    return CheckRole(n, "C++ warning: encountered unknown KVR_extraDefinition::troubleType ");
}

int CheckDiagnosisType(int n) {
    return CheckRole(n, "C++ warning: encountered unknown diagnosis type ");
}

std::vector<int> BuildNodeInfo(KVR_node& node, int javaType) {
    const KVR_rectangle& position = node.GetInfo()->GetScreenInfo().GetPosition();
    KVR_extraDefinition* extra = node.GetExtraDefinition();
    std::vector<int> faults;
    int outcomes = node.GetDefinition()->GetNumberOfOutcomes();
    if (extra) {
        const KVR_intArray& flags = extra->GetFaultStates();
        // The flag list can differ in length from the outcome list, so only positions present in
        // both are read. With 3 outcomes and flags {0, 1, 1, 1} the faults are {1, 2}; the fourth
        // flag has no outcome.
        int n = std::min(outcomes, flags.NumItems());
        for (int i = 0; i < n; ++i)
            if (flags[i] == 1) faults.push_back(i);
    }
    // The order is the contract with Java: these entries must stay kNodeInfoFixedLength in number,
    // with the Java type at index 4. The last one, index 10, is the fault count, which tells the
    // reader how many entries follow. A node without an extra definition gets role 2, both flags 0
    // and default outcome -1.
    std::vector<int> info = {
        position.GetCenterX(),
        position.GetCenterY(),
        position.GetWidth(),
        position.GetHeight(),
        javaType,
        CheckTroubleType(extra ? extra->troubleType : kAuxiliary),
        extra && extra->mandatory ? 1 : 0,
        extra && extra->ranked ? 1 : 0,
        extra && extra->setAsDefault ? extra->GetDefaultOutcome() : -1,
        node.GetSubmodel(),
        static_cast<int>(faults.size()),
    };
    // Faults {1, 2} put 2 at index 10, then 1 and 2 at indexes 11 and 12, 13 entries in all.
    info.insert(info.end(), faults.begin(), faults.end());
    return info;
}

std::unique_ptr<KVR_stringArray> MakeNodeIDList(const KVR_network& network,
                                                const KVR_intArray& handles) {
    int n = handles.NumItems();
    // The list starts with n null slots and a count of 0.
    auto ids = std::make_unique<KVR_stringArray>(n, KVR_array::kDefaultGrowBy);
    for (int i = 0; i < n; ++i) {
        const KVR_node* node = network.GetNode(handles[i]);
        if (!node) {
            WriteDiagnosticLine(
                "C++ error: MakeNodeIDList() called on bad KVR_intArray, either contains invalid "
                "node handles or not initialized to the right length.");
            break;
        }
        ids->SetString(i, node->GetId());
    }
    // SetString fills slots without raising the count, so it is set here. It is set to n even
    // after an early stop, which keeps one item per handle, with null texts from the bad handle
    // on.
    ids->SetNumberOfItems(n);
    return ids;
}

std::vector<int> ConcatenateStrengths(const KVR_network& network, KVR_nodeDefinition& definition,
                                      const KVR_intArray& parents) {
    // This pass only reports. The strengths come from the definition and not from the parent
    // nodes, so they are gathered even after a bad handle.
    for (int i = 0; i < parents.NumItems(); ++i) {
        if (!network.GetNode(parents[i])) {
            WriteDiagnosticLine(
                "C++ error: MakeStrengthsArray() called on bad KVR_intArray, either contains "
                "invalid node handles or not initialized to the right length.");
            break;
        }
    }
    std::vector<int> strengths;
    const auto* noisyMax = dynamic_cast<const KVR_noisyMAX*>(&definition);
    if (!noisyMax) return strengths;
    // No lengths or separators are stored: orders {1, 0} and {0, 2, 1} become {1, 0, 0, 2, 1}, and
    // the reader must know each order's length to split them again.
    for (const KVR_intArray& order : noisyMax->GetStrengths())
        strengths.insert(strengths.end(), order.Items(), order.Items() + order.NumItems());
    return strengths;
}

bool BuildNodeRecord(KVR_network& network, int handle, NodeRecord& record) {
    KVR_node* node = network.GetNode(handle);
    // Every refusal comes before the first write to the record, which is what leaves it untouched
    // on false.
    if (!node || !node->GetDefinition()) return false;
    KVR_nodeDefinition& definition = *node->GetDefinition();
    int javaType = JavaNodeTypeOf(definition.GetType());
    if (javaType == kUnsupportedNodeType) return false;
    // Stands in for a missing parent list. It has to live as long as the reference below, so it is
    // a local of the whole function.
    KVR_intArray none;
    const KVR_intArray* parentList = network.GetParents(handle, KVR_network::kNormalArc);
    const KVR_intArray& parents = parentList ? *parentList : none;
    record.node = node;
    record.info = BuildNodeInfo(*node, javaType);
    const KVR_doubleArray* numbers = NumbersOf(definition);
    record.numbers = numbers ? numbers->Items() : nullptr;
    record.numberCount = numbers ? numbers->GetSize() : 0;
    record.hasStrengths = javaType == kJavaNoisyMax;
    // The caller may reuse a record, so strengths left from an earlier noisy-MAX node are removed
    // for the other types too.
    record.strengths.clear();
    if (record.hasStrengths) record.strengths = ConcatenateStrengths(network, definition, parents);
    record.parentIds = MakeNodeIDList(network, parents);
    return true;
}
