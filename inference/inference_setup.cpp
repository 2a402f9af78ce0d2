/*
 * Fills a table of function pointers, one for belief updating and four for continuous codes, and
 * hands it to the network core.
 */
#include "inference/inference_setup.h"

#include "core/base/status_codes.h"
#include "core/network/inference_entries.h"
#include "inference/dispatch.h"
#include "inference/hybrid/hybrid_sampler.h"

int KVR_RegisterInference() {
    KVR_inferenceEntries entries;
    entries.updateBeliefs = &vorne::UpdateBeliefsEntry;
    constexpr int first = KVR_inferenceEntries::kFirstContinuousCode;
    // Slots are offsets from the first continuous code, not the codes themselves.
    entries.continuous[13 - first] = &RunHybridSampling13;
    entries.continuous[14 - first] = &RunHybridSampling14;
    entries.continuous[15 - first] = &RunHybridSampling15;
    entries.continuous[16 - first] = &RunHybridSampling16;
    KVR_SetInferenceEntries(entries);
    return kNoError;
}
