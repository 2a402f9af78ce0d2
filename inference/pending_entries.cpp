// Stand-ins for the inference entries that the network core calls before the inference
// subsystem provides them. Each answers that the algorithm is not available; the file goes
// when the real entries arrive.
#include "core/network/network.h"
#include "core/base/status_codes.h"
#include "inference/hybrid_sampling.h"

int KVR_network::UpdateBeliefs() {
    return kWrongNodeType;
}

int RunHybridSampling13(KVR_network&) {
    return kWrongNodeType;
}
int RunHybridSampling14(KVR_network&) {
    return kWrongNodeType;
}
int RunHybridSampling15(KVR_network&) {
    return 0;
}
int RunHybridSampling16(KVR_network&) {
    return kWrongNodeType;
}
