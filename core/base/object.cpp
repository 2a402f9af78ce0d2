/*
 * Default virtual operations that only set state bits and return 0, ignoring their argument.
 */
#include "core/base/object.h"

int KVR_object::CleanUp(int) {
    SetReady();
    return 0;
}

int KVR_object::CheckReadiness(int) {
    SetReady();
    return 0;
}

int KVR_object::CheckConsistency(int) {
    SetConsistent();
    return 0;
}

KVR_object::~KVR_object() {
    KVR_object::CleanUp(0);
}
