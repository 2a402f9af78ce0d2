// RelevanceFlagOff: one bit of a network's relevance flags cleared for the life of the object
// and set again when it goes, on every path out, if it was set before.
#pragma once

#include "core/network/network.h"

namespace vorne {

class RelevanceFlagOff {
  public:
    RelevanceFlagOff(KVR_network& net, int flag)
        : net_(net), flag_(flag), wasOn_((net.GetRelevanceFlags() & flag) != 0) {
        net_.SetRelevanceFlags(net_.GetRelevanceFlags() & ~flag_);
    }
    ~RelevanceFlagOff() {
        if (wasOn_) net_.SetRelevanceFlags(net_.GetRelevanceFlags() | flag_);
    }
    RelevanceFlagOff(const RelevanceFlagOff&) = delete;
    RelevanceFlagOff& operator=(const RelevanceFlagOff&) = delete;

  private:
    KVR_network& net_;
    int flag_;
    bool wasOn_;
};

}  // namespace vorne
