// Installs the inference layer's entries into the network core (see
// core/network/inference_entries.h). Called once by KVR_InitializeEngine.
#pragma once

int KVR_RegisterInference();
