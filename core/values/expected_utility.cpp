#include "core/values/expected_utility.h"

#include "core/base/status_codes.h"

namespace {

// The extreme of the set cells by less (which is false for unordered pairs, so a NaN never
// replaces a number); kUnsetMarker when no cell is set. The marker is no utility: taken as the
// number it is (just above 0) it would bound the range of every table, and be the maximum of
// one whose utilities are all negative.
template <class Less>
double Extreme(const KVR_Dmatrix& table, Less less) {
    bool found = false;
    double best = KVR_tableValue::kUnsetMarker;
    for (int i = 0; i < table.GetNumberOfItems(); ++i) {
        double cell = table[i];
        if (cell == KVR_tableValue::kUnsetMarker || cell != cell) continue;
        if (!found || less(cell, best)) best = cell;
        found = true;
    }
    return best;
}

}  // namespace

KVR_expectedUtility::KVR_expectedUtility(int handle, KVR_network* net)
    : KVR_tableValue(handle, net) {
    ShapeOwnDimension();
}

KVR_expectedUtility::KVR_expectedUtility(const KVR_expectedUtility& other) : KVR_tableValue(other) {
    KVR_expectedUtility::CopyFrom(&other);
}

double KVR_expectedUtility::GetMinimum() const {
    return Extreme(GetTable(), [](double a, double b) { return a < b; });
}

double KVR_expectedUtility::GetMaximum() const {
    return Extreme(GetTable(), [](double a, double b) { return a > b; });
}

int KVR_expectedUtility::RescaleRange(double oldLow, double oldHigh, double newLow,
                                      double newHigh) {
    double m = GetMinimum();
    double M = GetMaximum();
    // Nothing is set: there is no range to map.
    if (m == kUnsetMarker && M == kUnsetMarker) return 0;
    if (oldLow == oldHigh) {
        oldLow = m;
        oldHigh = M;
    }
    double lo = m < oldLow ? m : oldLow;
    double hi = M > oldHigh ? M : oldHigh;
    KVR_Dmatrix& table = Table();
    bool flat = lo == hi || newLow == newHigh;
    if (!flat && newLow == lo && newHigh == hi) return 0;
    for (int i = 0; i < table.GetNumberOfItems(); ++i) {
        double& cell = table[i];
        // A cell without a result stays without one, in a flat range too.
        if (cell == kUnsetMarker) continue;
        cell = flat ? newHigh : (cell - lo) * (newHigh - newLow) / (hi - lo) + newLow;
    }
    return 0;
}
