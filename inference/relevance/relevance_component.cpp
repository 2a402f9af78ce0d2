/*
 * Appends records so that each one's position equals its index in the component, and counts those
 * with evidence as they arrive.
 */
#include "inference/relevance/relevance_component.h"

RelevanceComponent::RelevanceComponent(KVR_network* network,
                                       std::shared_ptr<vorne::RelevanceRecordBlock> block, int room)
    : network_(network), block_(std::move(block)) {
    records_.Reserve(room);
}

void RelevanceComponent::Add(RelevanceNode* record) {
    record->position = records_.Count();
    records_.AppendPointer(record);
    if (record->HasEvidence()) ++evidenceCount_;
}

// Needed after records_ is reordered or shortened, when stored positions no longer match.
void RelevanceComponent::Renumber() {
    for (int i = 0; i < records_.Count(); ++i) records_[i]->position = i;
}
