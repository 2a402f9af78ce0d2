/*
 * Keeps names and values in two parallel lists, joined by position. Additions run through
 * InsertProperty, which looks the name up first, so that a known name is replaced or moved and not
 * stored twice.
 */
#include "core/records/user_properties.h"

#include "core/base/status_codes.h"

KVR_userProperties::KVR_userProperties() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_userProperties::KVR_userProperties(const KVR_userProperties& other)
    : KVR_object(), names_(other.names_), values_(other.values_) {
    SetFlags(other.Flags());
    SetReady();
}

int KVR_userProperties::CleanUp(int deep) {
    names_.CleanUp(0);
    values_.CleanUp(0);
    return KVR_object::CleanUp(deep);
}

int KVR_userProperties::CheckConsistency(int) {
    names_.CheckConsistency(0);
    SetConsistentBit(names_.IsConsistent() && names_.NumItems() == values_.NumItems());
    return kNoError;
}

int KVR_userProperties::AddProperty(const char* name, const char* value) {
    return InsertProperty(GetNumberOfProperties(), name, value);
}

int KVR_userProperties::InsertProperty(int pos, const char* name, const char* value) {
    int existing = FindProperty(name);
    // Tested before anything is removed, so that a refused name changes nothing.
    if (!names_.IsValidIdAt(name, existing)) return kOutOfRange;
    // A name already at pos keeps its place, and only its value changes.
    if (existing >= 0 && existing == pos) return values_.SetString(pos, value);
    if (existing >= 0) {
        // With a, b, c, inserting a at 2 first leaves b, c and lowers pos to 1, giving b, a, c:
        // still just before c.
        DeleteProperty(existing);
        // pos named a place among the properties as they were; keep it there.
        if (existing < pos) --pos;
    }
    int status = names_.Insert(pos, name);
    if (status) return status;
    status = values_.Insert(pos, value);
    if (status) names_.Delete(pos);
    return status;
}

int KVR_userProperties::DeleteProperty(int i) {
    int status = names_.Delete(i);
    // Runs even when the name could not be deleted; the first failure is the one reported.
    int valueStatus = values_.Delete(i);
    return status ? status : valueStatus;
}

int KVR_userProperties::Assign(const KVR_userProperties& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    int status = names_.Assign(other.names_);
    return status ? status : values_.Assign(other.values_);
}
