// The operations behind the exported native methods, each working on the BridgeContext of the
// export name set that was called. native_methods.cpp holds the exports themselves.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/bridge_context.h"
#include "bridge/update_arguments.h"

// What loadKVR answers Java when the load failed (a success answers the main submodel's
// handle).
constexpr jint kLoadFailed = -1;

jint LoadKvr(BridgeContext& context, jstring fileName, jint format);
jboolean UpdateKvr(BridgeContext& context, const UpdateArguments& args);
jint TestJni(BridgeContext& context);

// Reads a model file into a new current network of the context (a negative format code counts
// as 0, by extension): 0 read; -1 syntax error, with the Java exception thrown; 1 any other
// failure. The new network stays the current one whatever the result.
int ReadNetworkFile(BridgeContext& context, const std::string& path, int format);
