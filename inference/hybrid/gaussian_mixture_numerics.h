// The Gaussian-mixture numerics of the hybrid inference: the normal density, and three ways of
// drawing one value from the product of several mixtures' densities together with its
// importance weight. The members of KVR_gaussianMixture that sample, weigh and fit one mixture
// are defined beside these (gaussian_mixture_numerics.cpp). Every random number comes from
// g_mixtureRandom.
#pragma once

#include <vector>

#include "core/values/gaussian_mixture.h"

// exp(-(x - mean)^2 / (2 variance)) / sqrt(variance x 6.2831853076): the constant is the
// engine's 2 pi, kept to its ten digits so that densities and weights repeat exactly.
double NormalDensity(double x, double mean, double variance);

namespace vorne {

// One component of a mixture multiplied by the normal density (mc, vc) of a conditional, as
// the product of a node's conditional with its own message takes it: the product's mean and
// variance, the component's weight times both densities at mc, and the product's own density
// at mc, which that weight is divided by to normalise the product.
struct ComponentProduct {
    double mean = 0.0;
    double variance = 0.0;
    double scale = 0.0;
    double density = 0.0;
};
ComponentProduct MultiplyByNormal(const KVR_mixtureComponent& c, double mc, double vc);

// The components a loop over the mixture's count may read: a count past the array stops at
// its end.
int UsedCount(const KVR_gaussianMixture& m);

}  // namespace vorne

// The mixtures a product is drawn from, in order; the first one leads.
using MixtureList = std::vector<const KVR_gaussianMixture*>;

// A component of each mixture chosen by its weight, then their product's mean and variance
// drawn from once. weight gets the product of the chosen weights and densities over the
// product's density, all at the first chosen mean.
double SampleMixtureProductIndependent(const MixtureList& mixtures, double* weight);
// The components chosen one mixture at a time, each given the product built so far; weight
// gets the product of the normalising sums.
double SampleMixtureProductSequential(const MixtureList& mixtures, double* weight);
// The independent choice refined by five Gibbs sweeps over the components; weight is 1.0.
double SampleMixtureProductGibbs(const MixtureList& mixtures, double* weight);
// Each answers NaN with weight 0.0 for an empty list, and when some mixture has no usable
// component.
