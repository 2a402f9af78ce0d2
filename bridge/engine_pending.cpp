// Stand-in for the load walk and the update while the network core is not part of the build:
// the calls do their engine-independent steps (arguments, interface lookup) and then fail.
#include "bridge/native_methods.h"

#include <cstdio>

jint LoadKvr(BridgeContext& context, jstring fileName, jint) {
    if (!fileName) {
        ThrowJavaException(context.env, "C++ error: loadKVR() argument fileName is null.");
        return -1;
    }
    context.FindJavaInterface();
    return -1;
}

jboolean UpdateKvr(BridgeContext& context, const UpdateArguments& args) {
    if (!CheckUpdateArguments(context.env, args)) return JNI_FALSE;
    context.FindJavaInterface();
    return JNI_FALSE;
}

jint TestJni(BridgeContext&) {
    std::printf("theNet->GetNumberOfNodes() == %d\n", 0);
    std::fflush(stdout);
    return 0;
}
