// KVR_defHybrid: the base of the definitions of hybrid networks, which mix continuous and
// discrete nodes. It keeps one element per configuration of the node's discrete parents (the
// discrete children of continuous parents, type 2064) in an element table; continuous parents
// (distribution and hybrid equation nodes) are parents without a dimension, whose values
// inference binds to the elements' variables. Parent edits reach the table through the same
// table operations every definition applies to its numbers. The three concrete definitions
// are in def_continuous.h (distribution, hybrid equation) and def_dchild_hparent.h (a discrete
// node with continuous parents).
#pragma once

#include <string>

#include "core/base/int_array.h"
#include "core/node/node_definition.h"
#include "definitions/hybrid/helement_table.h"

class KVR_defHybrid : public KVR_nodeDefinition {
  public:
    // An empty table, then RebuildFromParents: one default element per configuration.
    KVR_defHybrid(int handle, KVR_network* net);
    ~KVR_defHybrid() override;

    // Checks readiness only: the table is not emptied.
    int CleanUp(int deep) override;
    // A discrete child of continuous parents gets a dimension of its state count (its
    // elements copied from its first state); distribution and hybrid equation parents are
    // taken without one. -2 for any other type or no such node, -567 when not ready.
    int AddParent(int parent) override;
    // A parent with a dimension takes it away, keeping the elements of its state 0.
    int RemoveParent(int parent) override;
    // The cells of an inserted state copy the element of the table's first cell.
    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    // After the network reordered the parent list: the dimensions follow it.
    int ReorderParents(const KVR_intArray& order) override;
    // The number of elements.
    int GetSize() override;
    int CopyFrom(KVR_nodeDefinition* src) override;
    // The table from empty: one dimension per discrete parent, then the last of size 1, every
    // element the default one. A parent refused is logged "Parent could not be added".
    int RebuildFromParents() override;
    // -567 for a source not ready, 0 for the definition itself, -2 for a source of another
    // type; else the source's content (ConvertContent), the deep checks and event 256.
    int ConvertFrom(KVR_nodeDefinition* src) override;
    // Drops the arcs of parents a hybrid node cannot have, and rebuilds the table when what
    // remains no longer matches it (a dimension parent that changed its type).
    int RemoveInvalidParents() override;

    // ---- the operations of the concrete classes; -51 where a class has none ----
    virtual int GetNumberOfStates();
    virtual int RenameState(int i, const char* name);
    virtual int RenameStates(const KVR_stringArray& names);
    virtual int AddState(const char* name);
    virtual int InsertState(int pos, const char* name);
    virtual int RemoveState(int pos);
    virtual int SetStates(const KVR_stringArray& names);
    virtual int SetNumberOfStates(int n);
    virtual int ChangeOrderOfStates(const KVR_intArray& order);
    virtual int MakeUniqueStateId(std::string& out);
    virtual int SetUpperBound(double upper);
    virtual int GetUpperBound(double* out);
    virtual int SetLowerBound(double lower);
    virtual int GetLowerBound(double* out);

    HelementTable& GetElementTable() { return table_; }
    const HelementTable& GetElementTable() const { return table_; }
    // The table dimension of a parent: its position among the parents that own one, counted
    // in parent order (for a parent not yet added, the position it would take). -2 for a node
    // that is no parent of this one.
    int GetParentIndex(int parent) const;
    // The parents that own a dimension, in parent order.
    const KVR_intArray& GetDimensionParents() const { return dimensionParents_; }

  protected:
    // A copy starts from an empty table; the concrete class's copy takes the content.
    KVR_defHybrid(const KVR_defHybrid& other);

    // The content of a ready source of the same type: the concrete class's own members
    // (TakeOwnMembers), then the definition cleaned up, linked to the source's node, rebuilt
    // over the node's parents, and given the source's elements when its table has the same
    // shape (another shape would break the table's rule, so the rebuilt defaults stay).
    int ConvertContent(const KVR_defHybrid& source);
    // The members a concrete class adds (bounds, states), taken from a source of its type.
    virtual int TakeOwnMembers(const KVR_defHybrid& source) = 0;
    // The states every element is told of: those of a discrete child, none otherwise.
    virtual int ElementStateCount() const { return 0; }

  private:
    // The parent's state count, when its type gives it a dimension; 0 otherwise.
    int DimensionSizeOf(int parent) const;
    // True when the table has exactly the shape the current parents give it.
    bool MatchesParents() const;

    HelementTable table_;
    KVR_intArray dimensionParents_;
};
