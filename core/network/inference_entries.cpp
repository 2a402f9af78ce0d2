/*
 * Connects the network core to inference through one table of function pointers, so that the core
 * needs no inference header. Installing replaces the whole table, and an entry left null in the
 * new one counts as not installed.
 */
#include "core/network/inference_entries.h"

#include "core/base/status_codes.h"
#include "core/network/network.h"

namespace {
// Written once at engine start, before any network is updated, and read-only afterwards.
KVR_inferenceEntries g_entries;
}  // namespace

void KVR_SetInferenceEntries(const KVR_inferenceEntries& entries) {
    g_entries = entries;
}

const KVR_inferenceEntries& KVR_GetInferenceEntries() {
    return g_entries;
}

int KVR_network::UpdateBeliefs() {
    KVR_inferenceEntries::Entry entry = g_entries.updateBeliefs;
    return entry ? entry(*this) : kWrongNodeType;
}

int KVR_network::RunContinuousAlgorithm() {
    // Code 14 gives slot 1; 17 would give 4, one past the last slot.
    int slot = settings_.continuousAlgorithm - KVR_inferenceEntries::kFirstContinuousCode;
    if (slot < 0 || slot >= KVR_inferenceEntries::kContinuousCount) return kOutOfRange;
    KVR_inferenceEntries::Entry entry = g_entries.continuous[slot];
    return entry ? entry(*this) : kWrongNodeType;
}
