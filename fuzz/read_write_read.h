// What the fuzz targets share: the input is written to a scratch file for the reader to open,
// and, for the model-file targets, read through the network's ReadFile in one format, written in
// the same format and read back once more, so that the writer meets every shape of network a
// hostile file can leave behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"

// A scratch file of this process, named so that targets running side by side never share one.
inline std::string FuzzScratchPath(const std::string& name) {
    return "/tmp/vorne_fuzz_" + std::to_string(getpid()) + "_" + name;
}

// The fuzzer's input as the file at path; false when it cannot be written.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// The input read through the network's ReadFile in that format, and nothing more.
inline int ReadOnce(const uint8_t* data, size_t size, int format, const char* extension) {
    const std::string input = FuzzScratchPath(std::string("in.") + extension);
    if (!WriteFuzzInput(input, data, size)) return 0;
    KVR_network net;
    net.ReadFile(input.c_str(), format, nullptr);
    return 0;
}

// Writing a table of millions of cells goes the same way as writing a small one, only slower
// than a fuzzer's time limit; a few bytes may declare such tables within the read budget, so
// those networks are read but not written.
inline bool SmallEnoughToWrite(KVR_network& net) {
    constexpr long long kMaxWrittenCells = 1 << 20;
    long long cells = 0;
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        KVR_node* node = net.GetNode(h);
        KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
        if (definition) cells += definition->GetSize();
        if (cells > kMaxWrittenCells) return false;
    }
    return true;
}

// For a format whose writer gives another format: the input is read in format, written in
// writeFormat under the same extension and read back in backFormat.
inline int ReadWriteRead(const uint8_t* data, size_t size, int format, int writeFormat,
                         int backFormat, const char* extension) {
    const std::string input = FuzzScratchPath(std::string("in.") + extension);
    const std::string output = FuzzScratchPath(std::string("out.") + extension);
    if (!WriteFuzzInput(input, data, size)) return 0;
    KVR_network net;
    if (net.ReadFile(input.c_str(), format, nullptr) != 0 || !SmallEnoughToWrite(net)) return 0;
    if (net.WriteFile(output.c_str(), writeFormat, nullptr) != 0) return 0;
    KVR_network back;
    back.ReadFile(output.c_str(), backFormat, nullptr);
    return 0;
}

inline int ReadWriteRead(const uint8_t* data, size_t size, int format, const char* extension) {
    return ReadWriteRead(data, size, format, format, format, extension);
}
