#include "inference/inference_setup.h"

#include "core/base/status_codes.h"
#include "core/network/inference_entries.h"
#include "inference/dispatch.h"

namespace {

// Code 15 is hybrid message passing without sampling; until it is built it passes no messages
// and answers success, while the other continuous codes answer that the algorithm is not
// available (the default of an entry not installed).
int PassNoMessages(KVR_network&) {
    return kNoError;
}

}  // namespace

int KVR_RegisterInference() {
    KVR_inferenceEntries entries;
    entries.updateBeliefs = &vorne::UpdateBeliefsEntry;
    entries.continuous[15 - KVR_inferenceEntries::kFirstContinuousCode] = &PassNoMessages;
    KVR_SetInferenceEntries(entries);
    return kNoError;
}
