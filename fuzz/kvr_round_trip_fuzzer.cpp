// libFuzzer target for the writer of the engine's text format: whatever a hostile .kvr file
// leaves in a network is written, read back and written again, and the second text must equal
// the first, so that nothing a model holds is lost or changed by a write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/network/network.h"
#include "formats/format_table.h"
#include "fuzz/read_write_read.h"
#include "vorne.h"

namespace {

// A memory file system where there is one: every write syncs its file before the rename.
std::string ScratchPath(const char* what) {
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/vorne_kvr_round_trip_" + std::to_string(getpid()) + "_" + what + ".kvr";
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = ScratchPath("in");
    static const std::string first = ScratchPath("first");
    static const std::string second = ScratchPath("second");
    if (!WriteFuzzInput(input, data, size)) return 0;
    KVR_network net;
    if (net.ReadFile(input.c_str(), kFormatKvr, nullptr) != 0 || !SmallEnoughToWrite(net)) return 0;
    if (net.WriteFile(first.c_str(), kFormatKvr, nullptr) != 0) return 0;
    KVR_network back;
    if (back.ReadFile(first.c_str(), kFormatKvr, nullptr) != 0) std::abort();
    if (back.WriteFile(second.c_str(), kFormatKvr, nullptr) != 0) std::abort();
    if (ReadWhole(first) != ReadWhole(second)) std::abort();
    return 0;
}
