// The inference entries the network core itself calls: the belief update (after a notification
// when auto-update is on, and by the temporal update on its unrolled copy) and the continuous
// algorithms 13 to 16 that RunContinuousAlgorithm chooses. inference/ installs them at engine
// start; an entry not installed answers kWrongNodeType.
#pragma once

class KVR_network;

struct KVR_inferenceEntries {
    using Entry = int (*)(KVR_network&);
    static constexpr int kFirstContinuousCode = 13;
    static constexpr int kContinuousCount = 4;  // codes 13 to 16

    Entry updateBeliefs = nullptr;
    Entry continuous[kContinuousCount] = {};
};

void KVR_SetInferenceEntries(const KVR_inferenceEntries& entries);
const KVR_inferenceEntries& KVR_GetInferenceEntries();
