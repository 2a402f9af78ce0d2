/*
 * Computes what one cell of a hybrid definition answers: an equation's value, or a distribution's
 * draw, density or moments, and from these the probabilities of a discrete child's states.
 * SetVariable writes values into the owned expression trees, and later calls work on whatever is
 * bound at that moment, so binding comes first. Per-state answers also need the state count the
 * table hands over; with a count of 0, no state has any probability. Copies own their trees, so
 * binding one element leaves its clones alone.
 */
#include "definitions/hybrid/helement.h"

#include <cmath>
#include <utility>

#include "core/base/status_codes.h"
#include "expressions/parser.h"

namespace {

constexpr double kNotSupportedByElementValue = -52.0;

// A distribution tree's root, taken over by its own class.
std::unique_ptr<KVR_distribution> CloneDistribution(const KVR_distribution& d) {
    // The cast holds because a distribution clones to a distribution; release passes the clone
    // straight to the new pointer, so it has one owner throughout.
    return std::unique_ptr<KVR_distribution>(static_cast<KVR_distribution*>(d.Clone().release()));
}

}  // namespace

// ---- KVR_Helement ----

int KVR_Helement::GetMoments(double*, double*) {
    return kNotSupportedByElement;
}
int KVR_Helement::Evaluate(double*) {
    return kNotSupportedByElement;
}
int KVR_Helement::GetVariableValue(const std::string&, double*) {
    return kNotSupportedByElement;
}
int KVR_Helement::Sample(double*) {
    return kNotSupportedByElement;
}
int KVR_Helement::SpareArgumentHook(double*) {
    return kNotSupportedByElement;
}
double KVR_Helement::Density(double) {
    return kNotSupportedByElementValue;
}
double KVR_Helement::SpareDensityHook(double) {
    return kNotSupportedByElementValue;
}
int KVR_Helement::SpareHook() {
    return kNotSupportedByElement;
}

int KVR_Helement::StateInserted(int) {
    ++states_;
    return kNoError;
}
int KVR_Helement::StateRemoved(int) {
    // The count stops at 0, as in SetNumberOfStates, so the loops and range checks over the states
    // never see a negative n.
    if (states_ > 0) --states_;
    return kNoError;
}
int KVR_Helement::StatesReordered(const KVR_intArray&) {
    return kNoError;
}

// ---- KVR_equationElement ----

KVR_equationElement::KVR_equationElement(const std::string& text)
    : text_(text), expression_(KVR_ParseAndSimplify(text, true)) {}

KVR_equationElement::KVR_equationElement(const KVR_equationElement& other)
    : KVR_Helement(other),
      computed_(other.computed_),
      value_(other.value_),
      text_(other.text_),
      expression_(KVR_CloneExpression(other.expression_)) {
    // ParseText stores only trees that parsed, so these pointers can be dereferenced; expression_
    // has no such guarantee and may be null.
    for (const auto& named : other.named_) named_.emplace(named.first, named.second->Clone());
}

KVR_equationElement::~KVR_equationElement() = default;

std::unique_ptr<KVR_Helement> KVR_equationElement::Clone() const {
    return std::make_unique<KVR_equationElement>(*this);
}

int KVR_equationElement::SetVariable(const std::string& name, double value) {
    // value_ keeps the last result, so GetValue answers the old number until Evaluate runs again;
    // IsComputed tells that it is stale.
    computed_ = false;
    if (expression_) KVR_AssignVariable(*expression_, name, value);
    for (auto& named : named_) KVR_AssignVariable(*named.second, name, value);
    return kNoError;
}

int KVR_equationElement::Evaluate(double* out) {
    if (!expression_) return kOutOfRange;
    value_ = KVR_SignedValue(*expression_);
    computed_ = true;
    if (out) *out = value_;
    return kNoError;
}

int KVR_equationElement::GetVariableValue(const std::string& name, double* out) {
    auto it = named_.find(name);
    if (it == named_.end()) return kOutOfRange;
    if (out) *out = KVR_SignedValue(*it->second);
    return kNoError;
}

int KVR_equationElement::FindVariableByName(const std::string& name, KVR_expression** out) const {
    auto it = named_.find(name);
    if (out) *out = it == named_.end() ? nullptr : it->second.get();
    return it == named_.end() ? kOutOfRange : kNoError;
}

int KVR_equationElement::ParseText(const std::string& name, const std::string& text) {
    // The new tree has received none of the values bound earlier, so its variables must be set
    // again before GetVariableValue reflects them.
    KVR_expressionPtr tree = KVR_ParseAndSimplify(text, true);
    if (!tree) {
        named_.erase(name);
        return kOutOfRange;
    }
    named_[name] = std::move(tree);
    return kNoError;
}

int KVR_equationElement::State() {
    double v = 0.0;
    // NaN is refused here because it would pass both range comparisons below and reach the cast.
    if (Evaluate(&v) != kNoError || std::isnan(v)) return kOutOfRange;
    double state = std::trunc(v);
    // The range is checked on the double, before the cast, since a value too large for an int has
    // no defined conversion. With three states, 2.9 gives 2, -0.4 truncates to zero and gives 0,
    // and 3.0 is refused.
    if (state < 0.0 || state >= static_cast<double>(GetNumberOfStates())) return kOutOfRange;
    return static_cast<int>(state);
}

double KVR_equationElement::Probability(int s) {
    // State answers -2 for no state, so without the test on s a caller passing -2 could get 1.0.
    return s >= 0 && s == State() ? 1.0 : 0.0;
}

int KVR_equationElement::SampleState() {
    return State();
}

// ---- KVR_distributionElement ----

KVR_distributionElement::KVR_distributionElement(const KVR_distribution& distribution)
    : distribution_(CloneDistribution(distribution)) {}

KVR_distributionElement::KVR_distributionElement(const KVR_distributionElement& other)
    : KVR_Helement(other),
      distribution_(CloneDistribution(*other.distribution_)),
      mixture_(other.mixture_) {}

KVR_distributionElement::~KVR_distributionElement() = default;

std::unique_ptr<KVR_distributionElement> KVR_distributionElement::FromText(
    const std::string& text) {
    KVR_expressionPtr tree = KVR_ParseAndSimplify(text, true);
    // The root's type is what makes the cast below valid. The constructor clones the tree, and the
    // parsed one is deleted on return.
    if (!tree || tree->GetType() != KVR_expression::kDistribution) return nullptr;
    return std::make_unique<KVR_distributionElement>(static_cast<const KVR_distribution&>(*tree));
}

std::unique_ptr<KVR_Helement> KVR_distributionElement::Clone() const {
    return std::make_unique<KVR_distributionElement>(*this);
}

int KVR_distributionElement::SetVariable(const std::string& name, double value) {
    KVR_AssignVariable(*distribution_, name, value);
    return kNoError;
}

int KVR_distributionElement::Sample(double* out) {
    // Evaluating a distribution takes a draw, so a call with a null out still makes one.
    double x = KVR_SignedValue(*distribution_);
    if (out) *out = x;
    return kNoError;
}

int KVR_distributionElement::GetMoments(double* mean, double* variance) {
    distribution_->Moments(mean, variance);
    return kNoError;
}

double KVR_distributionElement::Density(double x) {
    return distribution_->Density(x);
}

double KVR_distributionElement::StateDensitySum() {
    double sum = 0.0;
    for (int s = 0; s < GetNumberOfStates(); ++s) sum += Density(s);
    // Testing the sum is enough to catch a NaN or infinite density of any state, since either
    // spreads to the sum.
    return std::isfinite(sum) && sum > 0.0 ? sum : 0.0;
}

double KVR_distributionElement::Probability(int s) {
    if (s < 0 || s >= GetNumberOfStates()) return 0.0;
    double sum = StateDensitySum();
    // Densities 0.1, 0.2 and 0.1 sum to 0.4, so state 1 gets 0.5. The sum is computed anew on each
    // call.
    return sum > 0.0 ? Density(s) / sum : 0.0;
}

int KVR_distributionElement::SampleState() {
    const int n = GetNumberOfStates();
    // The densities are computed twice rather than kept, so that a draw allocates nothing.
    double sum = StateDensitySum();
    if (!(sum > 0.0)) return kOutOfRange;
    double u = KVR_Random01();
    double running = 0.0;
    int last = kOutOfRange;
    for (int s = 0; s < n; ++s) {
        double p = Density(s) / sum;
        // A state without a share must not be chosen: with u at 0.0 and running still 0.0, the
        // test below would return it.
        if (!(p > 0.0)) continue;
        last = s;
        running += p;
        // Shares 0.25, 0.5 and 0.25 with u at 0.6 run to 0.25, then 0.75, and return state 1.
        if (u <= running) return s;
    }
    // The running sum can round to just below a draw of 1.0: the last state with a share.
    return last;
}
