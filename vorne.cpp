// The engine's one start: fills the tables through which the network core reaches the layers
// above it (the definition classes and the inference entries).
#include "vorne.h"

#include <mutex>

#include "definitions/definition_classes.h"
#include "inference/inference_setup.h"

int KVR_InitializeEngine() {
    static std::once_flag once;
    static int status = kNoError;
    std::call_once(once, [] {
        int definitions = KVR_RegisterDefinitionClasses();
        int inference = KVR_RegisterInference();
        status = definitions != kNoError ? definitions : inference;
    });
    return status;
}
