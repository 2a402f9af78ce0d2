// Entries of the continuous and hybrid algorithms 13 to 16 that KVR_network::RunContinuousAlgorithm
// chooses by the network's continuous algorithm code.
#pragma once

class KVR_network;

int RunHybridSampling13(KVR_network& net);
int RunHybridSampling14(KVR_network& net);
int RunHybridSampling15(KVR_network& net);
int RunHybridSampling16(KVR_network& net);
