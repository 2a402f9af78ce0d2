// What the model-file targets share: the input is written to a scratch file and read through
// the network's ReadFile in one format, and whatever was read is written and read back once
// more, so that the writer meets every shape of network a hostile file can leave behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/network/network.h"

inline int FuzzReadWriteRead(const uint8_t* data, size_t size, int formatCode,
                             const char* extension) {
    static const std::string stem = "/tmp/vorne_fuzz_" + std::to_string(getpid()) + "_";
    const std::string input = stem + "in." + extension;
    const std::string output = stem + "out." + extension;
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    KVR_network net;
    if (net.ReadFile(input.c_str(), formatCode, nullptr) != 0) return 0;
    if (net.WriteFile(output.c_str(), formatCode, nullptr) != 0) return 0;
    KVR_network back;
    back.ReadFile(output.c_str(), formatCode, nullptr);
    return 0;
}
