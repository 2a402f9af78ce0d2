// libFuzzer target for the engine's text format: the input is read as a .kvr model file
// through the network's ReadFile. The write and the read back are the round-trip target's.
#include <cstddef>
#include <cstdint>

#include "formats/format_table.h"
#include "fuzz/read_write_read.h"
#include "vorne.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ReadOnce(data, size, kFormatKvr, "kvr");
}
