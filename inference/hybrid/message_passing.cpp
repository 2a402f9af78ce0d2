// Message passing between the hybrid sample nodes: sampled λ and π messages, their
// products and the importance tables built from them. Until it is built, passing messages
// leaves every node without messages and without an importance table, so the sampling that
// follows draws each node from its conditional.
#include "inference/hybrid/hybrid_sample_node.h"
#include "inference/hybrid/hybrid_sampler.h"

void KVR_hybridSampleNode::ResetMessageSlots() {
    childMessages.clear();
    childWorkMessages.clear();
    parentMessages.clear();
    parentWorkMessages.clear();
    childMessages.resize(children_.size());
    childWorkMessages.resize(children_.size());
    parentMessages.resize(parents_.size());
    parentWorkMessages.resize(parents_.size());
    ownMessage.reset();
    ownWorkMessage.reset();
    estimateMessage.reset();
}

void KVR_hybridSampleNode::DeleteMessages() {
    ResetMessageSlots();
    importanceTable.reset();
    pendingParentMarks.clear();
    parentMarks.clear();
    pendingChildMarks.clear();
    childMarks.clear();
}

void KVR_hybridSampleNode::CreateMessages() {}
void KVR_hybridSampleNode::MarkNeighbours(int, bool) {}
void KVR_hybridSampleNode::CommitMarks() {}
void KVR_hybridSampleNode::NormalizeChangedMessages() {}
void KVR_hybridSampleNode::SwapUpdatedMessages() {}
void KVR_hybridSampleNode::MessageProduct() {}
void KVR_hybridSampleNode::BuildImportanceTable() {}
void KVR_hybridSampleNode::ComputeLocalDistribution() {}

void KVR_discreteSampleNode::CreateMessages() {}
void KVR_discreteSampleNode::MessageProduct() {}
void KVR_discreteSampleNode::BuildImportanceTable() {}
void KVR_discreteSampleNode::ComputeLocalDistribution() {}

void KVR_continuousSampleNode::CreateMessages() {}
void KVR_continuousSampleNode::MessageProduct() {}
void KVR_continuousSampleNode::BuildImportanceTable() {}
void KVR_continuousSampleNode::ComputeLocalDistribution() {}

void KVR_hybridSampler::PassMessages() {}
void KVR_hybridSampler::InitialiseMarks() {}
void KVR_hybridSampler::SendLambdaFromFixed(int) {}
void KVR_hybridSampler::SendLambdaFromFixedEquation(int) {}
void KVR_hybridSampler::SendLambda(int) {}
void KVR_hybridSampler::SendDeterministicLambda(int) {}
void KVR_hybridSampler::SendPi(int) {}
void KVR_hybridSampler::SendDeterministicPi(int) {}
