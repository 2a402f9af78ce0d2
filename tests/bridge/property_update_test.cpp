/*
 * Checks that PruneUserProperties clears the whole set when one entry bears the reserved name and
 * otherwise leaves it untouched. Each case is built from pairs, pruned and read back as pairs in
 * index order, so a change of order would fail too.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge/property_arrays.h"
#include "core/records/user_properties.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

KVR_userProperties Make(const Pairs& pairs) {
    KVR_userProperties properties;
    for (const auto& [name, value] : pairs) properties.AddProperty(name.c_str(), value.c_str());
    return properties;
}

Pairs Read(const KVR_userProperties& properties) {
    Pairs pairs;
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i)
        pairs.emplace_back(properties.GetPropertyName(i), properties.GetPropertyValue(i));
    return pairs;
}

// Only the exact, case-sensitive name "user_properties" empties the set.
TEST(PruneUserProperties, EmptiesOnlyASetNamingUserProperties) {
    struct Case {
        Pairs before;
        Pairs after;
    };
    // The first case loses an unrelated property along with the named one, the second shows that
    // an empty value makes no difference, and the third differs only in capitals and stays whole.
    const Case cases[] = {
        {{{"KVR_REL_DECOMP_THRESHOLD", "32"}, {"user_properties", "x"}}, {}},
        {{{"user_properties", ""}}, {}},
        {{{"KVR_REL_DECOMP_THRESHOLD", "32"}, {"User_Properties", "x"}},
         {{"KVR_REL_DECOMP_THRESHOLD", "32"}, {"User_Properties", "x"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        KVR_userProperties properties = Make(c.before);
        PruneUserProperties(properties);
        EXPECT_EQ(Read(properties), c.after);
        // The emptied set takes new properties as before.
        EXPECT_EQ(properties.AddProperty("A", "1"), 0);
    }
}

}  // namespace
