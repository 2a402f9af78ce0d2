// KVR_textBoxList: the free text boxes drawn inside a submodel's window; text i sits in
// rectangle i. The list itself never turns ready: its two lists carry the content and their
// own readiness. Text boxes are not copied with their submodel.
#pragma once

#include "core/base/array.h"
#include "core/base/object.h"
#include "core/records/rectangle.h"

class KVR_textBoxList : public KVR_object {
  public:
    KVR_textBoxList();
    KVR_textBoxList(const KVR_textBoxList&) = delete;
    KVR_textBoxList& operator=(const KVR_textBoxList&) = delete;

    // Both keep the ready bit as it is (clear): nothing in this list sets it.
    int CleanUp(int deep) override;
    int CheckReadiness(int deep) override;

    int GetNumberOfBoxes() const { return texts_.NumItems(); }
    // Appends a box to both lists; a failure of the second undoes the first.
    int AddTextBox(const KVR_rectangle& position, const char* text);

    KVR_rectangleArray& GetPositions() { return positions_; }
    const KVR_rectangleArray& GetPositions() const { return positions_; }
    KVR_stringArray& GetTexts() { return texts_; }
    const KVR_stringArray& GetTexts() const { return texts_; }

  private:
    KVR_rectangleArray positions_;
    KVR_stringArray texts_;
};
