// KVR_extraDefinition: a node's attributes for diagnosis: its role (target, observation or
// auxiliary), fault states, default outcome, question, and per outcome documentation,
// comments, fault labels, fault names and repair information. The outcome notifications of
// the node's definition keep its per-outcome members in step.
//
// This is what the network core needs of it; the per-outcome members come with the diagnostic
// attributes themselves.
#pragma once

#include "core/node_part.h"

class KVR_intArray;
class KVR_network;

class KVR_extraDefinition : public KVR_nodePart {
  public:
    static constexpr int kTarget = 0;
    static constexpr int kObservation = 1;
    static constexpr int kAuxiliary = 2;

    KVR_extraDefinition(int handle, KVR_network* net);
    KVR_extraDefinition(const KVR_extraDefinition& other);
    KVR_extraDefinition& operator=(const KVR_extraDefinition& other) {
        Assign(other);
        return *this;
    }
    // -567 for a source that is not ready; every member is taken over.
    int Assign(const KVR_extraDefinition& other);

    int CleanUp(int deep) override;

    // Stores the three diagnostic flag bytes, in this order.
    void SetFlags(unsigned char ranked, unsigned char mandatory, unsigned char setAsDefault);
    int Reinit();
    int OnOutcomeAdded(int pos);
    int OnOutcomeDeleted(int pos);
    int OnOutcomesReordered(const KVR_intArray& order);

    int troubleType = kAuxiliary;
    unsigned char ranked = 0;
    unsigned char mandatory = 0;
    unsigned char setAsDefault = 0;
    int showAs = 4;
};
