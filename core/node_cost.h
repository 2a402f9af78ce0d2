// KVR_nodeCost: a node's observation cost, a table over the outcomes of its cost parents (the
// nodes joined to it by cost arcs). The network asks it to accept or drop a cost parent, and a
// definition whose outcomes change reshapes the tables of its cost children through it.
//
// This is what the network core needs of it; the cost table itself comes with the observation
// costs.
#pragma once

#include "core/node_part.h"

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

    int Reinit();
    // -567 when not ready; -2 unless the parent's definition type is 17, 18, 20, 146 or 274.
    int AddParent(int parent);
    int RemoveParent(int parent);
    int AddOutcome(int parent, int pos);
    int DeleteOutcome(int parent, int pos);
    int ChangeOrderOfOutcomes(int parent, const KVR_intArray& order);
    int SetCosts(const KVR_doubleArray& costs);

    // True for the definition types a cost parent may have.
    static bool AcceptsParentType(int type);

  private:
    // The definition type of a node of the network, 0 when there is none.
    int ParentType(int parent) const;
};
