// KVR_screenInfo: how a node or submodel box looks on the drawing: position and size, colours,
// font, border and which arcs are shown. Attributes that were never given hold kUnset, so that
// a submodel's default look can fill exactly those (MergeUnset).
#pragma once

#include <climits>

#include "core/base/object.h"
#include "core/records/rectangle.h"

class KVR_screenInfo : public KVR_object {
  public:
    // 0x80000001: the attribute is not set.
    static constexpr int kUnset = INT_MIN + 1;
    static constexpr int kShowInArcs = 1;   // "SHOWINARCS"
    static constexpr int kShowOutArcs = 2;  // "SHOWOUTARCS"
    static constexpr int kDefaultArcFlags = kShowInArcs | kShowOutArcs;

    KVR_screenInfo();
    // Takes everything from a ready source; the copy is ready either way.
    KVR_screenInfo(const KVR_screenInfo& other);
    KVR_screenInfo& operator=(const KVR_screenInfo& other) {
        Assign(other);
        return *this;
    }

    KVR_rectangle& GetPosition() { return position_; }
    const KVR_rectangle& GetPosition() const { return position_; }
    int GetColor() const { return color_; }
    int GetSelColor() const { return selColor_; }
    int GetFont() const { return font_; }
    int GetFontColor() const { return fontColor_; }
    int GetBorderThickness() const { return borderThickness_; }
    int GetBorderColor() const { return borderColor_; }
    int GetArcFlags() const { return arcFlags_; }
    void SetColor(int v) { color_ = v; }
    void SetSelColor(int v) { selColor_ = v; }
    void SetFont(int v) { font_ = v; }
    void SetFontColor(int v) { fontColor_ = v; }
    void SetBorderThickness(int v) { borderThickness_ = v; }
    void SetBorderColor(int v) { borderColor_ = v; }
    void SetArcFlags(int v) { arcFlags_ = v; }

    // Status form of assignment: kNotReady (nothing changed) for a source that is not ready.
    int Assign(const KVR_screenInfo& other);
    // Takes from src a zero width or height and every attribute still kUnset; the centre and
    // the arc flags stay.
    int MergeUnset(const KVR_screenInfo& src);

  private:
    KVR_rectangle position_;
    int color_ = kUnset;
    int selColor_ = kUnset;
    int font_ = kUnset;
    int fontColor_ = kUnset;
    int borderThickness_ = kUnset;
    int borderColor_ = kUnset;
    int arcFlags_ = kDefaultArcFlags;
};
