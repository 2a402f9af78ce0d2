// RelevanceView: how the exact and sampling algorithms read one component of the relevance
// decomposition: its records by position, their tables, evidence and neighbours as positions,
// and the network settings the algorithms need. An auxiliary record (a noisy-MAX share) has
// no node: it is no target, has no handle and takes no value.
#pragma once

#include <vector>

class KVR_Dmatrix;
class KVR_network;
class RelevanceComponent;
class RelevanceNode;
struct KVR_episParams;

class RelevanceView {
  public:
    // A neighbour that is not in the component.
    static constexpr int kNotInComponent = -3;

    explicit RelevanceView(RelevanceComponent* component) : component_(component) {}

    int GetNumberOfNodes() const;
    void SortNodes();
    int GetNumberOfOutcomes(int i) const;
    const KVR_Dmatrix* GetPotential(int i) const;
    int GetEvidence(int i) const;
    void MarkValueValid(int i);
    int GetNumberOfParents(int i) const;
    int GetNumberOfChildren(int i) const;
    // The positions of the parents (children) in the component, kNotInComponent for one
    // outside it; out is resized to the count and every entry written.
    void GetParents(int i, std::vector<int>& out) const;
    void GetChildren(int i, std::vector<int>& out) const;
    // -2 for an auxiliary record.
    int GetNodeHandle(int i) const;
    bool IsTarget(int i) const;
    // The node value's table made one-dimensional over the record's outcomes, for the caller
    // to fill; null for an auxiliary record.
    double* PrepareValueItems(int i);
    int GetNumberOfSamples() const;
    int GetLongestPath() const;
    const KVR_episParams* GetAlgorithmParameters() const;

  private:
    RelevanceNode* Record(int i) const;
    int PositionOf(const RelevanceNode* r) const;

    RelevanceComponent* component_;
};
