// KVR_nodeValue: the base of every node value: what inference computed for a node (beliefs,
// expected utilities, a decision, a continuous value) and the evidence set on it. The node
// makes its value by definition type (KVR_typeFactory); inference writes results into it.
// Evidence set or cleared by a user tells the network (relevance); propagated evidence, which
// inference itself fixes, tells it nothing. The table-holding classes derive from
// KVR_tableValue.
#pragma once

#include <atomic>

#include <vector>

#include "core/base/int_array.h"
#include "core/node/node_part.h"

class KVR_Dmatrix;
class KVR_network;

class KVR_nodeValue : public KVR_nodePart {
  public:
    // Value flags.
    static constexpr int kEvidence = 1;
    static constexpr int kValid = 2;
    static constexpr int kPropagatedEvidence = 4;
    static constexpr int kClearedWithEvidence = 8;
    static constexpr int kVirtualEvidence = 16;

    KVR_nodeValue(int handle, KVR_network* net);
    KVR_nodeValue(const KVR_nodeValue& other);
    KVR_nodeValue& operator=(const KVR_nodeValue&) = delete;

    // Slot order as documented for the value classes.
    int CleanUp(int deep) override;
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    ~KVR_nodeValue() override;
    virtual int Assign(const KVR_nodeValue* src);
    // Takes over handle, network, value flags and indexing parents of a ready source.
    virtual int CopyFrom(const KVR_nodeValue* src);
    virtual int ReCreate();
    virtual int GetType() const = 0;
    // The number of cells of the table GetMatrix gives; -51 for a value without one.
    virtual int GetSize();
    // Records a node whose outcomes index this value's table. A parent of a table type with
    // outcomes gets a dimension just before the value's own (last) one, the cells repeated
    // along it; other parents are recorded without one.
    virtual int AddIndexingParent(int handle);
    virtual int GetValue(double* out);
    virtual int GetEvidence();
    virtual int SetEvidence(int outcome);
    virtual int SetContinuousEvidence(double x);
    virtual int ClearEvidence();
    virtual int ClearPropagatedEvidence();
    virtual int SetContinuousPropagatedEvidence(double x);
    virtual int SetPropagatedEvidence(int outcome);
    virtual int GetVirtualEvidence(std::vector<double>& out);
    virtual int SetVirtualEvidence(const std::vector<double>& likelihoods);
    virtual int GetMatrix(KVR_Dmatrix** out);
    virtual int SetMatrix(const KVR_Dmatrix& m);

    KVR_Dmatrix* GetValueMatrixPointer();
    int GetValueFlags() const { return valueFlags_; }
    void SetValueFlags(int flags) { StoreFlags(flags); }
    const KVR_intArray& GetIndexingParents() const { return indexingParents_; }

    // Counts every change of any value's evidence bits (1 and 4), process-wide. A network
    // that found no observed node keeps that answer until the count moves, so the relevance
    // walks of an unobserved network skip their passes over all nodes. Networks on other
    // threads move it too, which only costs a network a pass it could have skipped; its own
    // edits are ordered by its thread, so relaxed increments suffice.
    static unsigned long long EvidenceEpoch() {
        return evidenceEpoch_.load(std::memory_order_relaxed);
    }

  private:
    void StoreFlags(int flags) {
        if ((flags ^ valueFlags_) & (kEvidence | kPropagatedEvidence))
            evidenceEpoch_.fetch_add(1, std::memory_order_relaxed);
        valueFlags_ = flags;
    }

    static inline std::atomic<unsigned long long> evidenceEpoch_{0};
    int valueFlags_ = 0;
    KVR_intArray indexingParents_;
};
