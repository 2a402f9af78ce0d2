#include "inference/inference_setup.h"

#include "core/base/status_codes.h"
#include "core/network/inference_entries.h"

namespace {

// Code 15 is hybrid message passing without sampling; until it is built it passes no messages
// and answers success, while the other continuous codes and the belief update answer that the
// algorithm is not available (the defaults of an entry not installed).
int PassNoMessages(KVR_network&) {
    return kNoError;
}

}  // namespace

int KVR_RegisterInference() {
    KVR_inferenceEntries entries;
    entries.continuous[15 - KVR_inferenceEntries::kFirstContinuousCode] = &PassNoMessages;
    KVR_SetInferenceEntries(entries);
    return kNoError;
}
