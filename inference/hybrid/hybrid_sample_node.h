// The hybrid sampler's worker for one network node: its current sampled state or value, its
// neighbours (discrete ones first, then continuous ones, each kind in the network's order),
// the coordinate pointers that select its hybrid-definition element for the current states
// of its discrete parents, the statistics gathered over the weighted samples, the messages of
// message passing, and the flags the sampler sets at construction. KVR_discreteSampleNode
// serves nodes whose definition type has the discrete bit (16), KVR_continuousSampleNode
// those with the hybrid bit (0x1000). The sampler owns every sample node and fills its lists,
// counts and coordinate pointers after all of them exist.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/double_array.h"
#include "core/values/gaussian_mixture.h"
#include "definitions/hybrid/helement_table.h"
#include "inference/hybrid/hybrid_message.h"

class KVR_Dmatrix;
class KVR_Helement;
class KVR_hybridSampler;
class KVR_node;
class NetworkView;

using KVR_messagePtr = std::unique_ptr<KVR_hybridMessage>;

class KVR_hybridSampleNode {
  public:
    // Node flags, set while the sampler is built and never changed by a run.
    static constexpr int kFixed = 1;             // state or value known: not drawn, no statistics
    static constexpr int kEvidenceAncestor = 2;  // not fixed, an ancestor of a fixed node
    static constexpr int kSolved = 4;            // value computed from a fixed equation child
    static constexpr int kChildrenFixed = 8;     // has children, all of them fixed
    static constexpr int kParentsFixed = 16;     // has parents, all of them fixed
    static constexpr int kHasSolvedParent = 32;  // a fixed equation node with a solved parent
    static constexpr int kNoSolvedParent = -2;
    static constexpr int kHistogramBins = 50;

    KVR_hybridSampleNode(KVR_hybridSampler* owner, int handle);
    KVR_hybridSampleNode(const KVR_hybridSampleNode&) = delete;
    KVR_hybridSampleNode& operator=(const KVR_hybridSampleNode&) = delete;
    virtual ~KVR_hybridSampleNode();

    // The slot order is part of the engine's design. An operation the kind does not support
    // answers kNotSupportedBySampleNode (-54, as a double -54.0).
    virtual bool IsContinuous() const = 0;
    // Hellinger-like distance of the statistics to another node of the same kind and size.
    virtual double Distance(const KVR_hybridSampleNode& other) const;
    virtual int GetState(int* out) const;
    virtual int GetValue(double* out) const;
    virtual int* StatePtr();
    virtual void SetState(const int& state);
    virtual void SetValue(const double& value);
    virtual int GetEvidenceState(int* out) const;
    virtual int GetEvidenceValue(double* out) const;
    virtual void CreateMessages();
    // The probability (density) of the current state (value) given the parents' current ones.
    virtual double ConditionalProbability() = 0;
    virtual void ResetStatistics();
    virtual void ClearSamples();
    virtual void AddSample(double weight);
    virtual void NormalizeStatistics();
    // Draws the node from its conditional distribution; always 1.0.
    virtual double DrawFromConditional() = 0;
    // Draws the node (from an importance table, the product with its own message, or its
    // conditional) and answers the conditional over the proposal at the draw; 0.0 for a draw
    // that could not be made.
    virtual double DrawWeighted() = 0;
    virtual void WriteMessageEstimate(KVR_node* node);
    virtual void WritePosterior(KVR_node* node);
    virtual void BuildImportanceTable();
    virtual void ComputeLocalDistribution();
    virtual void MessageProduct();
    virtual double DrawValueFromMessageProduct(KVR_Helement* element, KVR_hybridMessage* message,
                                               double* out);
    virtual double DrawStateFromMessageProduct(KVR_Helement* element, KVR_hybridMessage* message,
                                               int* out);

    // Binds the current values of the continuous parents to the element's variables; 0.
    int SetParentValues(KVR_Helement* element) const;
    // The element of the node's hybrid definition for the current states of its discrete
    // parents, or null (no hybrid definition, or a configuration outside its table).
    KVR_Helement* CurrentElement() const;
    // The importance table's element for the same configuration, or null.
    KVR_Helement* ImportanceElement() const;

    // ---- message passing (defined in message_passing.cpp) ----
    // Sizes the four message vectors to the child and parent counts and empties every slot.
    void ResetMessageSlots();
    // Frees every message and the importance table and empties the mark vectors.
    void DeleteMessages();
    void MarkNeighbours(int from, bool fromParent);
    void CommitMarks();
    void NormalizeChangedMessages();
    void SwapUpdatedMessages();

    // ---- the sampler's set-up ----
    // The sampler fills the neighbour lists once every sample node exists; then the
    // coordinate pointers (one per discrete parent at that parent's state, then one at
    // lastCoordinate).
    void SetNeighbours(std::vector<int> parents, std::vector<int> parentOutcomes,
                       int numDiscreteParents, std::vector<int> children,
                       std::vector<int> childOutcomes, int numDiscreteChildren);
    void SetCoordinates(std::vector<const int*> coordinates);

    // ---- what the sampler and message passing read ----
    KVR_hybridSampler* GetOwner() const { return owner_; }
    NetworkView* GetView() const;
    int GetHandle() const { return handle_; }
    const std::string& GetId() const { return id_; }
    int GetFlags() const { return flags_; }
    bool HasFlag(int bit) const { return (flags_ & bit) != 0; }
    bool IsFixed() const { return HasFlag(kFixed); }
    void SetFlag(int bit) { flags_ |= bit; }
    int GetSolvedParent() const { return solvedParent_; }
    void SetSolvedParent(int h) { solvedParent_ = h; }
    double GetMean() const { return mean_; }
    double GetVariance() const { return variance_; }
    int GetNumberOfParents() const { return static_cast<int>(parents_.size()); }
    int GetNumberOfDiscreteParents() const { return numDiscreteParents_; }
    const std::vector<int>& GetParents() const { return parents_; }
    const std::vector<int>& GetParentOutcomes() const { return parentOutcomes_; }
    int GetNumberOfChildren() const { return static_cast<int>(children_.size()); }
    int GetNumberOfDiscreteChildren() const { return numDiscreteChildren_; }
    const std::vector<int>& GetChildren() const { return children_; }
    const std::vector<int>& GetChildOutcomes() const { return childOutcomes_; }
    // The position of a handle among the parents (children), or -1.
    int ParentPosition(int h) const;
    int ChildPosition(int h) const;
    const int* const* GetCoordinates() const { return coordinates_.data(); }
    // The address the last coordinate pointer takes.
    const int* LastCoordinate() const { return &lastCoordinate_; }

    // ---- message passing state: read and written by the sampler's message passing ----
    // Messages from the children about this node (current, and being accumulated).
    std::vector<KVR_messagePtr> childMessages;
    std::vector<KVR_messagePtr> childWorkMessages;
    // Messages from the parents about the parents' variables.
    std::vector<KVR_messagePtr> parentMessages;
    std::vector<KVR_messagePtr> parentWorkMessages;
    // The product of the child messages, current and being built.
    KVR_messagePtr ownMessage;
    KVR_messagePtr ownWorkMessage;
    KVR_messagePtr estimateMessage;
    // Built at the end of message passing; DrawWeighted then draws from it.
    std::unique_ptr<HelementTable> importanceTable;
    // Scheduling marks, one per parent or child: this iteration's and the next's.
    std::vector<bool> pendingParentMarks;
    std::vector<bool> parentMarks;
    std::vector<bool> pendingChildMarks;
    std::vector<bool> childMarks;

  protected:
    // mean and variance hold the weighted sums until normalised.
    double mean_ = 0.0;
    double variance_ = 0.0;

  private:
    // Always 0: the last coordinate pointer points at it.
    int lastCoordinate_ = 0;
    KVR_hybridSampler* owner_;
    int handle_;
    std::string id_;
    int solvedParent_ = kNoSolvedParent;
    std::vector<const int*> coordinates_;
    std::vector<int> parents_;
    std::vector<int> parentOutcomes_;
    int numDiscreteParents_ = 0;
    std::vector<int> children_;
    std::vector<int> childOutcomes_;
    int numDiscreteChildren_ = 0;
    int flags_ = 0;
};

class KVR_discreteSampleNode : public KVR_hybridSampleNode {
  public:
    KVR_discreteSampleNode(KVR_hybridSampler* owner, int handle);

    bool IsContinuous() const override { return false; }
    double Distance(const KVR_hybridSampleNode& other) const override;
    int GetState(int* out) const override;
    int* StatePtr() override { return &state_; }
    void SetState(const int& state) override { state_ = state; }
    int GetEvidenceState(int* out) const override;
    void CreateMessages() override;
    double ConditionalProbability() override;
    void ResetStatistics() override;
    // Nothing at a state outside the outcomes (no state drawn yet).
    void AddSample(double weight) override;
    // A total weight of 0 leaves the statistics as they are.
    void NormalizeStatistics() override;
    double DrawFromConditional() override;
    double DrawWeighted() override;
    void WriteMessageEstimate(KVR_node* node) override;
    void WritePosterior(KVR_node* node) override;
    void BuildImportanceTable() override;
    void ComputeLocalDistribution() override;
    void MessageProduct() override;
    double DrawStateFromMessageProduct(KVR_Helement* element, KVR_hybridMessage* message,
                                       int* out) override;

    // ---- the conditional, for every discrete definition ----
    // A node with a hybrid definition answers through the element it is given (after
    // SetParentValues); a node with a probability table (CPT and its relatives) through the
    // column its parents' current states select, whatever element is passed (null then).
    // The probability of state s; 0.0 outside the states, for no element and for no column.
    double StateProbability(KVR_Helement* element, int s) const;
    // A state drawn from that distribution with g_sampleNodeRandom; -1 when no state has any
    // probability (the state is then left as it was by the callers).
    int SampleStateFrom(KVR_Helement* element) const;
    // Once the neighbours are set: true when the node can give its conditional (it has a
    // hybrid definition, or a table over its discrete parents' outcomes and its own). The
    // answer is kept for every later draw, which reads a table column only when it fits.
    bool SettleConditional();

    int GetNumberOfOutcomes() const { return numOutcomes_; }
    int GetStateValue() const { return state_; }
    int GetEvidenceStateValue() const { return evidenceState_; }
    const KVR_doubleArray& GetWeights() const { return weights_; }
    bool IsValidState(int s) const { return s >= 0 && s < numOutcomes_; }

  private:
    // The column of a table-defined node for the current parent states, or null.
    const double* CurrentColumn() const;
    bool TableFitsParents() const;

    int numOutcomes_ = 0;
    int state_ = -1;
    int evidenceState_ = -1;
    KVR_doubleArray weights_;
    // The probability table of a node without a hybrid definition (not owned), or null.
    const KVR_Dmatrix* table_ = nullptr;
    // Set by SettleConditional: the table has one dimension per discrete parent and one of
    // the node's outcomes, each of the right size.
    bool tableFits_ = false;
    // The product of the conditional and a message, rebuilt by every draw from it.
    std::vector<double> product_;
};

class KVR_continuousSampleNode : public KVR_hybridSampleNode {
  public:
    KVR_continuousSampleNode(KVR_hybridSampler* owner, int handle);

    bool IsContinuous() const override { return true; }
    double Distance(const KVR_hybridSampleNode& other) const override;
    int GetValue(double* out) const override;
    void SetValue(const double& value) override { value_ = value; }
    int GetEvidenceValue(double* out) const override;
    void CreateMessages() override;
    double ConditionalProbability() override;
    void ResetStatistics() override;
    void ClearSamples() override;
    void AddSample(double weight) override;
    // A total weight of 0 leaves the statistics as they are.
    void NormalizeStatistics() override;
    double DrawFromConditional() override;
    double DrawWeighted() override;
    void WriteMessageEstimate(KVR_node* node) override;
    void WritePosterior(KVR_node* node) override;
    void BuildImportanceTable() override;
    void ComputeLocalDistribution() override;
    void MessageProduct() override;
    double DrawValueFromMessageProduct(KVR_Helement* element, KVR_hybridMessage* message,
                                       double* out) override;

    // The histogram bin of x: computed and clamped in floating point, so that values far
    // outside the range, NaN and an empty range all land in 0 .. kHistogramBins - 1.
    int BinOf(double x) const;
    bool IsInside(double x) const { return x >= lowerBound_ && x <= upperBound_; }

    // The variable a message over this node reads and writes, and its range.
    double* ValuePtr() { return &value_; }
    const double* LowerBoundPtr() const { return &lowerBound_; }
    const double* UpperBoundPtr() const { return &upperBound_; }
    double GetCurrentValue() const { return value_; }
    double GetEvidenceValueField() const { return evidenceValue_; }
    void SetEvidenceValueField(double x) { evidenceValue_ = x; }
    double GetLowerBound() const { return lowerBound_; }
    double GetUpperBound() const { return upperBound_; }
    int GetNumberOfSamples() const { return numSamples_; }
    const WeightedValueVector& GetSamples() const { return samples_; }
    const KVR_doubleArray& GetHistogram() const { return histogram_; }

    // Work list of MessageProduct (not owned).
    std::vector<const KVR_gaussianMixture*> mixtureList;

  private:
    int numSamples_ = 0;
    WeightedValueVector samples_;
    double evidenceValue_ = -1.0;
    double value_ = -1.0;
    double lowerBound_ = 0.0;
    double upperBound_ = 0.0;
    KVR_doubleArray histogram_;
    // The product of the conditional and a message, rebuilt by every draw from it; kept so
    // that the draws reuse its components instead of allocating them.
    KVR_gaussianMixture product_;
};
