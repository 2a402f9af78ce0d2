// libFuzzer target for the reader of the engine's XML model format: the input is read as a
// .xkvr model file through the network's ReadFile with format 8, so that hostile XML meets the
// loader's handlers, the definitions they feed and the network's checks after a read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/network/network.h"
#include "formats/format_table.h"
#include "fuzz/read_write_read.h"
#include "vorne.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = "/tmp/vorne_xkvr_fuzz_" + std::to_string(getpid()) + ".xkvr";
    if (!WriteFuzzInput(input, data, size)) return 0;
    KVR_network net;
    net.ReadFile(input.c_str(), kFormatXkvr, nullptr);
    return 0;
}
