// KVR_influenceSolver: what both influence-diagram solvers share. Each turns a private copy of
// the caller's diagram into a Bayesian network, runs the Bayesian-network update on it and
// writes what it learns into the caller's node values. The steps here fix the scenario
// sequence (the decisions still to be taken, each preceded by its unobserved informational
// predecessors), the temporal order of the decisions, and the conversion of the copy.
#pragma once

#include "core/base/int_array.h"
#include "core/network/network.h"

class KVR_nodeValue;

class KVR_influenceSolver {
  public:
    KVR_influenceSolver() = default;
    KVR_influenceSolver(const KVR_influenceSolver&) = delete;
    KVR_influenceSolver& operator=(const KVR_influenceSolver&) = delete;
    virtual ~KVR_influenceSolver() = default;

  protected:
    // S: in decision order, each decision without evidence, preceded by its parents that
    // hold no evidence.
    void BuildScenarioSequence();
    // The entries of S after the given one (from the start for -1) up to and including the
    // next decision.
    void GetNextSegment(int after, KVR_intArray& out) const;
    // Adds an arc between consecutive decisions when nothing in between ties them, logging the
    // assumption. The arcs stay in the caller's network.
    void OrderDecisions();
    // The utility nodes (tables and multi-attribute utilities) of net in topological order.
    void CollectUtilityNodes(KVR_network& net, KVR_intArray& out);
    // Decisions become uniform chance nodes and utility tables two-outcome chance nodes whose
    // first outcome carries the rescaled utility; every other node keeps its definition. With
    // keepObservedUtilities a utility table whose value holds evidence stays as it is.
    void ConvertToChanceNetwork(bool keepObservedUtilities);
    // The private network is a full copy of the caller's (settings included), with auto-update
    // off so that no edit of the solve starts an update of its own.
    int CopyCallerNetwork();
    // Relevance on with the conflict check, only evidence events, every entry marked and
    // every value without evidence not valid: the state each scenario's update starts from.
    void ArmPrivateNetwork();

    // The value of node h of net; null for no such node or a node without a value.
    static KVR_nodeValue* ValueOf(const KVR_network& net, int h);
    static bool HoldsEvidence(const KVR_network& net, int h);
    static int TypeOf(const KVR_network& net, int h);
    static bool IsValid(const KVR_network& net, int h);
    static void MarkValid(KVR_network& net, int h, bool valid);

    KVR_network* network_ = nullptr;  // the caller's, not owned
    KVR_network private_;
    KVR_intArray scenario_;  // S
};

namespace vorne {

// Saves a network's change-event mask and gives it another for the life of the object, so
// that the caller's mask comes back on every path out of a solve.
class ChangeEventMaskScope {
  public:
    ChangeEventMaskScope(KVR_network& net, int mask)
        : net_(net), saved_(net.GetChangeEventMask()) {
        net_.SetChangeEventMask(mask);
    }
    ~ChangeEventMaskScope() { Restore(); }
    void Restore() { net_.SetChangeEventMask(saved_); }
    ChangeEventMaskScope(const ChangeEventMaskScope&) = delete;
    ChangeEventMaskScope& operator=(const ChangeEventMaskScope&) = delete;

  private:
    KVR_network& net_;
    int saved_;
};

}  // namespace vorne
