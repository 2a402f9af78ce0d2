// The continuous nodes of hybrid networks: KVR_defDistribution (a node given by a probability
// distribution per configuration of its discrete parents) and KVR_defHEquation (one given by
// an equation over its continuous parents). Both keep the node's range besides the elements
// of KVR_defHybrid, and share it through vorne::ContinuousHybrid.
#pragma once

#include "core/network/definition_types.h"
#include "definitions/hybrid/def_hybrid.h"

namespace vorne {

class ContinuousHybrid : public KVR_defHybrid {
  public:
    // The range is [-1, 1] until set, as for a new equation node.
    int SetUpperBound(double upper) override;
    int GetUpperBound(double* out) override;
    int SetLowerBound(double lower) override;
    int GetLowerBound(double* out) override;
    KVR_idArray* GetOutcomesNames() override { return nullptr; }

  protected:
    using KVR_defHybrid::KVR_defHybrid;
    int TakeOwnMembers(const KVR_defHybrid& source) override;

  private:
    double lower_ = -1.0;
    double upper_ = 1.0;
};

}  // namespace vorne

class KVR_defDistribution : public vorne::ContinuousHybrid {
  public:
    static constexpr int kType = kTypeDistribution;
    KVR_defDistribution(int handle, KVR_network* net);
    KVR_defDistribution(const KVR_defDistribution& other);
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "DISTRIBUTION"; }
};

class KVR_defHEquation : public vorne::ContinuousHybrid {
  public:
    static constexpr int kType = kTypeHequation;
    KVR_defHEquation(int handle, KVR_network* net);
    KVR_defHEquation(const KVR_defHEquation& other);
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "HEQUATION"; }
};
