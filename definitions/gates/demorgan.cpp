#include "definitions/gates/demorgan.h"

#include <algorithm>

#include "core/base/status_codes.h"
#include "definitions/support/per_parent_lists.h"

// A gate made for a node that already has parents (a type change) gives each of them an
// entry without effect, as if they had been added one by one, so that its table matches them.
KVR_demorgan::KVR_demorgan(int handle, KVR_network* net) : KVR_gateDefinition(handle, net) {
    for (int i = NumberOfNodeParents(); i > 0; --i) InsertParentEntry(0);
    RebuildTable();
}

KVR_demorgan::KVR_demorgan(const KVR_demorgan& other) : KVR_gateDefinition(other) {
    ConvertFrom(const_cast<KVR_demorgan*>(&other));
}

KVR_idArray* KVR_demorgan::GetOutcomesNames() {
    static KVR_idArray names;
    return TrueFalse(names);
}

int KVR_demorgan::RebuildFromParents() {
    int parents = NumberOfNodeParents();
    // Checked before anything changes, so a refused rebuild leaves weights and table matching.
    for (int i = 0; i < parents; ++i)
        if (i >= kinds_.NumItems() || kinds_[i] < kInhibitor || kinds_[i] > kBarrier)
            return kOutOfRange;
    KVR_doubleArray weights;
    for (int i = 0; i < parents; ++i)
        if (int status = weights.Add(1.0)) return status;
    weights_.Swap(weights);
    return RebuildTable();
}

int KVR_demorgan::SetParentWeights(const KVR_doubleArray& weights) {
    if (int status = ReplaceSameLength(weights_, weights)) return status;
    Recompute();
    return kNoError;
}

int KVR_demorgan::SetParentTypes(const KVR_intArray& kinds) {
    if (int status = ReplaceSameLength(kinds_, kinds)) return status;
    Recompute();
    return kNoError;
}

int KVR_demorgan::SetPriorBelief(double p) {
    if (!(p >= 0.0 && p <= 1.0)) return kOutOfRange;
    prior_ = p;
    Recompute();
    return kNoError;
}

// Causes and barriers raise P(True) first; inhibitors and requirements then lower it.
double KVR_demorgan::TrueProbability(const std::vector<unsigned char>& x) const {
    int count = std::min({static_cast<int>(x.size()), kinds_.NumItems(), weights_.NumItems()});
    double p = prior_;
    for (int i = 0; i < count; ++i) {
        int kind = kinds_[i];
        unsigned char xi = x[static_cast<size_t>(i)];
        if ((kind == kCause && xi == 0) || (kind == kBarrier && xi == 1))
            p = p + (1.0 - p) * weights_[i];
    }
    for (int i = 0; i < count; ++i) {
        int kind = kinds_[i];
        unsigned char xi = x[static_cast<size_t>(i)];
        if ((kind == kInhibitor && xi == 0) || (kind == kRequirement && xi == 1))
            p = p * (1.0 - weights_[i]);
    }
    return p;
}

int KVR_demorgan::InsertParentEntry(int pos) {
    return vorne::InsertParentEntry(pos, vorne::ParentEntry(kinds_, kCause),
                                    vorne::ParentEntry(weights_, 0.0));
}

void KVR_demorgan::RemoveParentEntry(int pos) {
    vorne::RemoveParentEntry(pos, kinds_, weights_);
}

int KVR_demorgan::ReorderParentEntries(const KVR_intArray& order) {
    return vorne::ReorderParentEntries(order, kinds_, weights_);
}

void KVR_demorgan::ClearParentLists() {
    vorne::ClearParentEntries(kinds_, weights_);
}

void KVR_demorgan::CopyNumbersTo(KVR_gateDefinition& target) const {
    auto& other = static_cast<KVR_demorgan&>(target);
    other.kinds_ = kinds_;
    other.weights_ = weights_;
    other.prior_ = prior_;
}
