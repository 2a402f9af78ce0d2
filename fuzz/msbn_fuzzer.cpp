// libFuzzer target for the MSBN reader, and for its writer on whatever the reader left.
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
    return ReadWriteRead(data, size, kFormatMsbn, "dsc");
}
