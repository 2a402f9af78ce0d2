// Conversions between the engine's containers and Java arrays. Builders make the arrays that
// loadKVR hands to its callbacks; readers turn the arrays given to updateKVR into engine lists.
// All of them run inside one native call on that call's BridgeContext.
#pragma once

#include <jni.h>

#include <functional>
#include <memory>

#include "bridge/bridge_context.h"
#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"

// Builders answer a new local reference, or null with a Java exception pending.

// String[] of n texts; textAt(i) null leaves element i the empty string every element starts as.
jobjectArray MakeJavaStringArrayOf(BridgeContext& context, int n,
                                   const std::function<const char*(int)>& textAt);
// The array's items in order; none gives a String[] of length 0.
jobjectArray MakeJavaStringArray(BridgeContext& context, const KVR_stringArray* items);

// None gives a double[] of length 0.
jdoubleArray MakeJavaDoubleArray(BridgeContext& context, const KVR_doubleArray* items);
// n doubles from a buffer (a table's cells); null buffer or n of 0 gives length 0.
jdoubleArray MakeJavaDoubleArrayFromBuffer(BridgeContext& context, const double* buffer, int n);
jintArray MakeJavaIntArray(BridgeContext& context, const KVR_intArray& items);
// When the JVM has no room: the line "We're in trouble." and null, its error left pending.
jintArray MakeJavaIntArrayFromBuffer(BridgeContext& context, const int* buffer, int n);

// Readers answer a new engine list, or none. None comes with a Java exception pending when the
// JVM failed; a null or mistyped argument gives none without one, for the caller to report.

std::unique_ptr<KVR_doubleArray> JavaDoubleArrayToKvr(BridgeContext& context, jdoubleArray a);
std::unique_ptr<KVR_intArray> JavaIntArrayToKvr(BridgeContext& context, jintArray a);

// Element i, or null when i lies outside the array (or the array is null).
jobject GetObjectArrayElementChecked(BridgeContext& context, jobjectArray a, jint i);
// Element i as an engine list; none for a missing, null or mistyped element.
std::unique_ptr<KVR_doubleArray> GetDoubleArrayElement(BridgeContext& context, jobjectArray a,
                                                       jint i);
std::unique_ptr<KVR_intArray> GetIntArrayElement(BridgeContext& context, jobjectArray a, jint i);

// The texts of a String[] (or of an Object[] of strings) as a new string list. A null array or
// an element that is not a string throws java/lang/Exception naming `what`; none then, and none
// with the JVM's error pending when it fails.
std::unique_ptr<KVR_stringArray> JavaStringArrayToKvr(BridgeContext& context, jobjectArray a,
                                                      const char* what);

// True when the object is a String[]; the element type of an Object[] is not trusted.
bool IsJavaStringArray(BridgeContext& context, jobject o);
