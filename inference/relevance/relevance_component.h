// RelevanceComponent: one independent part of a network reduced for its targets, the unit the
// exact and sampling algorithms solve. It holds its records in the decomposition's order and
// shares the block they were made in with the other components of the same decomposition.
// RelevanceComponentList is what RelevanceDecompose hands its caller, who owns it.
#pragma once

#include <memory>
#include <vector>

#include "inference/relevance/pointer_array.h"
#include "inference/relevance/relevance_node.h"

class KVR_network;

namespace vorne {
// The records of one decomposition, made in one allocation and kept until the last component
// that holds some of them goes.
using RelevanceRecordBlock = std::vector<RelevanceNode>;
}  // namespace vorne

class RelevanceComponent {
  public:
    RelevanceComponent(KVR_network* network, std::shared_ptr<vorne::RelevanceRecordBlock> block,
                       int room);

    KVR_network* GetNetwork() const { return network_; }
    int GetNumberOfRecords() const { return records_.Count(); }
    RelevanceNode* GetRecord(int i) const { return records_[i]; }
    vorne::PointerArray<RelevanceNode>& Records() { return records_; }
    int GetEvidenceCount() const { return evidenceCount_; }

    // Appends a record and gives it its position.
    void Add(RelevanceNode* record);
    // Gives every record its position again (after a reordering).
    void Renumber();

  private:
    KVR_network* network_;
    std::shared_ptr<vorne::RelevanceRecordBlock> block_;
    vorne::PointerArray<RelevanceNode> records_;
    int evidenceCount_ = 0;
};

class RelevanceComponentList {
  public:
    int GetCount() const { return static_cast<int>(items_.size()); }
    RelevanceComponent* Get(int i) const { return items_[static_cast<size_t>(i)].get(); }
    void Add(std::unique_ptr<RelevanceComponent> c) { items_.push_back(std::move(c)); }
    void Reserve(int n) { items_.reserve(static_cast<size_t>(n > 0 ? n : 0)); }

  private:
    std::vector<std::unique_ptr<RelevanceComponent>> items_;
};
