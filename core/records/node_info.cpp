#include "core/records/node_info.h"

KVR_nodeInfo::KVR_nodeInfo() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_nodeInfo::KVR_nodeInfo(const KVR_nodeInfo& other) : KVR_object(other) {
    SetFlags(kConsistent);
    SetReady();
    if (other.IsReady()) {
        header_ = other.header_;
        userProperties_ = other.userProperties_;
        screenInfo_ = other.screenInfo_;
    }
    CheckReadiness(0);
}

int KVR_nodeInfo::Assign(const KVR_nodeInfo& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    header_ = other.header_;
    userProperties_ = other.userProperties_;
    screenInfo_ = other.screenInfo_;
    CheckReadiness(0);
    return 0;
}
