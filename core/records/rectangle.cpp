/*
 * Keeps rectangles and a growable list of them. The copying constructors first build a default
 * object and then go through Assign, so a source that is not ready leaves the defaults in place.
 * In the list, slots and items are counted apart: Add writes at numItems_ and calls Grow once the
 * count has reached size_, while indexing also reaches slots beyond the count.
 */
#include "core/records/rectangle.h"

#include "core/base/status_codes.h"

// ---------------------------------------------------------------------------------------------
// KVR_rectangle

KVR_rectangle::KVR_rectangle() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_rectangle::KVR_rectangle(int centerX, int centerY, int width, int height) : KVR_rectangle() {
    Set(centerX, centerY, width, height);
}

KVR_rectangle::KVR_rectangle(const KVR_rectangle& other) : KVR_rectangle() {
    Assign(other);
}

int KVR_rectangle::Assign(const KVR_rectangle& other) {
    if (!other.IsReady()) return kNotReady;
    Set(other.centerX_, other.centerY_, other.width_, other.height_);
    return kNoError;
}

int KVR_rectangle::MergeSize(const KVR_rectangle& other) {
    if (!other.IsReady()) return kNotReady;
    // The two sizes are judged separately: 0 x 40 merged with 100 x 60 becomes 100 x 40.
    if (width_ == 0) width_ = other.width_;
    if (height_ == 0) height_ = other.height_;
    return kNoError;
}

void KVR_rectangle::Set(int centerX, int centerY, int width, int height) {
    centerX_ = centerX;
    centerY_ = centerY;
    width_ = width;
    height_ = height;
}

bool KVR_rectangle::operator==(const KVR_rectangle& other) const {
    return centerX_ == other.centerX_ && centerY_ == other.centerY_ && width_ == other.width_ &&
           height_ == other.height_;
}

// ---------------------------------------------------------------------------------------------
// KVR_rectangleArray

KVR_rectangleArray::KVR_rectangleArray() : KVR_array(kDefaultGrowBy) {}

KVR_rectangleArray::KVR_rectangleArray(const KVR_rectangleArray& other)
    : KVR_array(kDefaultGrowBy) {
    Assign(other);
}

int KVR_rectangleArray::CleanUp(int deep) {
    rects_.clear();
    rects_.shrink_to_fit();
    return KVR_array::CleanUp(deep);
}

int KVR_rectangleArray::CheckReadiness(int) {
    SetReadyBit(HasReadyShape(!rects_.empty()));
    return kNoError;
}

// The reference lasts only until the slots are replaced, as Grow, Assign and CleanUp do. Two
// indices outside the slots share default_, so the second call zeroes what was written through the
// first.
KVR_rectangle& KVR_rectangleArray::operator[](int i) {
    if (IsValidIndex(i)) return rects_[i];
    // Callers may write through what they get; the default must read all zero the next time.
    default_.Set(0, 0, 0, 0);
    return default_;
}

const KVR_rectangle& KVR_rectangleArray::operator[](int i) const {
    static const KVR_rectangle kZero;
    return IsValidIndex(i) ? rects_[i] : kZero;
}

int KVR_rectangleArray::Add(const KVR_rectangle& r) {
    if (!IsReady()) return kNotReady;
    if (numItems_ == size_) {
        int status = Grow();
        if (status) return status;
    }
    KVR_rectangle& slot = rects_[numItems_++];
    slot.Set(0, 0, 0, 0);  // the slot may have been written beyond the count before
    slot.Assign(r);
    return kNoError;
}

int KVR_rectangleArray::Grow() {
    // The rectangles move by their copy constructor, which takes over ready ones only.
    return GrowTable(rects_);
}

int KVR_rectangleArray::Assign(const KVR_rectangleArray& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    try {
        // Copy construction (not element assignment) so that every slot starts afresh.
        std::vector<KVR_rectangle> copy(other.rects_);
        rects_.swap(copy);
    } catch (const std::bad_alloc&) {
        // A failed copy gives up the old rectangles as well, so the list ends without slots.
        CleanUp(0);
        return kOutOfMemory;
    }
    // The counts are taken over only after the swap, when rects_ holds the slots they describe.
    size_ = other.size_;
    numItems_ = other.numItems_;
    growBy_ = other.growBy_;
    return CheckReadiness(0);
}
