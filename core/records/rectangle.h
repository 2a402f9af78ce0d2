// KVR_rectangle: the place of a node, submodel or text box on the drawing, as centre and size
// in drawing units. KVR_rectangleArray is the list of them that text-box lists use; it hands
// out an all-zero default rectangle for an index outside its slots.
#pragma once

#include <vector>

#include "core/base/array.h"
#include "core/base/object.h"

class KVR_rectangle : public KVR_object {
  public:
    KVR_rectangle();
    KVR_rectangle(int centerX, int centerY, int width, int height);
    // Takes the four fields from a ready source only; the copy is ready either way.
    KVR_rectangle(const KVR_rectangle& other);
    KVR_rectangle& operator=(const KVR_rectangle& other) {
        Assign(other);
        return *this;
    }

    // Status form of assignment: kNotReady (nothing changed) for a source that is not ready.
    int Assign(const KVR_rectangle& other);
    // Fills a zero width or height from the source; the centre is left alone.
    int MergeSize(const KVR_rectangle& other);

    int GetCenterX() const { return centerX_; }
    int GetCenterY() const { return centerY_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetCenterX(int x) { centerX_ = x; }
    void SetCenterY(int y) { centerY_ = y; }
    void SetWidth(int w) { width_ = w; }
    void SetHeight(int h) { height_ = h; }
    void Set(int centerX, int centerY, int width, int height);

    bool operator==(const KVR_rectangle& other) const;
    bool operator!=(const KVR_rectangle& other) const { return !(*this == other); }

  private:
    int centerX_ = 0;
    int centerY_ = 0;
    int width_ = 0;
    int height_ = 0;
};

class KVR_rectangleArray : public KVR_array {
  public:
    KVR_rectangleArray();
    KVR_rectangleArray(const KVR_rectangleArray& other);
    KVR_rectangleArray& operator=(const KVR_rectangleArray& other) {
        Assign(other);
        return *this;
    }

    int CleanUp(int deep) override;
    int CheckReadiness(int deep) override;

    // Rectangle i for 0 <= i < size; any other index gets the all-zero default rectangle.
    KVR_rectangle& operator[](int i);
    const KVR_rectangle& operator[](int i) const;

    // Appends a rectangle with the source's fields, or a zero one for a source not ready.
    int Add(const KVR_rectangle& r);
    int Grow();
    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_rectangleArray& other);

  private:
    std::vector<KVR_rectangle> rects_;  // size_ slots; empty exactly when size_ is 0
    KVR_rectangle default_;
};
