// KVR_parentTable: the table of a definition indexed by the outcomes of its parents (the
// probabilities of a CPT or truth table, the utilities of a utility table), together with the
// parent that each of its dimensions belongs to. It carries out the parent edits the network
// reports, so that the table always has one dimension per parent that owns one.
#pragma once

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/tables/dmatrix.h"

#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node_part.h"

// The rule every user of this table relies on: the table has one dimension per parent that
// owns one, in the order of the node's parent list, each as large as that parent's outcome
// count, then the own dimension last (the node's outcomes, or one cell for a utility). A
// parent owns a dimension when its type is one a table can be indexed by and it has outcomes;
// a parent that cannot own one is refused or its arc dropped (RemoveInvalidParents), and a
// table found out of step with its parents is rebuilt from them. Readers, writers and
// inference index the table by this rule and never see it broken.
//
// Which parent each dimension belongs to is kept and not derived from the parent types: after
// a parent's type change, or after its evidence was absorbed, the types no longer tell.
class KVR_parentTable {
  public:
    // The outcome count of a node, 0 when it has none (or there is no such node).
    static int OutcomeCount(KVR_network* net, int h);
    // The definition type of a node, 0 when there is no such node or definition.
    static int NodeType(KVR_network* net, int h);
    // The node's value holds evidence (its own or propagated).
    static bool HoldsEvidence(KVR_network* net, int h);
    // The parent can own a dimension: a type a table can be indexed by, and outcomes.
    static bool OwnsDimension(KVR_network* net, int parent);

    // The sizes the rule gives a table over list, a parent list in its order (a node's
    // parents, its cost parents, a value's indexing parents), whose own dimension has ownSize
    // cells: the outcome count of each parent that owns a dimension, as outcomes(parent) gives
    // it, then ownSize. A table that holds results keeps within the cell limit by leaving out a
    // parent that would take it past it. dimensionOf, when given, receives for every list entry
    // the dimension it owns, or -1.
    template <class Outcomes>
    static KVR_intArray DimensionSizes(const KVR_network* net, const KVR_intArray& list,
                                       int ownSize, Outcomes outcomes,
                                       KVR_intArray* dimensionOf = nullptr);
    // The same with every parent's own outcome count.
    static KVR_intArray DimensionSizes(const KVR_network* net, const KVR_intArray& list,
                                       int ownSize);
    // m has exactly the dimensions sizes lists.
    static bool HasSizes(const KVR_Dmatrix& m, const KVR_intArray& sizes);
    // After the network reordered a parent list: the parents recorded from it (recorded) in
    // the order list now names them (reordered), and perm, where perm[i] is the old position
    // of reordered[i] in recorded. -2 when list no longer names every recorded parent, -42
    // when memory runs out.
    static int FollowListOrder(const KVR_intArray& list, const KVR_intArray& recorded,
                               KVR_intArray& perm, KVR_intArray& reordered);

    KVR_Dmatrix& Matrix() { return table_; }
    const KVR_Dmatrix& Matrix() const { return table_; }
    KVR_doubleArray& Items() { return table_.GetItems(); }
    const KVR_intArray& DimensionParents() const { return parents_; }
    int NumberOfItems() const { return table_.GetNumberOfItems(); }
    // The dimension of the node's own outcomes (the last one), -1 for an empty table.
    int OwnDimension() const { return table_.GetNumberOfDimensions() - 1; }
    int DimensionOf(int parent) const { return parents_.FindPosition(parent); }

    void CleanUp();
    // The table without parent dimensions: one dimension of ownSize cells holding fill.
    int Reset(int ownSize, double fill);

    // Inserts the dimension of a parent that the network has just listed as a parent of
    // node: -2 for no such node, a type the table cannot be indexed by, a parent not in the
    // list, one that already has a dimension or one without outcomes; -42 for a table too
    // large. Existing values are repeated along the new dimension.
    int AddParent(KVR_network* net, int node, int parent);

    // The shared gate of the parent edits: the parent's dimension through dim (-1 when there
    // is nothing to change), or the refusal: -2 for a utility parent without dimension or an
    // indexing parent missing from the parent list.
    int Gate(KVR_network* net, int node, int parent, int& dim) const;

    // Each answers 0 or the refusal of Gate or of the table; a refused edit changes nothing.
    int RemoveParent(KVR_network* net, int node, int parent);
    int AbsorbParentEvidence(KVR_network* net, int node, int parent);
    // weighted by the items of the parent's own table (for a parent without parents, its
    // distribution): decision and utility parents give -2.
    int MarginalizeParent(KVR_network* net, int node, int parent);
    int ParentOutcomeInserted(KVR_network* net, int node, int parent, int pos);
    int ParentOutcomeRemoved(KVR_network* net, int node, int parent, int pos);
    int ParentOutcomesReordered(KVR_network* net, int node, int parent, const KVR_intArray& order);
    // After the network reordered the node's parent list by order (-2 unless it is a
    // permutation of the parents): the dimensions follow the list.
    int ReorderParents(KVR_network* net, int node, const KVR_intArray& order);
    // Drops the arc from every parent that could own no dimension (a type the table cannot
    // be indexed by, or no outcomes). True when the table is then out of step with the
    // parents that remain and must be rebuilt.
    bool DropUnusableParents(KVR_network* net, int node, int ownSize);

    // The items replaced: one number per cell in table order, else -2.
    int SetItems(const KVR_doubleArray& items);
    // The table replaced by one of the same shape, else -2.
    int SetMatrix(const KVR_Dmatrix& m);

    // The own dimension is given one more outcome at pos with cells 0.0, or loses the one
    // at pos, or is permuted; -2 for a bad position or order, nothing changed.
    int InsertOwnOutcome(int pos);
    int RemoveOwnOutcome(int pos);
    int ReorderOwnOutcomes(const KVR_intArray& order);

    // True when the table follows the rule above for the node's current parents.
    bool MatchesParents(KVR_network* net, int node, int ownSize) const;
    // The cells of one own-dimension run times the cells the parents would give: the
    // product of the outcome counts of the parents that can own a dimension. -1 when it
    // exceeds the table limit.
    static long long CellsFor(KVR_network* net, int node, int ownSize);

  private:
    // Dimension dim gains one outcome, its cells 0.0, at pos (0 .. its old size).
    int OpenSlice(int dim, int pos);
    // The index the dimension of parent would take: the dimension parents listed before it.
    int InsertionIndex(KVR_network* net, int node, int parent) const;

    KVR_Dmatrix table_;
    KVR_intArray parents_;  // the parent of dimension i, for every dimension but the last
};

template <class Outcomes>
KVR_intArray KVR_parentTable::DimensionSizes(const KVR_network* net, const KVR_intArray& list,
                                             int ownSize, Outcomes outcomes,
                                             KVR_intArray* dimensionOf) {
    KVR_intArray sizes;
    long long cells = ownSize;
    for (int i = 0; i < list.NumItems(); ++i) {
        int p = list[i];
        int n = IndexesChildTables(KVR_nodePart::DefinitionTypeOf(net, p)) ? outcomes(p) : 0;
        bool owns = n >= 1 && cells * n <= vorne::kMaxTableCells;
        if (dimensionOf) dimensionOf->Add(owns ? sizes.NumItems() : -1);
        if (!owns) continue;
        cells *= n;
        sizes.Add(n);
    }
    sizes.Add(ownSize);
    return sizes;
}

// The length of a list handed in with a prescribed length: its item count, or, for a list
// filled by slot (no items counted), its allocated size.
template <class List>
int PrescribedLength(const List& list) {
    return list.NumItems() > 0 ? list.NumItems() : list.GetSize();
}

// Offers every parent of the node, in parent order, to add (a definition's AddParent). A
// refusal is logged as "Parent could not be added" and the walk goes on, so a rebuild keeps
// the parents it could take.
template <class Add>
void OfferParents(KVR_network* net, int node, Add add) {
    if (!net || !net->IsValidNodeHandle(node)) return;
    KVR_intArray parents(*net->GetParents(node));
    for (int i = 0; i < parents.NumItems(); ++i)
        if (int status = add(parents[i]))
            KVR_errorLog::Instance()->ReportError(status, "Parent could not be added");
}
