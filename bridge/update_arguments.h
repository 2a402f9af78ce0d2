// The arguments of updateKVR as the JVM passes them, and the checks made on them before the
// call does anything else, so no null or mistyped array from Java reaches a JNI array function.
#pragma once

#include <jni.h>

// The arguments of updateKVR after the environment and the calling object.
struct UpdateArguments {
    jstring inFile;
    jint inFormat;
    jstring outFile;
    jint outFormat;
    jobjectArray nodeIds;
    jobjectArray probabilities;
    jobjectArray netPropNames;
    jobjectArray netPropValues;
    jobjectArray nodePropNames;
    jobjectArray nodePropValues;
    jobjectArray diagnosisTypes;
};

// Every array and path given, and as many node identifiers as number arrays. False with a
// Java exception thrown; nothing has been read or written then.
bool CheckUpdateArguments(JNIEnv* env, const UpdateArguments& args);
