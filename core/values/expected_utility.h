// KVR_expectedUtility: the value of a utility node: one expected utility per combination of
// its indexing parents' outcomes (a single cell without them). A cell holding kUnsetMarker
// has no result yet and takes part in no minimum, maximum or rescaling.
#pragma once

#include "core/values/table_value.h"

class KVR_expectedUtility : public KVR_tableValue {
  public:
    static constexpr int kType = 4;

    KVR_expectedUtility(int handle, KVR_network* net);
    KVR_expectedUtility(const KVR_expectedUtility& other);

    int GetType() const override { return kType; }

    // The smallest / largest set cell; cells that compare unordered are passed over.
    // kUnsetMarker when no cell is set (or the table is empty).
    double GetMinimum() const;
    double GetMaximum() const;
    // Maps the range [oldLow, oldHigh], widened to take in every set cell (the cells' own
    // range when oldLow equals oldHigh), onto [newLow, newHigh]; unset cells stay unset.
    int RescaleRange(double oldLow, double oldHigh, double newLow, double newHigh);

  protected:
    int OwnDimensionSize() const override { return 1; }
};
