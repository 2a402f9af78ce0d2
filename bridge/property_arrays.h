// User properties across the Java boundary: the two String[] that loadKVR hands to Java for a
// property set, and the additions updateKVR makes to a network's or node's properties from the
// name and value arrays it is given.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/bridge_context.h"
#include "core/records/user_properties.h"

// Two String[] of equal length: the names and the values, both in list order. False with a
// Java exception pending when the JVM cannot make them (nothing is left in names or values).
bool MakeUserPropertyArrays(BridgeContext& context, const KVR_userProperties& properties,
                            jobjectArray& names, jobjectArray& values);

// A set holding a property named "user_properties" is emptied, that one included; any other
// set stays as it is.
void PruneUserProperties(KVR_userProperties& properties);

// Adds the Java name/value pairs in order, unless either array is missing, names is empty or
// the lengths differ. With replace on, a property of the same name is deleted first. A name the
// set refuses is dropped without report. False with a Java exception thrown for an array the
// bridge cannot read (an element that is not a string), naming the array as `namesWhat` or
// `valuesWhat`.
bool AddUserProperties(BridgeContext& context, KVR_userProperties& properties, jobjectArray names,
                       jobjectArray values, bool replace, const std::string& namesWhat,
                       const std::string& valuesWhat);
