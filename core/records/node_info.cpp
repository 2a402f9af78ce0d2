#include "core/records/node_info.h"

namespace {

// A copy of the source's user properties, or none when the source has made none.
std::unique_ptr<KVR_userProperties> CopyOf(const std::unique_ptr<KVR_userProperties>& source) {
    return source ? std::make_unique<KVR_userProperties>(*source) : nullptr;
}

}  // namespace

KVR_nodeInfo::KVR_nodeInfo() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_nodeInfo::KVR_nodeInfo(const KVR_nodeInfo& other) : KVR_object(other) {
    SetFlags(kConsistent);
    SetReady();
    if (other.IsReady()) {
        header_ = other.header_;
        userProperties_ = CopyOf(other.userProperties_);
        screenInfo_ = other.screenInfo_;
    }
    CheckReadiness(0);
}

int KVR_nodeInfo::Assign(const KVR_nodeInfo& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    header_ = other.header_;
    // Records already made stay where they are (a caller may hold them); not made is the
    // same as empty.
    if (userProperties_)
        *userProperties_ = other.userProperties_ ? *other.userProperties_ : KVR_userProperties();
    else
        userProperties_ = CopyOf(other.userProperties_);
    screenInfo_ = other.screenInfo_;
    CheckReadiness(0);
    return 0;
}

KVR_userProperties& KVR_nodeInfo::GetUserProperties() {
    if (!userProperties_) userProperties_ = std::make_unique<KVR_userProperties>();
    return *userProperties_;
}

KVR_documentation& KVR_nodeInfo::GetDocumentation() {
    if (!documentation_) documentation_ = std::make_unique<KVR_documentation>();
    return *documentation_;
}

const KVR_userProperties& KVR_nodeInfo::UserPropertiesOrEmpty() const {
    static const KVR_userProperties kNone;
    return userProperties_ ? *userProperties_ : kNone;
}

const KVR_documentation& KVR_nodeInfo::DocumentationOrEmpty() const {
    static const KVR_documentation kNone;
    return documentation_ ? *documentation_ : kNone;
}
