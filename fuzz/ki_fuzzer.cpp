// libFuzzer target for the KI reader: whatever a .dxp file gives is written in the older text
// layout (the write a .dxp name gets) and read back by the .kvr reader, so that the
// older-layout writer meets every shape of network a hostile KI file can leave behind.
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
    return ReadWriteRead(data, size, kFormatKi, kFormatByExtension, kFormatKvr, "dxp");
}
