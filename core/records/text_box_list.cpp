/*
 * Holds text boxes as two parallel lists and leaves storage, cleaning and readiness checks to
 * them. Boxes should be added through AddTextBox, because appending to one list alone breaks the
 * pairing by index.
 */
#include "core/records/text_box_list.h"

#include "core/base/status_codes.h"

KVR_textBoxList::KVR_textBoxList() {
    SetFlags(kConsistent);
}

int KVR_textBoxList::CleanUp(int) {
    positions_.CleanUp(0);
    texts_.CleanUp(0);
    return kNoError;
}

int KVR_textBoxList::CheckReadiness(int deep) {
    if (deep) {
        positions_.CheckReadiness(0);
        texts_.CheckReadiness(0);
    }
    return kNoError;
}

int KVR_textBoxList::AddTextBox(const KVR_rectangle& position, const char* text) {
    int status = texts_.Add(text);
    if (status) return status;
    status = positions_.Add(position);
    if (status) texts_.Delete(texts_.NumItems() - 1);
    return status;
}
