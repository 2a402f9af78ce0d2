/*
 * Keeps one row of state probabilities, looks entries up by index and draws a state from the row;
 * a bad index or a failed draw comes back as a plain return value.
 */
#include "inference/hybrid/state_proposal_element.h"

#include <utility>

#include "core/base/random_deviates.h"
#include "core/base/status_codes.h"
#include "inference/hybrid/hybrid_draws.h"

namespace vorne {

StateProposalElement::StateProposalElement(std::vector<double> probabilities)
    : probabilities_(std::move(probabilities)) {}

std::unique_ptr<KVR_Helement> StateProposalElement::Clone() const {
    // The copy constructor is private, which std::make_unique could not reach, so a member calls
    // new itself.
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
    int s = DrawStateReaching(probabilities_.data(), static_cast<int>(probabilities_.size()),
                              NudgedUniform(g_sampleNodeRandom));
    return s >= 0 ? s : kOutOfRange;
}

}  // namespace vorne
