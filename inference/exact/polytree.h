// Polytree propagation, Bayesian-network code 2: exact beliefs by lambda and pi messages on a
// network whose undirected graph has no loop. Each node gets a KVR_polytreeNode that holds its
// lambda and pi vectors and the messages its neighbours sent it. Every connected part is
// propagated from its first node in topological order: one wave of messages towards it and
// one back, each message sent once all the others it depends on have arrived (a flag per
// message says so), so the walk always ends. Messages are scaled to sum 1, which keeps long
// chains of small likelihoods from underflowing.
#pragma once

#include <cstddef>
#include <vector>

class KVR_Dmatrix;
class KVR_network;
class KVR_node;

// One message vector and whether it has arrived.
struct KVR_polytreeMessage {
    std::vector<double> values;
    bool received = false;
};

class KVR_polytreeNode {
  public:
    // table: the definition's table, parents in parent order and the node's outcomes last.
    KVR_polytreeNode(KVR_node* node, const KVR_Dmatrix* table, int evidence);
    KVR_polytreeNode(const KVR_polytreeNode&) = delete;
    KVR_polytreeNode& operator=(const KVR_polytreeNode&) = delete;

    void LinkParents(KVR_polytreeNode* parent, int index);
    void LinkChildren(KVR_polytreeNode* child, int index);
    void Initialize();
    void ComputePi();
    void ComputeLambda();
    // The normalised belief into the node's value; a node with evidence keeps its value.
    void ComputeBelief();
    // The lambda message to parent j and the pi message to child k, written into the
    // receiver's slot for this node.
    void SendLambdaMessage(int j);
    void SendPiMessage(int k);
    // The lowest parent whose message has not arrived, or -1.
    int FirstParentWithoutMessage() const;

    KVR_node* GetNode() const { return node_; }
    int GetNumberOfOutcomes() const { return n_; }
    bool HasEvidence() const { return evidence_ >= 0; }
    const std::vector<KVR_polytreeNode*>& Parents() const { return parents_; }
    const std::vector<KVR_polytreeNode*>& Children() const { return children_; }
    // This node's place among parent j's children and among child k's parents, known once
    // Initialize has run.
    int PlaceInParent(std::size_t j) const { return placeInParent_[j]; }
    int PlaceInChild(std::size_t k) const { return placeInChild_[k]; }
    const std::vector<double>& Lambda() const { return lambda_; }
    const std::vector<double>& Pi() const { return pi_; }

  private:
    KVR_node* node_;
    const KVR_Dmatrix* table_;
    int n_;
    int evidence_;
    std::vector<KVR_polytreeMessage> parentMessages_;  // pi from parent j, its outcomes
    std::vector<KVR_polytreeMessage> childMessages_;   // lambda from child k, own outcomes
    std::vector<double> lambda_;
    std::vector<double> pi_;
    std::vector<KVR_polytreeNode*> parents_;
    std::vector<KVR_polytreeNode*> children_;
    // This node's place among each parent's children and each child's parents.
    std::vector<int> placeInParent_;
    std::vector<int> placeInChild_;
    std::vector<int> coordinates_;  // scratch of the table walks
};

namespace vorne {

// Scales the n values to sum 1; all zeros become 1/n each.
void NormalizePolytreeVector(int n, double* v);
// 0; -1 with its message for a network that is not singly connected; -568 for a node whose
// table does not match its parents (nothing written then).
int PolytreeUpdate(KVR_network& network);

}  // namespace vorne
