#include "core/base/random_deviates.h"

#include <cmath>

KVR_random g_mixtureRandom(0);
KVR_random g_sampleNodeRandom(0);
KVR_random g_messageRandom(0);

double GaussianDeviate(double mean, double variance) {
    // Summed from -6.0 one draw at a time, so that every caller gets the same rounding.
    double sum = -6.0;
    for (int i = 0; i < 12; ++i) sum += g_mixtureRandom.Uniform();
    return sum * std::sqrt(variance) + mean;
}
