// The network user properties that tune inference, read by name from the network's user
// properties. A value is read as a decimal integer from its leading characters (white space,
// an optional sign, digits), so a text that does not start with a number counts as 0.
#pragma once

class KVR_network;

namespace vorne {

int LeadingInteger(const char* text);
// Whether the network has the property; its value's leading integer into *value when given.
bool FindNetworkProperty(KVR_network& network, const char* name, int* value);

constexpr int kDefaultSplitBudget = 65536;

struct RelevanceSettings {
    int groupSize = 32;  // KVR_REL_DECOMP_THRESHOLD: target group size of code 11
    int splitBudget = kDefaultSplitBudget;  // KVR_REL_DECOMP_THRESHOLD2: split target sets
    int groupBudget = 0;      // KVR_REL_DECOMP_THRESHOLD3: budget of a whole group (0: default)
    bool disableFallback = false;    // KVR_REL_DECOMP_DISABLE_FALLBACK: code 0 stays code 0
    bool noisyMaxRelevance = false;  // KVR_NOISYMAXRELEVANCE, else the network's setting
};

RelevanceSettings ReadRelevanceSettings(KVR_network& network);

}  // namespace vorne
