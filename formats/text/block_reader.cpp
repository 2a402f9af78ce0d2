#include "formats/text/block_reader.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace vorne {

BlockReader::BlockReader(size_t blockSize) : blockSize_(blockSize > 0 ? blockSize : 1) {}

void BlockReader::Attach(std::FILE* file) {
    // The block is made for the first file read: a text file that only writes needs none.
    if (file && !block_) block_.reset(new (std::nothrow) char[blockSize_]);
    file_ = file;
    next_ = end_ = 0;
    error_ = file && !block_ ? ENOMEM : 0;
}

bool BlockReader::Refill() {
    next_ = end_ = 0;
    if (!file_ || error_) return false;
    const size_t n = std::fread(block_.get(), 1, blockSize_, file_);
    if (n == 0 && std::ferror(file_)) error_ = errno ? errno : EIO;
    end_ = n;
    return n > 0;
}

int BlockReader::GetChar() {
    if (next_ == end_ && !Refill()) return EOF;
    const char c = block_[next_++];
    if (c != '\r') return static_cast<unsigned char>(c);
    if (next_ == end_ && !Refill()) return '\r';
    if (block_[next_] != '\n') return '\r';
    ++next_;
    return '\n';
}

int BlockReader::ReadLine(std::string& line, size_t maxLength) {
    line.clear();
    while (true) {
        if (next_ == end_ && !Refill()) break;
        const char* start = block_.get() + next_;
        const size_t available = end_ - next_;
        const void* newline = std::memchr(start, '\n', available);
        const size_t taken =
            newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) + 1
                    : available;
        line.append(start, taken);
        next_ += taken;
        if (newline) {
            // A CR before the newline, in this block or at the end of the one before, goes.
            const size_t n = line.size();
            if (n >= 2 && line[n - 2] == '\r') line.erase(n - 2, 1);
            break;
        }
        // A CR that ends the block may yet be followed by a newline: it counts only then.
        const size_t counted = line.back() == '\r' ? line.size() - 1 : line.size();
        if (counted > maxLength) {
            line.resize(maxLength);
            return kTooLong;
        }
    }
    if (line.size() > maxLength) {
        line.resize(maxLength);
        return kTooLong;
    }
    return line.empty() ? kEnd : kLine;
}

}  // namespace vorne
