/*
 * Manages three independent texts that are cleared together and copied one after another.
 */
#include "core/records/creation.h"

#include "core/base/status_codes.h"

KVR_creation::KVR_creation() {
    SetFlags(kConsistent);
    SetReady();
}

// Delegating first makes the object ready and empty, which is how it stays if Assign refuses the
// source.
KVR_creation::KVR_creation(const KVR_creation& other) : KVR_creation() {
    Assign(other);
}

int KVR_creation::CleanUp(int deep) {
    creator_.Clear();
    created_.Clear();
    modified_.Clear();
    return KVR_object::CleanUp(deep);
}

int KVR_creation::Assign(const KVR_creation& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    int status = creator_.Set(other.GetCreator());
    // The first failure stops the copying; fields already set keep their new text.
    if (!status) status = created_.Set(other.GetCreated());
    if (!status) status = modified_.Set(other.GetModified());
    return status;
}
