// KVR_virtualEvidence: soft evidence as ordinary evidence for the length of one
// Bayesian-network run. For every node that holds virtual evidence it adds a temporary child
// "@" whose table row for each of the node's outcomes is (likelihood, 1 - likelihood) and
// observes it in its first outcome; the destructor deletes those nodes again, so after a run
// the network has the nodes and arcs it had before. No notification is sent meanwhile.
#pragma once

#include <vector>

class KVR_network;

class KVR_virtualEvidence {
  public:
    explicit KVR_virtualEvidence(KVR_network* network);
    ~KVR_virtualEvidence();
    KVR_virtualEvidence(const KVR_virtualEvidence&) = delete;
    KVR_virtualEvidence& operator=(const KVR_virtualEvidence&) = delete;

    // The temporary nodes, in the order of the nodes they observe.
    const std::vector<int>& GetHandles() const { return handles_; }

  private:
    // Adds the temporary child of h; its handle, or a negative status with nothing left.
    int AddTemporaryNode(int h);

    KVR_network* network_;
    std::vector<int> handles_;
};
