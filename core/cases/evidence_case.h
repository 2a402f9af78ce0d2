// KVR_evidenceCase and KVR_caseList: the saved evidence scenarios of a network (named cases of
// observations and targets) and their list. Cases store node handles and outcome indices, so
// the network tells the list of every change that would make them stale, and each case keeps
// its records naming existing nodes and existing outcomes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KVR_intArray;
class KVR_network;

// One observation of a case: an outcome of a discrete node, a value of a continuous node, or
// the outcomes per time slice of a plate node (kept in slices, with outcome -1).
struct CaseEvidenceItem {
    int node = -1;
    int outcome = -1;
    double value = 0.0;
    std::vector<std::pair<int, int>> slices;  // (slice, outcome)
};

class KVR_evidenceCase {
  public:
    using SlicePairs = std::vector<std::pair<int, int>>;

    explicit KVR_evidenceCase(KVR_network* net);
    // Every member of other, for the given network.
    KVR_evidenceCase(KVR_network* net, const KVR_evidenceCase& other);

    // -30 for an empty name, -32 when another case of the network has it (exact comparison).
    int SetName(const char* name);
    void SetDescription(const char* text) { description_ = text ? text : ""; }
    void SetCategory(const char* text) { category_ = text ? text : ""; }
    void SetCreated(int64_t t) { created_ = t; }
    void SetModified(int64_t t) { modified_ = t; }
    const char* GetName() const { return name_.c_str(); }
    const char* GetDescription() const { return description_.c_str(); }
    const char* GetCategory() const { return category_.c_str(); }
    int64_t GetCreated() const { return created_; }
    int64_t GetModified() const { return modified_; }
    KVR_network* GetNetwork() const { return network_; }

    // -2 for a handle that names no node; a node already a target is not added again (0).
    int AddTarget(int node);
    int GetNumberOfTargets() const { return static_cast<int>(targets_.size()); }
    // The i-th target, -2 for an index outside the list.
    int GetTarget(int i) const;

    int GetNumberOfEvidence() const { return static_cast<int>(evidence_.size()); }
    // The index of the node's record, -4 when it has none.
    int FindEvidence(int node) const;
    // Each answers -2 for a handle that names no node or an outcome outside the node's, -32
    // when the node already has a record (or the slice already has an outcome), -4 for a
    // negative slice; a refusal adds nothing.
    int AddEvidenceNode(int node);
    int AddEvidence(int node, int outcome);
    int AddContinuousEvidence(int node, double value);
    int AddTemporalEvidence(int node, int outcome, int slice);
    // On record i: -2 for a bad index or outcome; the pairs' slices must be non-negative
    // (-4) and distinct (-32).
    int SetOutcome(int i, int outcome);
    int SetTemporalEvidence(int i, const SlicePairs& pairs);
    // 1 when 0 <= outcome < the node's outcome count.
    int IsValidOutcome(int node, int outcome) const;

    // Record i; -2 for an index outside the records.
    int GetEvidenceNode(int i) const;
    int GetEvidence(int i, int& node, int& outcome) const;
    int GetContinuousEvidence(int i, int& node, double& value) const;
    int GetTemporalEvidence(int i, int& node, SlicePairs& pairs) const;

    // Change handling, passed on by the case list.
    void OnDefinitionTypeChanged(int node, int oldType);
    void OnDynamicTypeChanged(int node, int oldType);
    void OnNodeDeleted(int node);
    void OnOutcomeInserted(int node, int pos);
    void OnOutcomeRemoved(int node, int pos);
    void OnOutcomesReordered(int node, const KVR_intArray& order);

  private:
    bool IsNode(int node) const;
    bool IsPlate(int node) const;
    bool IsRecord(int i) const { return i >= 0 && i < GetNumberOfEvidence(); }
    // Checks pairs for node: -4 for a negative slice, -2 for an invalid outcome, -32 for a
    // repeated slice.
    int CheckPairs(int node, const SlicePairs& pairs) const;
    void RemoveRecord(int node);

    KVR_network* network_;
    std::string name_;
    std::string description_;
    std::string category_;
    int64_t created_ = 0;
    int64_t modified_ = 0;
    std::vector<int> targets_;
    std::vector<CaseEvidenceItem> evidence_;
};

class KVR_caseList {
  public:
    explicit KVR_caseList(KVR_network* net);
    // A copy of every case of other, made for net; enabled as other's.
    KVR_caseList(KVR_network* net, const KVR_caseList& other);

    // Null (and nothing kept) when the name is refused.
    KVR_evidenceCase* AddCase(const char* name);
    KVR_evidenceCase* GetCase(int i) const;
    int GetNumberOfCases() const { return static_cast<int>(cases_.size()); }
    void Clear() { cases_.clear(); }

    // While disabled the change notifications below reach no case.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

    void OnDefinitionTypeChanged(int node, int oldType);
    // Passed on only when the old or the node's current temporal type is plate.
    void OnDynamicTypeChanged(int node, int oldType);
    void OnNodeDeleted(int node);
    void OnOutcomeInserted(int node, int pos);
    void OnOutcomeRemoved(int node, int pos);
    void OnOutcomesReordered(int node, const KVR_intArray& order);

  private:
    template <class Action>
    void ForEachCase(Action action) {
        if (!enabled_) return;
        for (auto& c : cases_) action(*c);
    }

    KVR_network* network_;
    std::vector<std::unique_ptr<KVR_evidenceCase>> cases_;
    bool enabled_ = true;
};
