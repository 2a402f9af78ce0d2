// libFuzzer target for the MSBN reader: the input is read as a .dsc model file through the
// network's ReadFile, and whatever was read is written in MSBN and read back once more, so that
// the writer meets every shape of network a hostile file can leave behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/network/network.h"
#include "formats/format_table.h"
#include "vorne.h"

namespace {

std::string ScratchPath(const char* what) {
    return "/tmp/vorne_msbn_fuzz_" + std::to_string(getpid()) + "_" + what + ".dsc";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = ScratchPath("in");
    static const std::string output = ScratchPath("out");
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    KVR_network net;
    if (net.ReadFile(input.c_str(), kFormatMsbn, nullptr) != 0) return 0;
    if (net.WriteFile(output.c_str(), kFormatMsbn, nullptr) != 0) return 0;
    KVR_network back;
    back.ReadFile(output.c_str(), kFormatMsbn, nullptr);
    return 0;
}
