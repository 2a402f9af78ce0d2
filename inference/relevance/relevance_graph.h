// RelevanceGraph: the light copy of a network graph that the relevance decomposition reduces
// for the current targets: barren records pruned, evidence absorbed where it forces outcomes,
// arcs out of observed records cut (their evidence instantiated in the children's tables),
// roots summed into their only child, and what remains split into the components that hold a
// target. Every walk here keeps its own stack: a model file decides how deep a graph is.
#pragma once

#include <memory>
#include <vector>

#include "inference/relevance/pointer_array.h"
#include "inference/relevance/relevance_component.h"
#include "inference/relevance/relevance_node.h"

class KVR_network;

class RelevanceGraph {
  public:
    // Handles and record positions are kept in 16 bits by the algorithms that read the
    // components: a larger network or component is refused.
    static constexpr int kMaxRecords = 32767;

    // Builds the records; Status() tells whether the network could be taken.
    RelevanceGraph(KVR_network& network, bool absorbEvidence);
    RelevanceGraph(const RelevanceGraph&) = delete;
    RelevanceGraph& operator=(const RelevanceGraph&) = delete;

    // 0; -42 for a network whose largest handle passes kMaxRecords; -568 for a node whose
    // table does not have one dimension per parent and its own, sized by their outcomes.
    int Status() const { return status_; }
    int GetEvidenceCount() const { return evidenceCount_; }
    vorne::PointerArray<RelevanceNode>& Records() { return records_; }

    void PruneBarrenNodes(RelevanceNode* r);
    void AbsorbAllEvidence();
    void AbsorbEvidence(RelevanceNode* e);
    void CutEvidenceParents();
    void AbsorbRoots(RelevanceNode* r);
    void DecomposeNoisyMax(RelevanceNode* r);
    // Numbers the components around the targets and drops the records of none; the count.
    int NumberComponents();
    void RemoveRecordsWithMark(int mark);
    // Moves the records into n components and writes the values the decomposition settled
    // (forced outcomes, single observed components). -42 with nothing written when a
    // component has more than kMaxRecords records.
    int PartitionComponents(int n, RelevanceComponentList& out);

    // Whether the record stands for a target (every node, while the network has none).
    bool IsTarget(const RelevanceNode* r) const;

    // Orders records so that each follows its parents: for each record in the current order
    // not yet placed, its unplaced parents first (depth first, in parent order), then itself.
    static void SortTopologically(vorne::PointerArray<RelevanceNode>& records);
    // The same walk, started with the observed records in ascending order of the share of
    // zero cells in their tables (ties keep their order), then the others.
    static void SortWithCounts(vorne::PointerArray<RelevanceNode>& records);

  private:
    int Build(bool absorbEvidence);
    int CheckTableShapes() const;
    bool NoisyMaxRelevance() const;
    int CountAuxiliaryRecords() const;
    RelevanceNode* NewRecord(RelevanceNode&& record);
    // Takes outcome as r's evidence, forced by other evidence; the value is written at the end.
    void Force(RelevanceNode* r, int outcome);
    void FloodFill(RelevanceNode* start, int number);

    KVR_network& network_;
    std::shared_ptr<vorne::RelevanceRecordBlock> block_;
    vorne::PointerArray<RelevanceNode> records_;
    int evidenceCount_ = 0;
    bool noisyMaxRelevance_ = false;
    bool allTargets_ = false;
    int status_ = 0;
    std::vector<RelevanceNode*> forced_;
};
