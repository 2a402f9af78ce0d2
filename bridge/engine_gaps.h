// The few engine operations the bridge calls that the engine does not offer yet: the fault
// states and default outcome of a node's diagnostic attributes, and the strength orders of a
// noisy-MAX definition. Each stands in with the answer of an engine that lacks the feature (no
// fault outcome, no strength order); each goes when the real operation arrives, and the bridge
// then calls that directly.
#pragma once

#include "core/extra_definition.h"
#include "core/int_array.h"
#include "core/node_definition.h"

// The per-outcome fault flags of the extra definition; none yet.
inline const KVR_intArray* FaultStatesOf(const KVR_extraDefinition&) {
    return nullptr;
}

// The extra definition's default outcome index; 0, its initial value, until it is kept.
inline int DefaultOutcomeOf(const KVR_extraDefinition&) {
    return 0;
}

// The number of a noisy-MAX definition's parent strength orders, and order p.
inline int StrengthOrderCount(KVR_nodeDefinition&) {
    return 0;
}
inline const KVR_intArray* StrengthOrderOf(KVR_nodeDefinition&, int) {
    return nullptr;
}
