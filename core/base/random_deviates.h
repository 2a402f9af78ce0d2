// The process-wide generators of the hybrid inference and the normal deviate drawn from the
// mixture generator. Each is a KVR_random made when the library loads, from its own reading of
// the time and the clock, and never reseeded: a sequence runs on across every update and every
// network of the process. None is locked, so calls into the engine must not overlap.
#pragma once

#include "core/base/random.h"

// Gaussian-mixture sampling and fitting, and GaussianDeviate.
extern KVR_random g_mixtureRandom;
// The draws of the discrete hybrid sample nodes.
extern KVR_random g_sampleNodeRandom;
// The draws of the sampling messages.
extern KVR_random g_messageRandom;

// An approximately normal deviate: mean + sqrt(variance) x (the sum of twelve draws of
// g_mixtureRandom - 6). The second argument is the variance, not the standard deviation; the
// result never leaves mean +- 6 sqrt(variance).
double GaussianDeviate(double mean, double variance);
