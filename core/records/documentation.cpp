/*
 * Keeps titles and paths in two parallel lists matched by index, so an edit to one list must be
 * mirrored in the other.
 */
#include "core/records/documentation.h"

#include "core/base/status_codes.h"

KVR_documentation::KVR_documentation() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_documentation::KVR_documentation(const KVR_documentation& other)
    : KVR_object(), titles_(other.titles_), paths_(other.paths_) {
    SetFlags(other.Flags());
    SetReady();
}

int KVR_documentation::CleanUp(int deep) {
    titles_.CleanUp(0);
    paths_.CleanUp(0);
    return KVR_object::CleanUp(deep);
}

int KVR_documentation::CheckConsistency(int) {
    titles_.CheckConsistency(0);
    // Equal counts are what pair the lists: three titles with two paths clear the consistent bit.
    SetConsistentBit(titles_.IsConsistent() && titles_.NumItems() == paths_.NumItems());
    return kNoError;
}

int KVR_documentation::AddDocument(const char* title, const char* path) {
    int status = titles_.Add(title);
    if (status) return status;
    // The new title's index places its path: after two documents the title lands at 2, and the
    // path is inserted at 2.
    int pos = titles_.NumItems() - 1;
    status = paths_.Insert(pos, path);
    if (status) titles_.Delete(pos);  // keep the two lists in step
    return status;
}

int KVR_documentation::Assign(const KVR_documentation& other) {
    if (this == &other) return kNoError;
    if (!other.IsReady()) return kNotReady;
    int status = titles_.Assign(other.titles_);
    // Paths are copied only once the titles have been.
    return status ? status : paths_.Assign(other.paths_);
}
