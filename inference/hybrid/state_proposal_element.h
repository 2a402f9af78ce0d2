// vorne::StateProposalElement: the element of a discrete node's importance table. Message
// passing reweights the node's conditional by the evidence its children report, and a
// hybrid element cannot hold such a row (its state probabilities follow from its equation or
// distribution), so the table keeps the reweighted row itself. The sample node draws its
// state from it and weighs the draw by its own conditional over the row's probability.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "definitions/hybrid/helement.h"

namespace vorne {

class StateProposalElement : public KVR_Helement {
  public:
    // The row as given; the caller normalises it.
    explicit StateProposalElement(std::vector<double> probabilities);

    std::unique_ptr<KVR_Helement> Clone() const override;
    // The row names no variable: nothing to bind.
    int SetVariable(const std::string& name, double value) override;
    // The row's entry, 0.0 outside it.
    double Probability(int s) override;
    // Drawn with g_sampleNodeRandom, the generator of the discrete sample nodes; -2 when no
    // state has any probability.
    int SampleState() override;

    const std::vector<double>& GetProbabilities() const { return probabilities_; }

  private:
    StateProposalElement(const StateProposalElement& other) = default;

    std::vector<double> probabilities_;
};

}  // namespace vorne
