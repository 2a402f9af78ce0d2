// The routines of the nine distribution rows: a sample, a density and the mean and variance of
// each. The parameters are the argument block's values in order. Densities are relative (1 at
// the mode) except those of Normal and Uniform; a density whose peak is infinite (Beta with a
// parameter below 1, Weibull with a shape below 1) is given absolute.
#pragma once

#include "expressions/functions.h"

namespace vorne {

double SampleBernoulli(const KVR_argumentBlock& p);
double DensityBernoulli(double x, const KVR_argumentBlock& p);
void MomentsBernoulli(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleBeta(const KVR_argumentBlock& p);
double DensityBeta(double x, const KVR_argumentBlock& p);
void MomentsBeta(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleBinomial(const KVR_argumentBlock& p);
double DensityBinomial(double x, const KVR_argumentBlock& p);
void MomentsBinomial(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleExponential(const KVR_argumentBlock& p);
double DensityExponential(double x, const KVR_argumentBlock& p);
void MomentsExponential(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleLognormal(const KVR_argumentBlock& p);
double DensityLognormal(double x, const KVR_argumentBlock& p);
void MomentsLognormal(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleNormal(const KVR_argumentBlock& p);
double DensityNormal(double x, const KVR_argumentBlock& p);
void MomentsNormal(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleTriangular(const KVR_argumentBlock& p);
double DensityTriangular(double x, const KVR_argumentBlock& p);
void MomentsTriangular(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleUniform(const KVR_argumentBlock& p);
double DensityUniform(double x, const KVR_argumentBlock& p);
void MomentsUniform(double* mean, double* variance, const KVR_argumentBlock& p);

double SampleWeibull(const KVR_argumentBlock& p);
double DensityWeibull(double x, const KVR_argumentBlock& p);
void MomentsWeibull(double* mean, double* variance, const KVR_argumentBlock& p);

}  // namespace vorne
