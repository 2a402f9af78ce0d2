// The body of the fuzz targets of the foreign text formats: the input is read as a model file
// of the format through the network's ReadFile, and whatever was read is written in the same
// format and read back once more, so that the writer meets every shape of network a hostile
// file can leave behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/network/network.h"
#include "vorne.h"

inline int ReadWriteRead(const uint8_t* data, size_t size, int format, const char* extension) {
    const std::string base = "/tmp/vorne_fuzz_" + std::to_string(getpid()) + "_";
    const std::string input = base + "in." + extension;
    const std::string output = base + "out." + extension;
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    KVR_network net;
    if (net.ReadFile(input.c_str(), format, nullptr) != 0) return 0;
    if (net.WriteFile(output.c_str(), format, nullptr) != 0) return 0;
    KVR_network back;
    back.ReadFile(output.c_str(), format, nullptr);
    return 0;
}
