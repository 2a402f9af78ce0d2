// libFuzzer target for the engine's text format: the input is read as a .kvr model file
// through the network's ReadFile. The write and the read back are the round-trip target's.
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
    static const std::string input = "/tmp/vorne_kvr_fuzz_" + std::to_string(getpid()) + ".kvr";
    if (!WriteFuzzInput(input, data, size)) return 0;
    KVR_network net;
    net.ReadFile(input.c_str(), kFormatKvr, nullptr);
    return 0;
}
