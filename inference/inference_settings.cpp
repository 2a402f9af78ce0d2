/*
 * Turns text properties of the network into typed inference settings. ReadRelevanceSettings starts
 * from the defaults of the struct and replaces a value only when the property is present and in
 * range.
 */
#include "inference/inference_settings.h"

#include <climits>

#include "core/network/network.h"

namespace vorne {

int LeadingInteger(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // Digits past the range of an int keep the value at its bound rather than wrapping.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The bound is one past INT_MAX so that a minus sign can still give INT_MIN: "-2147483648"
        // stays exact, while the same digits without a sign are cut to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool FindNetworkProperty(KVR_network& network, const char* name, int* value) {
    KVR_userProperties& properties = network.GetUserProperties();
    int i = properties.FindProperty(name);
    if (i < 0) return false;
    if (value) *value = LeadingInteger(properties.GetPropertyValue(i));
    return true;
}

RelevanceSettings ReadRelevanceSettings(KVR_network& network) {
    RelevanceSettings s;
    int v = 0;
    // When the property is missing, v still holds an earlier number, so the presence test has to
    // come first.
    if (FindNetworkProperty(network, "KVR_REL_DECOMP_THRESHOLD", &v) && v >= 1) s.groupSize = v;
    if (FindNetworkProperty(network, "KVR_REL_DECOMP_THRESHOLD2", &v) && v > 0) s.splitBudget = v;
    if (FindNetworkProperty(network, "KVR_REL_DECOMP_THRESHOLD3", &v) && v > 0) {
        // The third threshold overrides the second: with values 500 and 900, both budgets end at
        // 900.
        s.groupBudget = v;
        s.splitBudget = v;
    }
    // Presence alone counts here, even with the text "0".
    s.disableFallback = FindNetworkProperty(network, "KVR_REL_DECOMP_DISABLE_FALLBACK", nullptr);
    s.noisyMaxRelevance = FindNetworkProperty(network, "KVR_NOISYMAXRELEVANCE", &v)
                              ? v != 0
                              : network.GetNoisyMaxRelevance() != 0;
    return s;
}

}  // namespace vorne
