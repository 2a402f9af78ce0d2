// SampleNet: the working copy of one relevance component on which codes 7, 8 and 9 run, one
// SampleNode per record with its potential, importance and learning tables, sample weights
// and the message vectors of loopy propagation. This file holds the network itself, its
// per-component driver and code 7, adaptive importance sampling (heuristic start tables,
// 25000 learning samples that move them towards the sampled posterior, then the estimation).
// The message passing is defined in loopy.cpp (code 9), the propagated importance tables in
// epis.cpp (code 8). Every draw comes from g_samplingSeed (core/base/random.h).
#pragma once

#include <memory>
#include <vector>

class KVR_Dmatrix;
class KVR_network;
class RelevanceView;

class SampleNode {
  public:
    explicit SampleNode(int outcomes);
    virtual ~SampleNode() = default;
    SampleNode(const SampleNode&) = delete;
    SampleNode& operator=(const SampleNode&) = delete;

    // The weights into the value of record index of the view, which becomes valid.
    virtual void StoreBeliefs(RelevanceView& view, int index) const;
    // The weights into out (outcome count entries).
    virtual void GetCounts(double* out) const;

    // The flat index of the current parent configuration (last parent fastest).
    int Configuration() const {
        int u = 0;
        for (size_t j = 0; j < parentIndexes.size(); ++j) u += *statePointers[j] * strides[j + 1];
        return u;
    }
    // Draws the state of a node without evidence from its importance row; the ratio of
    // potential to importance at the state drawn, 0.0 for a row without mass.
    double Draw();
    // The sum of the weights, which are divided by it when it is positive.
    double GetTotalWeight();

    // Loopy propagation (loopy.cpp): the start values of every message, and the scaling of
    // the messages this node reads; -26 for a message without mass unless repair makes it
    // uniform.
    void InitMessages();
    int NormalizeMessages(bool repair);
    // out = the evidence vector times, for a node without evidence, every child's message.
    void CombineLambda(std::vector<double>& out) const;

    int state = -1;
    std::vector<double> weights;
    // Each parent's state field in parent order, then this node's own.
    std::vector<const int*> statePointers;
    int outcomes;
    int evidence = -1;
    bool learn = false;
    const KVR_Dmatrix* potential = nullptr;
    const double* cells = nullptr;   // the potential's cells
    std::vector<double> importance;  // shaped like the potential
    std::vector<double> learning;
    std::vector<int> parentOutcomes;
    std::vector<int> childIndexes;
    std::vector<int> parentIndexes;
    // strides[j] = outcomes of parent j x strides[j + 1], strides[parents] = 1: strides[0] is
    // the number of parent configurations.
    std::vector<int> strides;
    // This node's position among each parent's children and among each child's parents.
    std::vector<int> positionAtParent;
    std::vector<int> positionAtChild;

    // Messages (loopy.cpp): vectors over the outcomes, tables of one row per child (of
    // outcome count entries) or per parent (of the largest parent outcome count).
    std::vector<double> evidenceLambda, lambda, finalLambda, pi, belief, previousBelief;
    std::vector<double> lambdaMessages, nextLambdaMessages;
    std::vector<double> piMessages, nextPiMessages;
    int piRow = 0;
    // Per parent configuration: the product of the parents' messages, and the potential's
    // row weighted by lambda.
    std::vector<double> product, weightedRows;
    // One message to a parent under construction.
    std::vector<double> messageScratch;
};

class SampleNet {
  public:
    // Sorts the view's records parents first and makes one node per record.
    explicit SampleNet(RelevanceView* view);
    virtual ~SampleNet();
    SampleNet(const SampleNet&) = delete;
    SampleNet& operator=(const SampleNet&) = delete;

    // The tables and messages of every node; -568 for a record whose table or parents do
    // not match the component.
    int Initialize();

    int GetNumberOfNodes() const { return count_; }
    SampleNode& GetNode(int i) { return *nodes_[static_cast<size_t>(i)]; }

    void ResetWeights();
    void ClearLearningTables();
    // Sets the learn flag on i and its ancestors, stopping at nodes already flagged.
    void MarkAncestors(int i);
    // One sample over every node in order; its weight, 0.0 as soon as it is certain.
    double DrawSample();

    void AccumulateLearningSample(double weight);
    void InitHeuristicImportance(int i, bool uniform);
    void UpdateImportanceTables(int i);
    // Code 7.
    int RunLearningImportanceSampling();

    // Code 8 (epis.cpp).
    int RunPropagatedImportanceSampling();
    void ApplyImportanceCutoff(int i, bool uniform);
    // Code 9 (loopy.cpp).
    int RunLoopyPropagation();
    // One iteration of message passing over every node; with stopOnEmptyBelief a node whose
    // belief has no mass ends it with -26, otherwise that belief becomes uniform.
    int PropagateMessages(bool stopOnEmptyBelief);

    // Every node's normalised weights into its value, in order; -5 at the first node that
    // collected none, which stays invalid with the nodes after it.
    int WriteResults();

  protected:
    virtual void AllocateNodeArray(int n);
    virtual std::unique_ptr<SampleNode> CreateNode(int index, int outcomes);

  private:
    // The message tables of loopy propagation (loopy.cpp).
    void SizeMessages(SampleNode& node);
    // At the end of an iteration the messages sent become the ones read.
    void EndIteration();
    void SendLambdaMessages(SampleNode& node);
    void SendPiMessages(SampleNode& node);
    void CutoffRow(double* row, int n, double epsilon, bool uniform);
    // The estimation of codes 7 and 8: numsamples samples, each of positive weight added to
    // every node without evidence at its state.
    void EstimateWeights();

    std::vector<std::unique_ptr<SampleNode>> nodes_;
    RelevanceView* view_;
    int count_ = 0;
    double learningRate_ = 0.4;
};

// Runs run on a SampleNet of every component in order; the first negative status stops it
// with -5 logged as "No useful samples have been generated for some of nodes." and the later
// components not run.
int RunSampleNetPerComponent(KVR_network& network, int (SampleNet::*run)());

int RunSampling7(KVR_network& network);
