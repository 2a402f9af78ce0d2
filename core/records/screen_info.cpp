/*
 * Copies a box's look from one record to another, either whole through Assign or only where the
 * target has nothing yet through MergeUnset.
 */
#include "core/records/screen_info.h"

#include "core/base/status_codes.h"

KVR_screenInfo::KVR_screenInfo() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_screenInfo::KVR_screenInfo(const KVR_screenInfo& other) : KVR_screenInfo() {
    Assign(other);
}

int KVR_screenInfo::Assign(const KVR_screenInfo& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    // Set copies the four numbers directly, whatever the ready state of the source's position.
    position_.Set(other.position_.GetCenterX(), other.position_.GetCenterY(),
                  other.position_.GetWidth(), other.position_.GetHeight());
    color_ = other.color_;
    selColor_ = other.selColor_;
    font_ = other.font_;
    fontColor_ = other.fontColor_;
    borderThickness_ = other.borderThickness_;
    borderColor_ = other.borderColor_;
    arcFlags_ = other.arcFlags_;
    return kNoError;
}

int KVR_screenInfo::MergeUnset(const KVR_screenInfo& src) {
    if (!src.IsReady()) return kNotReady;
    position_.MergeSize(src.position_);
    // The six attributes share one test through member pointers. One that is unset on both sides
    // stays kUnset.
    for (auto field : {&KVR_screenInfo::color_, &KVR_screenInfo::selColor_, &KVR_screenInfo::font_,
                       &KVR_screenInfo::fontColor_, &KVR_screenInfo::borderThickness_,
                       &KVR_screenInfo::borderColor_})
        if (this->*field == kUnset) this->*field = src.*field;
    return kNoError;
}
