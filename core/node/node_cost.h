// KVR_nodeCost: a node's observation cost, a table over the outcomes of its cost parents (the
// nodes joined to it by cost arcs). The network asks it to accept or drop a cost parent, and a
// definition whose outcomes change reshapes the tables of its cost children through it.
//
// The table keeps one dimension per cost parent that owns one (a parent of a table type with
// at least one outcome), in the order of the node's cost-parent list, sized by that parent's
// outcome count, and a last dimension of size 1. Readers, writers and inference index it that
// way, so a table that stops matching its parents (a parent whose type or outcome count
// changed without a word to its cost children) is rebuilt from them before it is used.
#pragma once

#include "core/network/definition_types.h"
#include "core/node/node_part.h"
#include "core/tables/dmatrix.h"

class KVR_doubleArray;
class KVR_intArray;
class KVR_network;

class KVR_nodeCost : public KVR_nodePart {
  public:
    KVR_nodeCost(int handle, KVR_network* net);
    KVR_nodeCost(const KVR_nodeCost& other);
    KVR_nodeCost& operator=(const KVR_nodeCost& other) {
        Copy(other);
        return *this;
    }
    // -567 for a source that is not ready; the table, network and handle are taken over.
    int Copy(const KVR_nodeCost& other);

    int CleanUp(int deep) override;
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    virtual int SpareIntHook(int) { return 0; }
    // 123445 is passed on to the network as a node event; other codes are ignored.
    virtual int HandleEvent(int code);

    // The table rebuilt from the cost parents, every cost 0.0; a parent that cannot take a
    // dimension is logged ("Parent could not be added") and left out.
    int Reinit();
    // Called after the cost arc was linked. -567 when not ready; -2 unless the parent's
    // definition type is 17, 18, 20, 146 or 274, or when it is not a cost parent.
    int AddParent(int parent);
    // Called while the cost arc is still linked; the costs of the parent's outcome 0 stay.
    int RemoveParent(int parent);
    // Called after the parent inserted / removed outcome pos or reordered its outcomes
    // (new outcome k = old outcome order[k]). A new outcome costs 0.0.
    int AddOutcome(int parent, int pos);
    int DeleteOutcome(int parent, int pos);
    int ChangeOrderOfOutcomes(int parent, const KVR_intArray& order);
    // -567 when not ready; -2 unless costs holds exactly one item per cell, in table order.
    int SetCosts(const KVR_doubleArray& costs);
    // The table, in step with the cost parents.
    const KVR_Dmatrix& GetCosts();

    // True for the definition types a cost parent may have.
    static bool AcceptsParentType(int type) { return IndexesChildTables(type); }

  private:
    // The shape the table must have given the cost parents, with one parent (focus) counted
    // with delta more outcomes, or left out altogether.
    struct Shape {
        KVR_intArray dims;
        int focusDim = -1;  // the dimension the focus has or would have; -1: not a cost parent
        bool focusOwns = false;
    };
    Shape ExpectedShape(int focus, int delta, bool leaveOut) const;
    bool Matches(const Shape& shape) const;
    int Rebuild(int without);
    // The answer to a notification that does not fit the table: -2 when the table matches
    // the parents as they are, else a rebuild.
    int FollowOrRefuse();
    int ParentType(int parent) const { return DefinitionTypeOf(GetNetwork(), parent); }

    KVR_Dmatrix costs_;
};
