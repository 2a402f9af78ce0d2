// KVR_hybridSampler: updates a network that holds continuous nodes (distribution and hybrid
// equation definitions, discrete children of continuous parents) by sampling. It keeps one
// sample node per network node, indexed by handle; construction marks the ancestors of the
// evidence, prepares the inversion of fixed equation nodes through a solved parent and fixes
// every value that evidence determines through equations. The runs then draw weighted
// samples (code 14), unweighted forward samples (code 16) or, after message passing, samples
// from importance tables (code 13), and write the results into the node values. Every pass
// visits the nodes in the network's topological order, so networks edited by deleting nodes,
// or with arcs from later-made nodes, are sampled like any other.
#pragma once

#include <memory>
#include <vector>

#include "core/base/int_array.h"
#include "inference/hybrid/hybrid_sample_node.h"

class KVR_network;
class NetworkView;

class KVR_hybridSampler {
  public:
    // Sampler flags.
    static constexpr int kMessagesPassed = 1;
    static constexpr int kSamplingWithMessages = 2;
    static constexpr int kRestrictedScheduling = 8;
    static constexpr int kSetupFailed = 16;

    explicit KVR_hybridSampler(NetworkView* view);
    KVR_hybridSampler(const KVR_hybridSampler&) = delete;
    KVR_hybridSampler& operator=(const KVR_hybridSampler&) = delete;
    ~KVR_hybridSampler();

    // The runs answer 0, -2 when the set-up failed (nothing drawn or written), or
    // kNoUsefulSamples when the attempts ran out before numsamples samples of weight other
    // than 0 and NaN were found (nothing written).
    int Run();                           // code 14
    int RunForwardSampling();            // code 16
    int RunWithMessages(bool restrict);  // code 13
    // Message passing, once per sampler (code 15 and the first half of code 13).
    void PassMessages();

    // ---- construction steps ----
    void MarkEvidenceAncestors(int h);
    // -2 when a fixed equation node (or one down its chain of solved parents) has every
    // parent fixed, so that its value can be neither drawn nor inverted.
    int SetupDeterministicNodes(int h);
    void PropagateDeterministicEvidence(int h);

    // ---- sampling steps ----
    void ResetStatistics();
    void NormalizeStatistics();
    void AddSample(double weight);
    double DrawForwardSample();
    double GenerateSample();
    void ApplySolvedEvidence(int h, double& weight);

    // ---- message passing steps (message_passing.cpp) ----
    void InitialiseMarks();
    void SendLambdaFromFixed(int h);
    void SendLambdaFromFixedEquation(int h);
    void SendLambda(int h);
    void SendDeterministicLambda(int h);
    void SendPi(int h);
    void SendDeterministicPi(int h);

    // ---- what the sample nodes and message passing read ----
    NetworkView* GetView() const { return view_; }
    // The length of the node table: one past the largest occupied handle.
    int GetNumberOfNodes() const { return static_cast<int>(nodes_.size()); }
    // The sample node of a handle; null outside the table and for a free entry.
    KVR_hybridSampleNode* GetNode(int h) const;
    // The occupied handles, each after its parents: the order of every pass.
    const std::vector<int>& GetOrder() const { return order_; }
    // The handles with evidence or propagated evidence when the sampler was built.
    const std::vector<int>& GetEvidence() const { return evidence_; }
    int GetFlags() const { return flags_; }
    bool HasFlag(int bit) const { return (flags_ & bit) != 0; }
    void SetFlag(int bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }

    // Message passing settings, fixed at construction.
    int GetMessagePoints() const { return messagePoints_; }
    int GetInnerSamples() const { return innerSamples_; }
    int GetMessageIterations() const { return messageIterations_; }
    double GetMixtureParameter1() const { return mixtureParameter1_; }
    int GetMixtureComponents() const { return mixtureComponents_; }
    double GetMixtureParameter2() const { return mixtureParameter2_; }
    int GetFittingMethod() const { return fittingMethod_; }

  private:
    // Builds a sample node for every node in the order of the passes, then their neighbour
    // lists and coordinate pointers; false (logged) when some node cannot be sampled.
    bool BuildNodes();
    // Appends the handles that have sample nodes, discrete ones first, then continuous ones;
    // outcomes gets the outcome count of each discrete one. Answers the discrete count.
    int SplitByKind(const KVR_intArray& handles, std::vector<int>& out,
                    std::vector<int>& outcomes) const;
    // The node's equations solved for each of its continuous parents, in every element.
    void PrepareSolvedForms(KVR_hybridSampleNode& node);
    // The solved parent of an equation node in the chain of the fixed node at position:
    // among the unfixed continuous parents not solved yet, one that is no equation node
    // before one that is, the last in parent order first. A parent whose other children
    // come before position in the passes is passed over, since they would read its value
    // before it is set. -2 for none.
    int ChooseSolvedParent(const KVR_hybridSampleNode& node, int position) const;
    bool ChildrenComeAfter(const KVR_hybridSampleNode& parent, int except, int position) const;
    // Every parent but except (a handle, or -2 for none) is fixed.
    bool AllParentsFixedBut(const KVR_hybridSampleNode& node, int except) const;
    // The sampling loop shared by the three runs: draws until numsamples useful samples or
    // the attempt bound; kNoUsefulSamples when the bound was hit.
    template <class Draw>
    int SampleLoop(Draw draw);
    void WriteOut();

    std::vector<std::unique_ptr<KVR_hybridSampleNode>> nodes_;
    NetworkView* view_;
    std::vector<int> order_;
    // The position of each handle in order_, -1 for none.
    std::vector<int> position_;
    std::vector<int> evidence_;
    // Nodes the evidence-ancestor walk has passed, over all evidence.
    std::vector<char> walked_;
    int flags_ = 0;
    int messagePoints_ = 250;
    int innerSamples_ = 12;
    int messageIterations_ = 4;
    double mixtureParameter1_ = 0.001;
    int mixtureComponents_ = 2;
    double mixtureParameter2_ = 10.0;
    int fittingMethod_ = 1;
};

// The drivers of the continuous algorithm codes: 0, or kNoUsefulSamples (logged) when the
// run failed. Code 15 always answers 0.
int RunHybridSampling13(KVR_network& network);
int RunHybridSampling14(KVR_network& network);
int RunHybridSampling15(KVR_network& network);
int RunHybridSampling16(KVR_network& network);
