/*
 * Node queries pass through GetNode, whose null result for a bad handle is turned into each
 * method's neutral answer. Questions about bounds and elements go on through HybridDefinition,
 * which also yields null when the node has another kind of definition. Evidence is read in two
 * steps: type and flags first, then the value itself. Lists, tables and elements are handed out as
 * references or pointers into the network, not as copies, so callers must not hold them across
 * changes to it.
 */
#include "inference/relevance/network_view.h"

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/node_value.h"
#include "core/values/val_continuous.h"
#include "definitions/hybrid/def_hybrid.h"

namespace {

constexpr int kNoEvidence = -1;
constexpr int kEvidenceBits = KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence;

KVR_defHybrid* HybridDefinition(KVR_node* node) {
    return node ? dynamic_cast<KVR_defHybrid*>(node->GetDefinition()) : nullptr;
}

}  // namespace

int NetworkView::GetNumberOfNodes() const {
    return network_->GetNumberOfNodes();
}

// Differs from the node count when entries are free: with handles 0, 1 and 4 occupied the limit is
// 5 but the count is 3. An empty network gives 0.
int NetworkView::GetHandleLimit() const {
    int last = network_->GetLastNode();
    return last >= 0 ? last + 1 : 0;
}

const KVR_intArray& NetworkView::GetTopologicalOrder() const {
    return *network_->GetTopologicalOrder();
}

int NetworkView::GetNumberOfSamples() const {
    return network_->GetNumSamples();
}

int NetworkView::GetEvidenceNodes(KVR_intArray& out) const {
    return network_->GetEvidenceNodes(out);
}

int NetworkView::GetNumberOfOutcomes(int h) const {
    KVR_node* node = GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    int n = definition ? definition->GetNumberOfOutcomes() : 0;
    return n > 0 ? n : 0;
}

// The method is const, yet the pointer leads to the definition's own table, so writing through it
// changes the network.
HelementTable* NetworkView::GetDefinitionData(int h) const {
    KVR_defHybrid* definition = HybridDefinition(GetNode(h));
    return definition ? &definition->GetElementTable() : nullptr;
}

int NetworkView::GetDefinitionType(int h) const {
    KVR_node* node = GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    return definition ? definition->GetType() : kTypeNone;
}

bool NetworkView::HasEvidence(int h) const {
    KVR_node* node = GetNode(h);
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
    return value && (value->GetValueFlags() & kEvidenceBits) != 0;
}

int NetworkView::GetLowerBound(int h, double* out) const {
    KVR_defHybrid* definition = HybridDefinition(GetNode(h));
    return definition ? definition->GetLowerBound(out) : kOutOfRange;
}

int NetworkView::GetUpperBound(int h, double* out) const {
    KVR_defHybrid* definition = HybridDefinition(GetNode(h));
    return definition ? definition->GetUpperBound(out) : kOutOfRange;
}

// HasEvidence has already established that the node and its value exist, which is why they are
// used below without a null test. A negative outcome also counts as no evidence, and out stays
// untouched.
int NetworkView::GetDiscreteEvidence(int h, int* out) const {
    if (!IsDiscreteType(GetDefinitionType(h)) || !HasEvidence(h)) return kNoEvidence;
    int outcome = GetNode(h)->GetValue()->GetEvidence();
    if (outcome < 0) return kNoEvidence;
    *out = outcome;
    return kNoError;
}

int NetworkView::GetContinuousEvidence(int h, double* out) const {
    if (!IsContinuousHybridType(GetDefinitionType(h)) || !HasEvidence(h)) return kNoEvidence;
    auto* value = dynamic_cast<KVR_valcontinuous*>(GetNode(h)->GetValue());
    if (!value) return kNoEvidence;
    *out = value->GetEvidenceValue();
    return kNoError;
}

// The node is tested before the network is asked for its list. The fallback is a member, so the
// returned reference stays valid as long as the view does.
const KVR_intArray& NetworkView::GetParents(int h) const {
    return GetNode(h) ? *network_->GetParents(h) : empty_;
}

const KVR_intArray& NetworkView::GetChildren(int h) const {
    return GetNode(h) ? *network_->GetChildren(h) : empty_;
}

// Works on a local pointer so that a failed lookup leaves out as it was; a null element counts as
// a failure too.
int NetworkView::GetElementByCoordinates(int h, const int* const* coordinates,
                                         KVR_Helement** out) const {
    HelementTable* table = GetDefinitionData(h);
    if (!table) return kOutOfRange;
    KVR_Helement* element = nullptr;
    if (table->GetElementAt(coordinates, &element) || !element) return kOutOfRange;
    *out = element;
    return kNoError;
}

// Unlike GetElementByCoordinates, this clears out when there is no hybrid table; otherwise the
// table's own status is returned.
int NetworkView::GetElement(int h, const KVR_intArray& coordinates, KVR_Helement** out) const {
    HelementTable* table = GetDefinitionData(h);
    if (!table) {
        *out = nullptr;
        return kOutOfRange;
    }
    return table->GetElement(coordinates, out);
}

KVR_node* NetworkView::GetNode(int h) const {
    return network_->GetNode(h);
}

KVR_Helement* NetworkView::GetElementByIndex(int h, int index) const {
    HelementTable* table = GetDefinitionData(h);
    return table ? table->GetElementAtIndex(index) : nullptr;
}

// A node whose identifier is null also gives an empty string.
std::string NetworkView::GetNodeId(int h) const {
    KVR_node* node = GetNode(h);
    const char* id = node ? node->GetId() : nullptr;
    return id ? id : "";
}
