#include "inference/hybrid/state_proposal_element.h"

#include <utility>

#include "core/base/random_deviates.h"
#include "core/base/status_codes.h"

namespace vorne {

StateProposalElement::StateProposalElement(std::vector<double> probabilities)
    : probabilities_(std::move(probabilities)) {}

std::unique_ptr<KVR_Helement> StateProposalElement::Clone() const {
    return std::unique_ptr<KVR_Helement>(new StateProposalElement(*this));
}

int StateProposalElement::SetVariable(const std::string&, double) {
    return kNoError;
}

double StateProposalElement::Probability(int s) {
    if (s < 0 || s >= static_cast<int>(probabilities_.size())) return 0.0;
    return probabilities_[static_cast<size_t>(s)];
}

int StateProposalElement::SampleState() {
    double u = g_sampleNodeRandom.Uniform();
    // Off both ends, so that the running sum reaching u lands on a state with mass.
    if (u == 0.0) u = 1e-7;
    if (u == 1.0) u = 1.0 - 1e-7;
    double sum = 0.0;
    int last = kOutOfRange;
    for (size_t s = 0; s < probabilities_.size(); ++s) {
        if (!(probabilities_[s] > 0.0)) continue;
        sum += probabilities_[s];
        last = static_cast<int>(s);
        if (sum >= u) return last;
    }
    // Rounding left the sum below u: the last state with mass.
    return last;
}

}  // namespace vorne
