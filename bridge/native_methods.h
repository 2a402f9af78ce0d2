// The operations behind the exported native methods, each working on the BridgeContext of the
// export name set that was called. native_methods.cpp holds the exports themselves.
#pragma once

#include <jni.h>

#include "bridge/bridge_context.h"
#include "bridge/update_arguments.h"

jint LoadKvr(BridgeContext& context, jstring fileName, jint format);
jboolean UpdateKvr(BridgeContext& context, const UpdateArguments& args);
jint TestJni(BridgeContext& context);
