// What the network core asks of a definition that splits its node's range into intervals (the
// equation definition, which lives in the definitions layer above). The equation value
// reaches it through this interface, so that core names no definition class.
#pragma once

namespace vorne {

class IntervalDefinition {
  public:
    // The number of discretisation intervals; 0 when the node is not discretised.
    virtual int NumberOfIntervals() const = 0;

  protected:
    ~IntervalDefinition() = default;
};

}  // namespace vorne
