/*
 * Moves user properties between a KVR_userProperties set and pairs of Java String arrays, one
 * array for names and one for values. Each step that can fail in the JVM comes before the lasting
 * effect: the outgoing arrays are handed over as a pair or not at all, and incoming texts are
 * converted in full before the set is changed.
 */
#include "bridge/property_arrays.h"

#include "bridge/java_arrays.h"

bool MakeUserPropertyArrays(BridgeContext& context, const KVR_userProperties& properties,
                            jobjectArray& names, jobjectArray& values) {
    names = MakeJavaStringArray(context, &properties.GetNames());
    values = names ? MakeJavaStringArrayOf(context, properties.GetNumberOfProperties(),
                                           [&](int i) { return properties.GetPropertyValue(i); })
                   : nullptr;
    if (values) return true;
    // Reached with names set only when making the values failed; its local reference is released
    // so the caller has nothing to clean up.
    if (names) context.env->DeleteLocalRef(names);
    names = nullptr;
    return false;
}

void PruneUserProperties(KVR_userProperties& properties) {
    if (properties.FindProperty("user_properties") >= 0) properties.CleanUp(0);
}

bool AddUserProperties(BridgeContext& context, KVR_userProperties& properties, jobjectArray names,
                       jobjectArray values, bool replace, const std::string& namesWhat,
                       const std::string& valuesWhat) {
    JNIEnv* env = context.env;
    if (!names || !values) return true;
    jsize n = env->GetArrayLength(names);
    if (n == 0 || n != env->GetArrayLength(values)) return true;
    auto nameTexts = JavaStringArrayToKvr(context, names, namesWhat.c_str());
    if (!nameTexts) return false;
    auto valueTexts = JavaStringArrayToKvr(context, values, valuesWhat.c_str());
    if (!valueTexts) return false;
    for (jsize i = 0; i < n; ++i) {
        const char* name = (*nameTexts)[i];
        if (replace) {
            // The search is repeated for each pair, so when a name occurs twice in the Java array
            // the later pair also displaces the one just added.
            int existing = properties.FindProperty(name);
            if (existing >= 0) properties.DeleteProperty(existing);
        }
        properties.AddProperty(name, (*valueTexts)[i]);
    }
    return true;
}
