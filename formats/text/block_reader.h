// vorne::BlockReader: the input side of KVR_textFile. It takes the file in large blocks and
// hands out lines (or single characters) from them, so that a read costs one system call per
// block rather than a library call per character. A CR LF pair is one newline wherever the
// block boundary falls; a lone CR stays.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace vorne {

class BlockReader {
  public:
    static constexpr size_t kDefaultBlockSize = size_t(1) << 16;

    // The answers of ReadLine.
    static constexpr int kLine = 0;
    static constexpr int kEnd = 1;      // nothing left (or a read failed, see Error)
    static constexpr int kTooLong = 2;  // the line holds its first maxLength characters

    explicit BlockReader(size_t blockSize = kDefaultBlockSize);

    // Starts reading the stream (not owned) from its current position; null stops reading.
    // The stream is read with fread in whole blocks: it should have no buffer of its own.
    void Attach(std::FILE* file);

    // The next character with CR LF turned into LF; EOF at the end.
    int GetChar();
    // The whole next line, its newline included when it has one. kTooLong when the line holds
    // more than maxLength characters: line then holds the first maxLength.
    int ReadLine(std::string& line, size_t maxLength);

    // errno of the read that failed, 0 when none did; a failed read ends the input.
    int Error() const { return error_; }

  private:
    // Takes the next block; false at the end of the input.
    bool Refill();

    std::unique_ptr<char[]> block_;
    size_t blockSize_;
    size_t next_ = 0;
    size_t end_ = 0;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

}  // namespace vorne
