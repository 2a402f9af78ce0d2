// KVR_gaussianMixture: the engine's density of a continuous quantity, a weighted sum of normal
// densities over a value range, with the two parameters of its expectation-maximisation fit.
// Continuous node values and the hybrid elements keep one; the hybrid inference fits and
// samples it. It is a plain value with public fields; only its assignment is unusual (below).
// KVR_weightedValue is the (value, weight) record of sample lists and of the points a mixture
// is fitted to.
#pragma once

#include <cstddef>
#include <vector>

struct KVR_weightedValue {
    double value = 0.0;
    double weight = 0.0;
};
using WeightedValueVector = std::vector<KVR_weightedValue>;

struct KVR_mixtureComponent {
    double weight = 0.0;
    double mean = 0.0;
    double variance = 0.0;
};

class KVR_gaussianMixture {
  public:
    KVR_gaussianMixture() = default;
    // count components {0, 0, 0}; a count below 0 gives none.
    KVR_gaussianMixture(double lowEnd, double highEnd, int componentCount, double convergence,
                        double variancePrior)
        : count(componentCount),
          low(lowEnd),
          high(highEnd),
          components(componentCount > 0 ? static_cast<size_t>(componentCount) : 0),
          threshold(convergence),
          prior(variancePrior) {}
    KVR_gaussianMixture(const KVR_gaussianMixture&) = default;
    // Takes over count, components, threshold and prior; the target keeps its own range, so
    // a density handed from one node to another stays inside the receiver's bounds.
    KVR_gaussianMixture& operator=(const KVR_gaussianMixture& other) {
        if (this == &other) return *this;
        count = other.count;
        components = other.components;
        threshold = other.threshold;
        prior = other.prior;
        return *this;
    }
    ~KVR_gaussianMixture() = default;

    int count = 2;     // components used and fitted
    double low = 0.0;  // the value range
    double high = 1.0;
    std::vector<KVR_mixtureComponent> components;
    double threshold = 0.001;  // the fit stops when the log-likelihood moves no more than this
    double prior = 10.0;       // added to the weighted sum of squares of each fitted variance
};
