/*
 * Computes a binary gate's P(True) from a baseline and two weight lists that run parallel to the
 * parents, one for each parent state. The parent-entry overrides change both lists together, since
 * the length of the positive one gives the table its parent count. Each setter stores its numbers
 * first and then calls Recompute, which a refused input never reaches.
 */
#include "definitions/gates/cast.h"

#include <algorithm>

#include "core/base/status_codes.h"
#include "definitions/support/per_parent_lists.h"

KVR_cast::KVR_cast(int handle, KVR_network* net) : KVR_gateDefinition(handle, net) {
    RebuildFromParents();
}

KVR_cast::KVR_cast(const KVR_cast& other) : KVR_gateDefinition(other) {
    ConvertFrom(const_cast<KVR_cast*>(&other));
}

KVR_idArray* KVR_cast::GetOutcomesNames() {
    static KVR_idArray names;
    return TrueFalse(names);
}

int KVR_cast::RebuildFromParents() {
    ClearParentLists();
    for (int i = NumberOfNodeParents(); i > 0; --i)
        if (int status = InsertParentEntry(0)) return status;
    return RebuildTable();
}

int KVR_cast::SetPositiveWeights(const KVR_doubleArray& weights) {
    if (int status = ReplaceSameLength(positive_, weights)) return status;
    Recompute();
    return kNoError;
}

int KVR_cast::SetNegativeWeights(const KVR_doubleArray& weights) {
    if (int status = ReplaceSameLength(negative_, weights)) return status;
    Recompute();
    return kNoError;
}

int KVR_cast::SetBaseline(double b) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(b >= 0.0 && b <= 1.0)) return kOutOfRange;
    baseline_ = b;
    Recompute();
    return kNoError;
}

// Positive influences shrink X, negative ones Y; the ratio of the two moves P(True) from the
// baseline towards 1 or towards 0.
double KVR_cast::TrueProbability(const std::vector<unsigned char>& x) const {
    int count = std::min({static_cast<int>(x.size()), positive_.NumItems(), negative_.NumItems()});
    double X = 1.0;
    double Y = 1.0;
    for (int i = 0; i < count; ++i) {
        // State 0 is "True". The sign of the weight, not the list it comes from, picks the
        // product: a negative entry in positive_ shrinks Y.
        double w = x[static_cast<size_t>(i)] == 0 ? positive_[i] : negative_[i];
        if (w >= 0.0)
            X *= 1.0 - w;
        else
            Y *= 1.0 + w;
    }
    // Weights outside [-1, 1] can leave the larger of the two at 0 without the sum being 0;
    // neither case says anything about the direction, so both keep the baseline.
    double larger = X >= Y ? X : Y;
    if (X + Y == 0.0 || larger == 0.0) return baseline_;
    // Dividing by the larger product keeps r within [-1, 1] for weights in that range. With
    // baseline 0.5 and weights 0.5 and -0.2 in effect, X = 0.5 and Y = 0.8, so r = 1 - 0.625 =
    // 0.375 and P(True) = 0.5 + 0.375 * 0.5 = 0.6875. Weights of 0 leave X = Y = 1, r = 0 and the
    // baseline.
    double r = X >= Y ? Y / X - 1.0 : 1.0 - X / Y;
    return r < 0.0 ? baseline_ + r * baseline_ : baseline_ + r * (1.0 - baseline_);
}

int KVR_cast::InsertParentEntry(int pos) {
    return vorne::InsertParentEntry(pos, vorne::ParentEntry(positive_, 0.0),
                                    vorne::ParentEntry(negative_, 0.0));
}

void KVR_cast::RemoveParentEntry(int pos) {
    vorne::RemoveParentEntry(pos, positive_, negative_);
}

int KVR_cast::ReorderParentEntries(const KVR_intArray& order) {
    return vorne::ReorderParentEntries(order, positive_, negative_);
}

void KVR_cast::ClearParentLists() {
    vorne::ClearParentEntries(positive_, negative_);
}

void KVR_cast::CopyNumbersTo(KVR_gateDefinition& target) const {
    auto& other = static_cast<KVR_cast&>(target);
    other.positive_ = positive_;
    other.negative_ = negative_;
    other.baseline_ = baseline_;
}
