#include "inference/inference_setup.h"

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/inference_entries.h"
#include "core/network/network.h"
#include "inference/dispatch.h"
#include "inference/hybrid/hybrid_sampler.h"

namespace {

// Code 15 is hybrid message passing without sampling; until it is built it passes no messages
// and answers success.
int PassNoMessages(KVR_network&) {
    return kNoError;
}

// Code 13 samples from importance tables that message passing builds; until that is built
// it answers that the algorithm is not available whenever there is evidence, and samples
// forward like code 16 (which is what it does without evidence) otherwise.
int HybridSampling13WithoutMessages(KVR_network& network) {
    KVR_intArray evidence;
    network.GetEvidenceNodes(evidence);
    return evidence.NumItems() > 0 ? kWrongNodeType : RunHybridSampling13(network);
}

}  // namespace

int KVR_RegisterInference() {
    KVR_inferenceEntries entries;
    entries.updateBeliefs = &vorne::UpdateBeliefsEntry;
    constexpr int first = KVR_inferenceEntries::kFirstContinuousCode;
    entries.continuous[13 - first] = &HybridSampling13WithoutMessages;
    entries.continuous[14 - first] = &RunHybridSampling14;
    entries.continuous[15 - first] = &PassNoMessages;
    entries.continuous[16 - first] = &RunHybridSampling16;
    KVR_SetInferenceEntries(entries);
    return kNoError;
}
