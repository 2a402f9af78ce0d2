// What the discrete and hybrid samplers share: scaling a vector to a distribution, the one
// message of a run without useful samples, and the draw of an outcome from a row.
#pragma once

// Divides the n values by sum; sum 0.0 takes the values' own sum, and values that sum to 0.0
// as well stay as they are. Answers the sum used (0.0 when nothing was divided).
double NormalizeVector(double* values, int n, double sum);

namespace vorne {

// Logs -5 "No useful samples have been generated for some of nodes." and answers -5.
int ReportNoUsefulSamples();

// The forward samplers' draw of an outcome from the n cells of a row: the first outcome at
// which the running sum exceeds u. When none does (u = 1.0 on a row summing to 1.0, or a row
// summing to less) the last outcome the row allows, never an impossible one. A row without
// any mass has no outcome to give: -1, and the caller drops its sample.
inline int DrawFromRow(const double* row, int n, double u) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        sum += row[k];
        if (sum > u) return k;
    }
    for (int k = n - 1; k >= 0; --k)
        if (row[k] > 0.0) return k;
    return -1;
}

}  // namespace vorne
