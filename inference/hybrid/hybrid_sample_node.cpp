/*
 * Draws network nodes one at a time and weighs each draw, so that weighted samples estimate every
 * node's posterior. A draw first selects the element or table column for the current discrete
 * parent states, then binds the continuous parents' values, and only then draws, so parents must
 * hold their new states and values before a child is drawn. DrawWeighted answers the conditional
 * over the proposal at the draw. Weights then go through AddSample into running sums,
 * NormalizeStatistics turns these into a distribution and moments, and the Write methods copy
 * results into the network node's value.
 */
#include "inference/hybrid/hybrid_sample_node.h"

#include <cmath>

#include "core/base/limits.h"
#include "core/base/random_deviates.h"
#include "core/base/status_codes.h"
#include "core/node/ci_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "core/values/val_continuous.h"
#include "definitions/hybrid/helement.h"
#include "inference/hybrid/gaussian_mixture_numerics.h"
#include "inference/hybrid/hybrid_draws.h"
#include "inference/hybrid/hybrid_sampler.h"
#include "inference/relevance/network_view.h"
#include "inference/value_table.h"

namespace {

// Message-product components lighter than this are dropped.
constexpr double kNegligibleComponent = 1e-6;
// Below this the product's normalising density is too small to divide by.
constexpr double kDensityFloor = 1e-8;

// Adds the valid flag and keeps the flags already set, such as kEvidence. The writers below call
// it last, once the contents are in place, and leave the value unmarked when they had nothing to
// write into.
void MarkValid(KVR_nodeValue* value) {
    value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
}

// sqrt of the sum of (sqrt a[i] - sqrt b[i])^2 over the entries both have.
double HellingerSum(const KVR_doubleArray& a, const KVR_doubleArray& b) {
    // Entries beyond the shorter array are ignored. For two normalised distributions the result
    // runs from 0.0 when they are equal to sqrt(2): {1, 0} against {0, 1} gives sqrt(1 + 1), about
    // 1.41.
    int n = std::min(a.NumItems(), b.NumItems());
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Clamping at 0.0 keeps a slightly negative entry from making the square root, and with it
        // the whole distance, NaN.
        double d = std::sqrt(std::max(a[i], 0.0)) - std::sqrt(std::max(b[i], 0.0));
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The table's element for the states the coordinate pointers point at; null without a table
// or outside it. The table is looked up once per draw and asked directly: every draw of every
// node comes here.
KVR_Helement* ElementAt(const HelementTable* table, const std::vector<const int*>& coordinates) {
    // One pointer per table dimension, or the table would read past the pointers.
    if (!table || table->GetDimensions().NumItems() != static_cast<int>(coordinates.size()))
        return nullptr;
    // Starts as null because the lookup's own answer is not read: an element that was not filled
    // in has to come back as null.
    KVR_Helement* element = nullptr;
    table->GetElementAt(coordinates.data(), &element);
    return element;
}

}  // namespace

// ---------------------------------------------------------------- base

KVR_hybridSampleNode::KVR_hybridSampleNode(KVR_hybridSampler* owner, int handle)
    : owner_(owner), handle_(handle), id_(owner->GetView()->GetNodeId(handle)) {}

// The derived part, with the state or value that the messages point at, is already destroyed when
// this body runs. Freeing a message must therefore not read or write through its pointer.
KVR_hybridSampleNode::~KVR_hybridSampleNode() {
    DeleteMessages();
}

NetworkView* KVR_hybridSampleNode::GetView() const {
    return owner_->GetView();
}

double KVR_hybridSampleNode::Distance(const KVR_hybridSampleNode&) const {
    return 0.0;
}
int KVR_hybridSampleNode::GetState(int*) const {
    return kNotSupportedBySampleNode;
}
int KVR_hybridSampleNode::GetValue(double*) const {
    return kNotSupportedBySampleNode;
}
// Null for a node without a discrete state. Coordinate pointers are dereferenced at each draw, so
// only a discrete node's pointer can serve as one.
int* KVR_hybridSampleNode::StatePtr() {
    return nullptr;
}
// Setting a state on a continuous node, or a value on a discrete one, ends here: nothing changes
// and nothing is reported.
void KVR_hybridSampleNode::SetState(const int&) {}
void KVR_hybridSampleNode::SetValue(const double&) {}
int KVR_hybridSampleNode::GetEvidenceState(int*) const {
    return kNotSupportedBySampleNode;
}
int KVR_hybridSampleNode::GetEvidenceValue(double*) const {
    return kNotSupportedBySampleNode;
}
void KVR_hybridSampleNode::ResetStatistics() {}
void KVR_hybridSampleNode::ClearSamples() {}
void KVR_hybridSampleNode::AddSample(double) {}
void KVR_hybridSampleNode::NormalizeStatistics() {}
void KVR_hybridSampleNode::WriteMessageEstimate(KVR_node*) {}
void KVR_hybridSampleNode::WritePosterior(KVR_node*) {}
// The negative answer fails the callers' q > 0.0 test, so an unsupported draw counts as a failed
// one and never as a density.
double KVR_hybridSampleNode::DrawValueFromMessageProduct(KVR_Helement*, KVR_hybridMessage*,
                                                         double*) {
    return kNotSupportedBySampleNode;
}
double KVR_hybridSampleNode::DrawStateFromMessageProduct(KVR_Helement*, KVR_hybridMessage*,
                                                         int*) {
    return kNotSupportedBySampleNode;
}

// The loop starts after the discrete parents, which select the element rather than enter it as
// variables. The values are stored in the element itself, so this has to run again before each use
// of it, after the parents have changed. A parent that is missing or gives no value is skipped,
// and its variable is not set here.
int KVR_hybridSampleNode::SetParentValues(KVR_Helement* element) const {
    if (!element) return kNoError;
    for (size_t i = static_cast<size_t>(numDiscreteParents_); i < parents_.size(); ++i) {
        const KVR_hybridSampleNode* parent = owner_->GetNode(parents_[i]);
        double x = 0.0;
        if (parent && parent->GetValue(&x) == kNoError) element->SetVariable(parent->GetId(), x);
    }
    return kNoError;
}

KVR_Helement* KVR_hybridSampleNode::CurrentElement() const {
    return ElementAt(GetView()->GetDefinitionData(handle_), coordinates_);
}

// Uses the same coordinate pointers as the node's definition, so an importance table needs the
// same dimensions: one per discrete parent and the final one. Null as well while no importance
// table has been built.
KVR_Helement* KVR_hybridSampleNode::ImportanceElement() const {
    return ElementAt(importanceTable.get(), coordinates_);
}

// parents and parentOutcomes run in parallel, with the discrete parents first. SetParentValues and
// the table check both rely on that order, as they split the list at numDiscreteParents.
void KVR_hybridSampleNode::SetNeighbours(std::vector<int> parents, std::vector<int> parentOutcomes,
                                         int numDiscreteParents, std::vector<int> children,
                                         std::vector<int> childOutcomes, int numDiscreteChildren) {
    parents_ = std::move(parents);
    parentOutcomes_ = std::move(parentOutcomes);
    numDiscreteParents_ = numDiscreteParents;
    children_ = std::move(children);
    childOutcomes_ = std::move(childOutcomes);
    numDiscreteChildren_ = numDiscreteChildren;
}

// Keeps addresses, not states: a parent's new state takes effect at the next lookup without
// another call here. The nodes pointed at must stay alive and in place as long as this one draws.
void KVR_hybridSampleNode::SetCoordinates(std::vector<const int*> coordinates) {
    coordinates_ = std::move(coordinates);
}

int KVR_hybridSampleNode::ParentPosition(int h) const {
    for (size_t i = 0; i < parents_.size(); ++i)
        if (parents_[i] == h) return static_cast<int>(i);
    return -1;
}

int KVR_hybridSampleNode::ChildPosition(int h) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] == h) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- discrete

KVR_discreteSampleNode::KVR_discreteSampleNode(KVR_hybridSampler* owner, int handle)
    : KVR_hybridSampleNode(owner, handle) {
    NetworkView* view = GetView();
    // Evidence counts only when it can be read and names one of these outcomes; otherwise the node
    // is treated as unobserved.
    numOutcomes_ = view->GetNumberOfOutcomes(handle);
    int e = -1;
    if (view->HasEvidence(handle) && view->GetDiscreteEvidence(handle, &e) == kNoError &&
        IsValidState(e)) {
        // ResetStatistics and DrawWeighted use evidenceState_ as soon as this flag is set, and
        // ResetStatistics indexes with it unchecked, so the flag must go together with a valid
        // state.
        SetFlag(kFixed);
    } else {
        e = -1;
    }
    state_ = evidenceState_ = e;
    weights_.SetSize(numOutcomes_);
    weights_.SetNumberOfItems(numOutcomes_);
    for (int s = 0; s < numOutcomes_; ++s) weights_[s] = 0.0;

    // A hybrid definition takes precedence. Only without one is a probability table looked for,
    // and table_ being set is what later sends every probability and draw to the table instead of
    // the element.
    if (!view->GetDefinitionData(handle)) {
        KVR_node* node = view->GetNode(handle);
        KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
        KVR_Dmatrix* matrix = nullptr;
        if (auto* ci = dynamic_cast<KVR_ciDefinition*>(definition))
            matrix = ci->GetCpt();
        else if (definition && definition->GetDefinitionMatrix(&matrix))
            matrix = nullptr;
        // A plain pointer into the node's definition, so the matrix must stay in place while this
        // node is in use.
        table_ = matrix;
    }
}

bool KVR_discreteSampleNode::SettleConditional() {
    // The null test has to come first, as TableFitsParents reads the table without checking it.
    // For a node with a hybrid definition table_ is null and this stays false.
    tableFits_ = table_ && TableFitsParents();
    return GetView()->GetDefinitionData(GetHandle()) || tableFits_;
}

// For example, parents with 2 and 3 outcomes and a node with 4 need a table of 2 x 3 x 4. A single
// continuous parent rules the table out, since no column could be selected for its value.
bool KVR_discreteSampleNode::TableFitsParents() const {
    if (numOutcomes_ < 1) return false;
    // A table over the outcomes of discrete parents only, in parent order, then its own.
    int parents = GetNumberOfParents();
    if (parents != GetNumberOfDiscreteParents()) return false;
    if (table_->GetNumberOfDimensions() != parents + 1) return false;
    if (table_->GetSizeOfDimension(parents) != numOutcomes_) return false;
    for (int i = 0; i < parents; ++i)
        if (table_->GetSizeOfDimension(i) != GetParentOutcomes()[static_cast<size_t>(i)])
            return false;
    return true;
}

// Adds up state times stride over the parents: with strides 12 and 4, parent states 1 and 2 give
// index 12 + 8 = 20. The callers read the node's states as consecutive entries from there. The
// pointer holds for the parents' current states only.
const double* KVR_discreteSampleNode::CurrentColumn() const {
    if (!tableFits_) return nullptr;
    const KVR_intArray& strides = table_->GetStrides();
    const int* const* coordinates = GetCoordinates();
    int index = 0;
    for (int i = 0; i < GetNumberOfDiscreteParents(); ++i) {
        int s = *coordinates[i];
        // A parent that has not been drawn yet still has state -1 and ends here, so its child gets
        // no column instead of a read outside the table.
        if (s < 0 || s >= table_->GetSizeOfDimension(i)) return nullptr;
        index += s * strides[i];
    }
    return &table_->GetItems()[index];
}

double KVR_discreteSampleNode::StateProbability(KVR_Helement* element, int s) const {
    if (!IsValidState(s)) return 0.0;
    // With a table the element is not consulted, even when no column can be selected; the
    // probability is then 0.0.
    if (table_) {
        const double* column = CurrentColumn();
        return column ? column[s] : 0.0;
    }
    return element ? element->Probability(s) : 0.0;
}

int KVR_discreteSampleNode::SampleStateFrom(KVR_Helement* element) const {
    if (table_) {
        const double* column = CurrentColumn();
        if (!column) return -1;
        return vorne::DrawStateReaching(column, numOutcomes_,
                                        vorne::NudgedUniform(g_sampleNodeRandom));
    }
    int s = element ? element->SampleState() : -1;
    return IsValidState(s) ? s : -1;
}

int KVR_discreteSampleNode::GetState(int* out) const {
    *out = state_;
    return kNoError;
}

int KVR_discreteSampleNode::GetEvidenceState(int* out) const {
    *out = evidenceState_;
    return kNoError;
}

// Compares the weights as they stand, so both nodes should be normalised first or the totals enter
// the distance too. A node of the other kind gives 0.0, the same answer as equal statistics.
double KVR_discreteSampleNode::Distance(const KVR_hybridSampleNode& other) const {
    auto* same = dynamic_cast<const KVR_discreteSampleNode*>(&other);
    return same ? HellingerSum(weights_, same->weights_) : 0.0;
}

double KVR_discreteSampleNode::ConditionalProbability() {
    KVR_Helement* element = CurrentElement();
    SetParentValues(element);
    return StateProbability(element, state_);
}

// Nothing is weighed, as the draw comes from the conditional itself. When no state can be drawn
// the old state is kept and 0.0 comes back.
double KVR_discreteSampleNode::DrawFromConditional() {
    KVR_Helement* element = CurrentElement();
    SetParentValues(element);
    int s = SampleStateFrom(element);
    if (s < 0) return 0.0;
    state_ = s;
    return 1.0;
}

double KVR_discreteSampleNode::DrawWeighted() {
    KVR_Helement* element = CurrentElement();
    SetParentValues(element);
    if (importanceTable) {
        KVR_Helement* proposal = ImportanceElement();
        int s = proposal ? proposal->SampleState() : -1;
        // An absent proposal leaves s at -1, so this validity test is also what keeps the null
        // pointer from being used.
        double q = IsValidState(s) ? proposal->Probability(s) : 0.0;
        if (!(q > 0.0)) return 0.0;
        state_ = s;
        // A state with probability 0.3 under the conditional and 0.6 under the proposal gets
        // weight 0.5, which makes up for being drawn twice as often as it should be.
        return StateProbability(element, s) / q;
    }
    // The state already equals the evidence since construction. Nothing is drawn, and the weight
    // is how likely the evidence is under the parents' current states.
    if (IsFixed()) return StateProbability(element, evidenceState_);
    if (ownMessage && !ownMessage->IsUniform()) {
        int s = -1;
        double q = DrawStateFromMessageProduct(element, ownMessage.get(), &s);
        if (!IsValidState(s) || !(q > 0.0)) return 0.0;
        state_ = s;
        return StateProbability(element, s) / q;
    }
    int s = SampleStateFrom(element);
    if (s < 0) return 0.0;
    state_ = s;
    return 1.0;
}

// Answers the probability with which the state was drawn, which DrawWeighted divides by; out is
// written only on success. Without a usable message the conditional alone is the proposal.
double KVR_discreteSampleNode::DrawStateFromMessageProduct(KVR_Helement* element,
                                                           KVR_hybridMessage* message, int* out) {
    if (!message || message->IsUniform()) {
        int s = SampleStateFrom(element);
        if (s < 0) return 0.0;
        *out = s;
        return StateProbability(element, s);
    }
    if (numOutcomes_ < 1) return 0.0;
    std::vector<double>& p = product_;
    p.assign(static_cast<size_t>(numOutcomes_), 0.0);
    double sum = 0.0;
    for (int s = 0; s < numOutcomes_; ++s) {
        p[static_cast<size_t>(s)] = StateProbability(element, s) * message->Probability(s);
        sum += p[static_cast<size_t>(s)];
    }
    // Conditional {0.2, 0.8} and message {0.5, 0.25} give {0.1, 0.2}, then {1/3, 2/3}; state 1 is
    // then weighted 0.8 / (2/3) = 1.2. When the two share no possible state the sum is 0.0 and
    // every state becomes equally likely, which avoids dividing by zero.
    for (double& x : p) x = sum == 0.0 ? 1.0 / numOutcomes_ : x / sum;
    int s =
        vorne::DrawStateReaching(p.data(), numOutcomes_, vorne::NudgedUniform(g_sampleNodeRandom));
    if (s < 0) return 0.0;
    *out = s;
    return p[static_cast<size_t>(s)];
}

void KVR_discreteSampleNode::ResetStatistics() {
    mean_ = variance_ = 0.0;
    for (int s = 0; s < numOutcomes_; ++s) weights_[s] = 0.0;
    // A fixed node gathers no samples, so its whole weight is put on the evidence state here and
    // WritePosterior then reports certainty.
    if (IsFixed()) weights_[evidenceState_] = 1.0;
}

void KVR_discreteSampleNode::AddSample(double weight) {
    if (!IsValidState(state_)) return;
    // Weights need not sum to 1 while samples are gathered: all three sums grow by the raw weight
    // and are divided by the total later.
    weights_[state_] += weight;
    mean_ += weight * state_;
    variance_ += weight * state_ * state_;
}

void KVR_discreteSampleNode::NormalizeStatistics() {
    double total = 0.0;
    for (int s = 0; s < numOutcomes_; ++s) total += weights_[s];
    // Written as a negation so that a NaN total is turned away as well as 0.0.
    if (!(total > 0.0)) return;
    for (int s = 0; s < numOutcomes_; ++s) weights_[s] /= total;
    // The mean has to be divided before the next line uses it. Weights 0.5 at state 1 and 1.5 at
    // state 2 give sums 3.5 and 6.5 over a total of 2, so mean 1.75 and variance 3.25 - 3.0625 =
    // 0.1875. Run this once per gathering: a second call would subtract the squared mean again.
    mean_ /= total;
    variance_ = variance_ / total - mean_ * mean_;
}

void KVR_discreteSampleNode::WritePosterior(KVR_node* node) {
    KVR_Dmatrix* table = vorne::OneDimensionalValueTable(node, numOutcomes_);
    if (!table) return;
    // Copies the weights unchanged, so NormalizeStatistics has to run first for the table to hold
    // probabilities.
    for (int s = 0; s < numOutcomes_; ++s) (*table)[s] = weights_[s];
    MarkValid(node->GetValue());
}

void KVR_discreteSampleNode::WriteMessageEstimate(KVR_node* node) {
    if (IsFixed() || !estimateMessage) return;
    KVR_Dmatrix* table = vorne::OneDimensionalValueTable(node, numOutcomes_);
    if (!table) return;
    for (int s = 0; s < numOutcomes_; ++s) (*table)[s] = estimateMessage->Probability(s);
    MarkValid(node->GetValue());
}

// ---------------------------------------------------------------- continuous

KVR_continuousSampleNode::KVR_continuousSampleNode(KVR_hybridSampler* owner, int handle)
    : KVR_hybridSampleNode(owner, handle) {
    NetworkView* view = GetView();
    view->GetLowerBound(handle, &lowerBound_);
    view->GetUpperBound(handle, &upperBound_);
    // -1.0 stands for no value yet but may also lie inside the range, so only the fixed flag tells
    // whether the node has evidence.
    double x = -1.0;
    if (view->HasEvidence(handle) && view->GetContinuousEvidence(handle, &x) == kNoError)
        SetFlag(kFixed);
    else
        x = -1.0;
    evidenceValue_ = value_ = x;
}

int KVR_continuousSampleNode::GetValue(double* out) const {
    *out = value_;
    return kNoError;
}

int KVR_continuousSampleNode::GetEvidenceValue(double* out) const {
    *out = evidenceValue_;
    return kNoError;
}

// Compares the histograms bin by bin. Bins are relative to each node's own range, so the distance
// has meaning only between nodes with the same bounds.
double KVR_continuousSampleNode::Distance(const KVR_hybridSampleNode& other) const {
    auto* same = dynamic_cast<const KVR_continuousSampleNode*>(&other);
    return same ? HellingerSum(histogram_, same->histogram_) : 0.0;
}

double KVR_continuousSampleNode::ConditionalProbability() {
    KVR_Helement* element = CurrentElement();
    if (!element) return 0.0;
    SetParentValues(element);
    if (element->IsEquation()) {
        double y = 0.0;
        // An equation puts all its probability on one point, hence the exact comparison: the
        // answer is 1.0 only when the current value is the very number the equation gives for the
        // parents' current values.
        return element->Evaluate(&y) == kNoError && y == value_ ? 1.0 : 0.0;
    }
    return element->Density(value_);
}

double KVR_continuousSampleNode::DrawFromConditional() {
    KVR_Helement* element = CurrentElement();
    if (!element) return 0.0;
    SetParentValues(element);
    // Drawn into a local so that a failed or NaN draw leaves the current value as it was. Unlike
    // DrawWeighted, this accepts a value outside the node's bounds.
    double x = 0.0;
    int status = element->IsEquation() ? element->Evaluate(&x) : element->Sample(&x);
    if (status != kNoError || std::isnan(x)) return 0.0;
    value_ = x;
    return 1.0;
}

// Proposals are redrawn until one falls within the bounds, at most kMaxBoundedDraws times, and
// then the weight is 0.0. The draws write straight into value_, so after a failure it may hold a
// number outside the range and must not be used.
double KVR_continuousSampleNode::DrawWeighted() {
    KVR_Helement* element = CurrentElement();
    if (!element) return 0.0;
    SetParentValues(element);
    if (importanceTable) {
        auto* distribution = dynamic_cast<KVR_distributionElement*>(ImportanceElement());
        if (!distribution) return 0.0;
        const KVR_gaussianMixture& mixture = distribution->GetMixture();
        double weight = 0.0;
        // Starting outside the range makes the loop condition true, so that a value left from the
        // previous sample is not taken for a new draw.
        value_ = lowerBound_ - 1.0;
        for (int i = 0; i < vorne::kMaxBoundedDraws && !IsInside(value_); ++i) {
            value_ = mixture.Sample();
            double q = mixture.Density(value_);
            // Recomputed for each attempt, so the weight belongs to the value that is finally
            // kept. A conditional density of 0.2 where the mixture has 0.5 gives 0.4.
            weight = q > 0.0 ? element->Density(value_) / q : 0.0;
        }
        return IsInside(value_) ? weight : 0.0;
    }
    if (IsFixed()) return element->Density(evidenceValue_);
    if (element->IsEquation()) {
        // Evaluated once instead of in a loop; a result outside the bounds makes the sample
        // worthless.
        if (element->Evaluate(&value_) != kNoError) return 0.0;
        return IsInside(value_) ? 1.0 : 0.0;
    }
    if (ownMessage && !ownMessage->IsUniform()) {
        double weight = 0.0;
        value_ = lowerBound_ - 1.0;
        for (int i = 0; i < vorne::kMaxBoundedDraws && !IsInside(value_); ++i) {
            // A NaN draw is not inside the range either, so it only costs one attempt.
            double q = DrawValueFromMessageProduct(element, ownMessage.get(), &value_);
            weight = q > 0.0 ? element->Density(value_) / q : 0.0;
        }
        return IsInside(value_) ? weight : 0.0;
    }
    value_ = lowerBound_ - 1.0;
    // Here the proposal is the conditional itself, so the ratio cancels and a draw inside the
    // range weighs 1.0.
    for (int i = 0; i < vorne::kMaxBoundedDraws && !IsInside(value_); ++i)
        if (element->Sample(&value_) != kNoError) return 0.0;
    return IsInside(value_) ? 1.0 : 0.0;
}

// Multiplies each component of the message's mixture by a normal with the conditional's mean and
// variance, draws from the result and answers its density at the draw. The normal only
// approximates the conditional; DrawWeighted corrects for that by dividing the true density by
// this answer.
double KVR_continuousSampleNode::DrawValueFromMessageProduct(KVR_Helement* element,
                                                             KVR_hybridMessage* message,
                                                             double* out) {
    if (!element) return 0.0;
    auto* continuous = dynamic_cast<KVR_continuousMessage*>(message);
    double mc = 0.0, vc = 0.0;
    // No moments, or a variance that is not positive, means there is no normal to multiply by, so
    // the conditional alone is sampled. A null message or one of the other kind also ends here,
    // through the failed cast.
    if (!continuous || continuous->IsUniform() || element->GetMoments(&mc, &vc) != kNoError ||
        !(vc > 0.0)) {
        if (element->Sample(out) != kNoError) return 0.0;
        return element->Density(*out);
    }
    const KVR_gaussianMixture& own = continuous->GetMixture();
    int k = vorne::UsedCount(own);
    KVR_gaussianMixture& product = product_;
    product.low = lowerBound_;
    product.high = upperBound_;
    product.count = k;
    product.threshold = 0.001;
    product.prior = 10.0;
    // Clears what the previous draw left in product_. A component skipped below keeps this fresh
    // entry and adds nothing to the sum.
    product.components.assign(static_cast<size_t>(k), KVR_mixtureComponent{});
    double sum = 0.0;
    for (size_t j = 0; j < static_cast<size_t>(k); ++j) {
        const KVR_mixtureComponent& c = own.components[j];
        KVR_mixtureComponent& p = product.components[j];
        if (c.weight <= kNegligibleComponent || !(c.variance > 0.0)) continue;
        vorne::ComponentProduct q = vorne::MultiplyByNormal(c, mc, vc);
        p.weight = q.density > kDensityFloor ? q.scale / q.density : q.scale;
        p.mean = q.mean;
        p.variance = q.variance;
        sum += p.weight;
    }
    // Brings the kept weights to a sum of 1: 0.2 and 0.6 become 0.25 and 0.75. The test avoids a
    // division by zero when every component was skipped.
    if (sum != 0.0)
        for (KVR_mixtureComponent& p : product.components) p.weight /= sum;
    *out = product.Sample();
    return std::isnan(*out) ? 0.0 : product.Density(*out);
}

// Also gives the histogram its bins, which it lacks until the first call.
void KVR_continuousSampleNode::ResetStatistics() {
    mean_ = variance_ = 0.0;
    ClearSamples();
    histogram_.SetSize(kHistogramBins);
    histogram_.SetNumberOfItems(kHistogramBins);
    for (int i = 0; i < kHistogramBins; ++i) histogram_[i] = 0.0;
}

// Drops the raw samples only; the histogram and the running mean and variance stay.
void KVR_continuousSampleNode::ClearSamples() {
    numSamples_ = 0;
    samples_.clear();
}

int KVR_continuousSampleNode::BinOf(double x) const {
    double bin = (x - lowerBound_) * kHistogramBins / (upperBound_ - lowerBound_);
    // NaN (an empty range at its bound, or x NaN) and everything below go to the first bin.
    if (!(bin >= 0.0)) return 0;
    // With a range of 0 to 10, x = 3.7 gives 18.5 and so bin 18, while x = 10 gives 50 and is
    // moved to bin 49. The test must precede the cast, since converting a double too large for an
    // int is undefined.
    if (bin >= kHistogramBins) return kHistogramBins - 1;
    return static_cast<int>(bin);
}

void KVR_continuousSampleNode::AddSample(double weight) {
    // Without bins the histogram write below would be out of range. The reset also discards
    // samples and sums, so it has to come before anything is added.
    if (histogram_.NumItems() != kHistogramBins) ResetStatistics();
    ++numSamples_;
    samples_.push_back({value_, weight});
    histogram_[BinOf(value_)] += weight;
    mean_ += weight * value_;
    variance_ += weight * value_ * value_;
}

// The total comes from the histogram, where each sample's weight went into exactly one bin,
// clamped values included. The raw samples keep the weights they were added with.
void KVR_continuousSampleNode::NormalizeStatistics() {
    double total = 0.0;
    for (int i = 0; i < histogram_.NumItems(); ++i) total += histogram_[i];
    if (!(total > 0.0)) return;
    for (int i = 0; i < histogram_.NumItems(); ++i) histogram_[i] /= total;
    mean_ /= total;
    variance_ = variance_ / total - mean_ * mean_;
}

void KVR_continuousSampleNode::WritePosterior(KVR_node* node) {
    auto* value = node ? dynamic_cast<KVR_valcontinuous*>(node->GetValue()) : nullptr;
    if (!value) return;
    if (!IsFixed()) {
        // These samples carry their raw weights, so a reader of the value has to divide by their
        // total.
        value->GetSamples() = samples_;
        value->SetSampleCount(numSamples_);
    } else if (!(value->GetValueFlags() & KVR_nodeValue::kEvidence)) {
        value->SetContinuousPropagatedEvidence(evidenceValue_);
    }
    MarkValid(value);
}

void KVR_continuousSampleNode::WriteMessageEstimate(KVR_node* node) {
    auto* value = node ? dynamic_cast<KVR_valcontinuous*>(node->GetValue()) : nullptr;
    auto* message = dynamic_cast<KVR_continuousMessage*>(estimateMessage.get());
    if (IsFixed() || !value || !message) return;
    value->GetSamples() = message->GetSamples();
    value->SetSampleCount(message->GetSampleCount());
    value->GetMixture() = message->GetMixture();
    // Set after the mixture assignment so that the range is the message's, whatever that
    // assignment does with the bounds.
    value->GetMixture().low = message->GetMixture().low;
    value->GetMixture().high = message->GetMixture().high;
    MarkValid(value);
}
