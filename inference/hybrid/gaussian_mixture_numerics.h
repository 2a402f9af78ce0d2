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
