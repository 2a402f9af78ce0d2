/*
 * Keeps a node's diagnostic role, flags and display code, and copies them between definitions. The
 * copy constructor and the assignment operator both go through Assign, which is the one place to
 * extend when a member is added. The outcome notifications alter none of these members.
 */
#include "core/extra_definition.h"

#include "core/status_codes.h"

KVR_extraDefinition::KVR_extraDefinition(int handle, KVR_network* net) : KVR_nodePart(handle, net) {
    // Qualified because the three-byte SetFlags of this class hides the inherited one.
    KVR_object::SetFlags(kConsistent);
    Reinit();
    SetReady();
}

KVR_extraDefinition::KVR_extraDefinition(const KVR_extraDefinition& other) : KVR_nodePart(other) {
    KVR_object::SetFlags(kConsistent);
    SetReady();
    Assign(other);
}

int KVR_extraDefinition::Assign(const KVR_extraDefinition& other) {
    // Refused before anything changes, so a copy constructed from such a source keeps the default
    // role and flags.
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    CleanUp(1);
    TakeLinkFrom(other);
    troubleType = other.troubleType;
    ranked = other.ranked;
    mandatory = other.mandatory;
    setAsDefault = other.setAsDefault;
    showAs = other.showAs;
    return 0;
}

int KVR_extraDefinition::CleanUp(int) {
    return CheckReadiness(0);
}

void KVR_extraDefinition::SetFlags(unsigned char r, unsigned char m, unsigned char d) {
    ranked = r;
    mandatory = m;
    setAsDefault = d;
}

int KVR_extraDefinition::Reinit() {
    return 0;
}

int KVR_extraDefinition::OnOutcomeAdded(int) {
    if (!IsReady()) return kNotReady;
    return CheckReadiness(0);
}

int KVR_extraDefinition::OnOutcomeDeleted(int) {
    return CheckReadiness(0);
}

int KVR_extraDefinition::OnOutcomesReordered(const KVR_intArray&) {
    return 0;
}
