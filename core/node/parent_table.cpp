/*
 * Keeps a definition's table in step with the parents that index it. Dimension d belongs to
 * parents_[d], in the order of the node's parent list, and the definition's own outcomes form the
 * last dimension. Parents that cannot index a table stay in the network's list but have no entry
 * here, so a position in that list is not a dimension number. Edits change the table first and
 * parents_ after it succeeded, which keeps the two aligned when a step fails. MatchesParents
 * checks this arrangement against the network.
 */
#include "core/node/parent_table.h"

#include <algorithm>

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/node_value.h"

int KVR_parentTable::NodeType(KVR_network* net, int h) {
    return KVR_nodePart::DefinitionTypeOf(net, h);
}

int KVR_parentTable::OutcomeCount(KVR_network* net, int h) {
    return KVR_nodePart::OutcomeCountOf(net, h);
}

// Both conditions count: a parent of an indexing type that has no outcomes gets no dimension
// either.
bool KVR_parentTable::OwnsDimension(KVR_network* net, int parent) {
    return IndexesChildTables(NodeType(net, parent)) && OutcomeCount(net, parent) > 0;
}

KVR_intArray KVR_parentTable::DimensionSizes(const KVR_network* net, const KVR_intArray& list,
                                             int ownSize) {
    return DimensionSizes(net, list, ownSize,
                          [net](int p) { return KVR_nodePart::OutcomeCountOf(net, p); });
}

bool KVR_parentTable::HasSizes(const KVR_Dmatrix& m, const KVR_intArray& sizes) {
    if (m.GetNumberOfDimensions() != sizes.NumItems()) return false;
    for (int i = 0; i < sizes.NumItems(); ++i)
        if (m.GetDimensions()[i] != sizes[i]) return false;
    return true;
}

void KVR_parentTable::CleanUp() {
    table_.CleanUp();
    parents_.CleanUp();
}

// Leaves a table with the own dimension alone, each cell set to fill, and no recorded parents. The
// new table is built aside and swapped in, so a failed setup keeps the old one.
int KVR_parentTable::Reset(int ownSize, double fill) {
    KVR_Dmatrix fresh;
    int status = fresh.Setup(&ownSize, 1);
    if (status) return status;
    fresh.FillWith(fill);
    table_.Swap(fresh);
    parents_.Flush();
    return 0;
}

// Counts the recorded parents that stand before parent in the node's list. With list {7, 5, 4},
// recorded {7} and parent 4 the answer is 1, although 4 is at position 2 of the list.
int KVR_parentTable::InsertionIndex(KVR_network* net, int node, int parent) const {
    const KVR_intArray& list = *net->GetParents(node);
    int index = 0;
    for (int i = 0; i < list.NumItems() && list[i] != parent; ++i)
        if (parents_.IsInList(list[i])) ++index;
    return index;
}

// Expects the arc to be in the node's parent list already, since the place of the new dimension is
// read from there. A parent that is already recorded is refused, so no parent gets two dimensions.
int KVR_parentTable::AddParent(KVR_network* net, int node, int parent) {
    if (!net || !net->IsValidNodeHandle(parent)) return kOutOfRange;
    if (!IndexesChildTables(NodeType(net, parent))) return kOutOfRange;
    if (!net->GetParents(node)->IsInList(parent) || parents_.IsInList(parent)) return kOutOfRange;
    // A parent without outcomes could own no dimension, and one it gains later would never
    // reach this table: it is refused.
    int n = OutcomeCount(net, parent);
    if (n < 1 || OwnDimension() < 0) return kOutOfRange;
    int index = InsertionIndex(net, node, parent);
    int status = table_.AddDimension(index, n);
    if (status) return status;
    status = parents_.Insert(index, parent);
    // Without its entry in parents_ the new dimension would shift the meaning of those after it,
    // so it is taken out again.
    if (status) table_.RemoveDimension(index, 0);
    return status;
}

// Decides what a parent's change means for this table. A non-zero answer refuses it; 0 with dim at
// 0 or above says which dimension to edit; 0 with dim negative means there is nothing to do.
// Callers have to test both.
int KVR_parentTable::Gate(KVR_network* net, int node, int parent, int& dim) const {
    dim = DimensionOf(parent);
    if (dim >= 0) return 0;
    int type = NodeType(net, parent);
    if (type == kTypeTable) return kOutOfRange;
    // An indexing parent without a dimension is accepted as long as the node still lists it;
    // otherwise the call concerns a node that is no parent.
    if (IndexesChildTables(type) && !(net && net->GetParents(node)->IsInList(parent)))
        return kOutOfRange;
    return 0;
}

int KVR_parentTable::RemoveParent(KVR_network* net, int node, int parent) {
    int dim;
    int status = Gate(net, node, parent, dim);
    if (status || dim < 0) return status;
    // The slice for the parent's outcome 0 is what remains; the slices for its other outcomes are
    // discarded.
    status = table_.RemoveDimension(dim, 0);
    if (!status) parents_.Delete(dim);
    return status;
}

bool KVR_parentTable::HoldsEvidence(KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
    return value && (value->GetValueFlags() &
                     (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence));
}

// Keeps the slice for the observed outcome and drops the parent's dimension. With sizes {3, 2} and
// evidence on outcome 1, the two cells of that outcome remain. The evidence test comes first
// because it also proves that the network, the node and its value exist.
int KVR_parentTable::AbsorbParentEvidence(KVR_network* net, int node, int parent) {
    if (!HoldsEvidence(net, parent)) return kOutOfRange;
    KVR_nodeValue* value = net->GetNode(parent)->GetValue();
    int dim;
    int status = Gate(net, node, parent, dim);
    if (status || dim < 0) return status;
    int outcome = value->GetEvidence();
    // The evidence index comes from the parent's value, not from this table, so it is checked
    // against the dimension before it selects a slice.
    if (outcome < 0 || outcome >= table_.GetSizeOfDimension(dim)) return kOutOfRange;
    status = table_.RemoveDimension(dim, outcome);
    if (!status) parents_.Delete(dim);
    return status;
}

// Removes a parent without evidence by weighting its slices with the parent's own definition
// matrix. A parent that indexes no tables, or a listed one without a dimension, needs no change
// and answers 0.
int KVR_parentTable::MarginalizeParent(KVR_network* net, int node, int parent) {
    KVR_node* p = net ? net->GetNode(parent) : nullptr;
    if (!p || HoldsEvidence(net, parent)) return kOutOfRange;
    int type = p->GetType();
    if (type == kTypeTable || type == kTypeList) return kOutOfRange;
    if (!IndexesChildTables(type)) return 0;
    int dim = DimensionOf(parent);
    if (dim < 0) return net->GetParents(node)->IsInList(parent) ? 0 : kOutOfRange;
    KVR_Dmatrix* weights = p->GetDefinition()->GetDefinitionMatrixPointer();
    // One weight is needed for each slice of the dimension; a shorter matrix would be read past
    // its end.
    if (!weights || weights->GetNumberOfItems() < table_.GetSizeOfDimension(dim))
        return kOutOfRange;
    int status = table_.Marginalize(dim, weights->GetItems());
    if (!status) parents_.Delete(dim);
    return status;
}

// Adds one zero-filled slice at pos. In a dimension of size 3 with pos 1, the size becomes 4,
// slices 1 and 2 move to 2 and 3, and slice 1 is cleared.
int KVR_parentTable::OpenSlice(int dim, int pos) {
    // AddOutcome leaves the table as it was when it fails; once it has grown, shifting at a
    // position inside the dimension cannot fail.
    int status = table_.AddOutcome(dim);
    return status ? status : table_.ShiftDataUpwards(dim, pos, 0.0);
}

int KVR_parentTable::ParentOutcomeInserted(KVR_network* net, int node, int parent, int pos) {
    int dim;
    int status = Gate(net, node, parent, dim);
    if (status || dim < 0) return status;
    // A position equal to the size is allowed and appends the slice.
    if (pos < 0 || pos > table_.GetSizeOfDimension(dim)) return kOutOfRange;
    return OpenSlice(dim, pos);
}

int KVR_parentTable::ParentOutcomeRemoved(KVR_network* net, int node, int parent, int pos) {
    int dim;
    int status = Gate(net, node, parent, dim);
    if (status || dim < 0) return status;
    int size = table_.GetSizeOfDimension(dim);
    if (pos < 0 || pos >= size || size < 2) return kOutOfRange;
    // Slices above pos move down by one, then the last is cut off. Removing position 0 of 3 moves
    // slices 1 and 2 to 0 and 1. Shrinking first would lose the last outcome's numbers.
    status = table_.ShiftDataDownwards(dim, pos);
    return status ? status : table_.ShrinkDimension(dim);
}

int KVR_parentTable::ParentOutcomesReordered(KVR_network* net, int node, int parent,
                                             const KVR_intArray& order) {
    int dim = DimensionOf(parent);
    if (dim < 0) return net && net->GetParents(node)->IsInList(parent) ? 0 : kOutOfRange;
    return table_.ChangeOrderWithinDimension(dim, order);
}

// Lists the recorded parents in the order of list. With list {9, 4, 7} and recorded {7, 9}, parent
// 4 is skipped, perm becomes {1, 0} and reordered {9, 7}. The outputs are written on success
// alone.
int KVR_parentTable::FollowListOrder(const KVR_intArray& list, const KVR_intArray& recorded,
                                     KVR_intArray& perm, KVR_intArray& reordered) {
    KVR_intArray order;
    KVR_intArray parents;
    for (int i = 0; i < list.NumItems(); ++i) {
        int old = recorded.FindPosition(list[i]);
        if (old < 0) continue;
        if (order.Add(old) || parents.Add(list[i])) return kOutOfMemory;
    }
    // Fewer matches than recorded parents means that a dimension has no place in the list.
    if (order.NumItems() != recorded.NumItems()) return kOutOfRange;
    perm.Swap(order);
    reordered.Swap(parents);
    return kNoError;
}

// The network's list is already in its new order, so the permutation of dimensions is derived from
// that list; order itself is just checked for being valid.
int KVR_parentTable::ReorderParents(KVR_network* net, int node, const KVR_intArray& order) {
    if (!net) return kOutOfRange;
    int count = net->NumberOfParents(node);
    if (PermutationLength(order, count, count) < 0) return kOutOfRange;
    KVR_intArray perm;
    KVR_intArray reordered;
    // A dimension parent that left the list without telling this table cannot be placed.
    if (int status = FollowListOrder(*net->GetParents(node), parents_, perm, reordered))
        return status;
    // The own dimension keeps its place at the end, so its index is appended: perm {1, 0} becomes
    // {1, 0, 2}.
    if (perm.Add(parents_.NumItems())) return kOutOfMemory;
    int status = table_.ChangeOrderOfDimensions(perm);
    if (!status) parents_.Swap(reordered);
    return status;
}

int KVR_parentTable::InsertOwnOutcome(int pos) {
    int dim = OwnDimension();
    if (dim < 0 || pos < 0 || pos > table_.GetSizeOfDimension(dim)) return kOutOfRange;
    return OpenSlice(dim, pos);
}

// The last remaining outcome cannot be removed, since the own dimension must not become empty.
int KVR_parentTable::RemoveOwnOutcome(int pos) {
    int dim = OwnDimension();
    if (dim < 0 || pos < 0 || pos >= table_.GetSizeOfDimension(dim) ||
        table_.GetSizeOfDimension(dim) < 2)
        return kOutOfRange;
    int status = table_.ShiftDataDownwards(dim, pos);
    return status ? status : table_.ShrinkDimension(dim);
}

int KVR_parentTable::ReorderOwnOutcomes(const KVR_intArray& order) {
    int dim = OwnDimension();
    if (dim < 0) return kOutOfRange;
    return table_.ChangeOrderWithinDimension(dim, order);
}

bool KVR_parentTable::MatchesParents(KVR_network* net, int node, int ownSize) const {
    int dims = table_.GetNumberOfDimensions();
    // The count is compared first: it ensures at least one dimension, so dims - 1 is a valid index
    // in the second test.
    if (dims != parents_.NumItems() + 1 || table_.GetSizeOfDimension(dims - 1) != ownSize)
        return false;
    // Without a network there are no parents to compare, so a table with just its own dimension is
    // the one that matches.
    if (!net) return parents_.NumItems() == 0;
    const KVR_intArray& list = *net->GetParents(node);
    int d = 0;
    for (int i = 0; i < list.NumItems(); ++i) {
        int p = list[i];
        if (!OwnsDimension(net, p)) continue;
        if (d >= parents_.NumItems() || parents_[d] != p ||
            table_.GetSizeOfDimension(d) != OutcomeCount(net, p))
            return false;
        ++d;
    }
    // Recorded parents left over here are no longer dimension parents in the node's list, so the
    // table does not match.
    return d == parents_.NumItems();
}

// Multiplies the own size by the outcome counts of the dimension parents: 2 with parents of 3 and
// 4 outcomes gives 24. The loop stops once the limit is passed, so a long parent list cannot keep
// enlarging the product; -1 then says that the table would be too large.
long long KVR_parentTable::CellsFor(KVR_network* net, int node, int ownSize) {
    long long cells = ownSize;
    if (net && net->IsValidNodeHandle(node)) {
        const KVR_intArray& list = *net->GetParents(node);
        for (int i = 0; i < list.NumItems() && cells <= vorne::kMaxTableCells; ++i)
            if (OwnsDimension(net, list[i])) cells *= OutcomeCount(net, list[i]);
    }
    return cells > vorne::kMaxTableCells ? -1 : cells;
}

// Answers true when the table no longer fits the remaining parents and has to be rebuilt, and
// false when it fits or the node cannot be found.
bool KVR_parentTable::DropUnusableParents(KVR_network* net, int node, int ownSize) {
    if (!net || !net->IsValidNodeHandle(node)) return false;
    // Removing an arc edits the list being walked; walk a copy. Besides the parents without
    // the discrete bit, the gates and the discrete child of continuous parents go too: the
    // table could hold no dimension for them.
    KVR_intArray parents(*net->GetParents(node));
    for (int i = 0; i < parents.NumItems(); ++i) {
        if (!OwnsDimension(net, parents[i])) net->RemoveArc(parents[i], node);
    }
    // A parent whose type changed may have changed its outcome count with it.
    return !MatchesParents(net, node, ownSize);
}

int KVR_parentTable::SetItems(const KVR_doubleArray& items) {
    int count = table_.GetNumberOfItems();
    // The length must match exactly, because the copy below overwrites the cells in place and
    // leaves the dimensions and parents_ as they are.
    if (PrescribedLength(items) != count) return kOutOfRange;
    std::copy_n(items.Items(), count, table_.GetItems().Items());
    return 0;
}

int KVR_parentTable::SetMatrix(const KVR_Dmatrix& m) {
    // A matrix of another shape would no longer correspond to parents_ and the own outcomes, so it
    // is refused before anything changes.
    if (!table_.IsSameSize(m)) return kOutOfRange;
    return table_.Assign(m);
}
