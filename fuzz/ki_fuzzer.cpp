// libFuzzer target for the KI reader: the input is read as a .dxp model file through the
// network's ReadFile, and whatever was read is written in the older text layout (the write a
// .dxp name gets) and read back by the .kvr reader, so that the older-layout writer meets every
// shape of network a hostile KI file can leave behind.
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
    static const std::string input = FuzzScratchPath("in.dxp");
    static const std::string output = FuzzScratchPath("out.dxp");
    if (!WriteFuzzInput(input, data, size)) return 0;
    KVR_network net;
    if (net.ReadFile(input.c_str(), kFormatKi, nullptr) != 0) return 0;
    if (net.WriteFile(output.c_str(), kFormatByExtension, nullptr) != 0) return 0;
    KVR_network back;
    back.ReadFile(output.c_str(), kFormatKvr, nullptr);
    return 0;
}
