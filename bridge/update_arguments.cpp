/*
 * Checks the arguments of updateKVR in order and throws a Java exception for the first problem
 * found. The null checks must come before the length comparison, because GetArrayLength needs real
 * arrays.
 */
#include "bridge/update_arguments.h"

#include "bridge/bridge_context.h"

bool CheckUpdateArguments(JNIEnv* env, const UpdateArguments& args) {
    struct Required {
        jobject value;
        const char* name;
    };
    const Required required[] = {
        {args.inFile, "inFile"},
        {args.outFile, "outFile"},
        {args.nodeIds, "nodeIds"},
        {args.probabilities, "probabilities"},
        {args.netPropNames, "netPropNames"},
        {args.netPropValues, "netPropValues"},
        {args.nodePropNames, "nodePropNames"},
        {args.nodePropValues, "nodePropValues"},
        {args.diagnosisTypes, "diagnosisTypes"},
    };
    // The order of the table decides which name is reported: with inFile and nodeIds both null,
    // the message names inFile.
    for (const Required& r : required) {
        if (!r.value) {
            ThrowJavaException(env,
                               FormatText("C++ error: updateKVR() argument %s is null.", r.name));
            return false;
        }
    }
    // Three identifiers with two number arrays are refused here. The lengths of the property
    // arrays are not compared.
    if (env->GetArrayLength(args.nodeIds) != env->GetArrayLength(args.probabilities)) {
        ThrowJavaException(
            env, "C++ array of node IDs and array of probabilities are of unequal length.");
        return false;
    }
    return true;
}
