// The engine operations the bridge calls that the engine does not offer yet: the fault states
// and the default outcome of a node's diagnostic attributes. Each stands in with the answer of
// an engine that lacks the feature (no fault outcome); each goes when the real operation
// arrives, and the bridge then calls that directly.
#pragma once

#include "core/extra_definition.h"
#include "core/int_array.h"

// The per-outcome fault flags of the extra definition; none yet.
inline const KVR_intArray* FaultStatesOf(const KVR_extraDefinition&) {
    return nullptr;
}

// The extra definition's default outcome index; 0, its initial value, until it is kept.
inline int DefaultOutcomeOf(const KVR_extraDefinition&) {
    return 0;
}
