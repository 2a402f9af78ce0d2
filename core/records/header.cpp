#include "core/records/header.h"

#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/status_codes.h"

KVR_header::KVR_header() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_header::KVR_header(const KVR_header& other) : KVR_header() {
    Assign(other);
}

int KVR_header::CleanUp(int deep) {
    id_.Clear();
    name_.Clear();
    comment_.Clear();
    owner_ = nullptr;
    return KVR_object::CleanUp(deep);
}

int KVR_header::CheckConsistency(int) {
    SetConsistentBit(IsValidIdentifier(id_.Get()) != 0);
    return kNoError;
}

int KVR_header::SetId(const char* id) {
    if (!IsValidIdentifier(id))
        return KVR_errorLog::Instance()->ReportError(kIllegalIdentifier, "Illegal identifier");
    // The owner checks and announces the change before the new text is stored.
    if (owner_ && !owner_->AgreesToIdChange(id_.Get(), id)) return kIllegalIdentifier;
    return id_.Set(id);
}

int KVR_header::Assign(const KVR_header& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    // A source without identifier gives a copy without one, rather than a logged refusal
    // that would leave this header's old identifier in place.
    if (other.GetId())
        SetId(other.GetId());  // a refusal keeps the old identifier, as an assignment may
    else
        id_.Clear();
    name_.Set(other.GetName());
    comment_.Set(other.GetComment());
    CheckReadiness(0);
    return kNoError;
}
