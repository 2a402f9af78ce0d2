/*
 * Scales a vector in place and reports a run without useful samples.
 */
#include "inference/sampling/sampling_support.h"

#include "core/base/error_log.h"
#include "core/base/status_codes.h"

double NormalizeVector(double* values, int n, double sum) {
    // A sum of 0.0 doubles as the accumulator's start: (1, 3) gives 4, then (0.25, 0.75).
    if (sum == 0.0)
        for (int i = 0; i < n; ++i) sum += values[i];
    if (sum == 0.0) return 0.0;
    for (int i = 0; i < n; ++i) values[i] /= sum;
    return sum;
}

namespace vorne {

int ReportNoUsefulSamples() {
    return KVR_errorLog::Instance()->ReportError(
        kNoUsefulSamples, "No useful samples have been generated for some of nodes.");
}

}  // namespace vorne
