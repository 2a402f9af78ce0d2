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

    // ---- numerics: defined in inference/hybrid/gaussian_mixture_numerics.cpp ----
    // Only the hybrid inference draws, fits and weighs mixtures; the core just holds them.
    // Every loop runs over the first count components that exist, and every random number
    // comes from g_mixtureRandom.

    // The sum of weight x normal density over the components with weight and variance above
    // 1e-7; 0.0 when count < 1.
    double Density(double x) const;
    // Sum over the points of log(d) x point weight, d the density of the components with
    // weight above 1e-7; a point of density 0 adds nothing.
    double LogLikelihood(const WeightedValueVector& points) const;
    // A draw: a component chosen by its weight among the usable ones (weight above 0.0001,
    // variance below 100), then a normal deviate from it. NaN when no component is usable.
    double Sample() const;
    // Expectation maximisation of count components over the weighted points, from a random
    // start; stops when the log-likelihood moves by no more than threshold, or after 5000
    // rounds. Fewer points than components, or a point that no component can explain (zero
    // density under all of them), leave the components the fit has reached.
    void Fit(const WeightedValueVector& points);
    // The fit's start: count random weights, and the weighted mean and variance (with the
    // variance prior) of count consecutive blocks of the points.
    void InitialComponents(const WeightedValueVector& points);

    int count = 2;     // components used and fitted
    double low = 0.0;  // the value range
    double high = 1.0;
    std::vector<KVR_mixtureComponent> components;
    double threshold = 0.001;  // the fit stops when the log-likelihood moves no more than this
    double prior = 10.0;       // added to the weighted sum of squares of each fitted variance
};
