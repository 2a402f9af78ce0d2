// libFuzzer target for the reader of the engine's XML model format: the input is read as a
// .xkvr model file through the network's ReadFile with format 8, so that hostile XML meets the
// loader's handlers, the definitions they feed and the network's checks after a read.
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
    return ReadOnce(data, size, kFormatXkvr, "xkvr");
}
