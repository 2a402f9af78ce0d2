// ReplacementFile: how every model file is written. The bytes go to a new hidden file beside
// the target, which replaces the target only once every byte, the flush, the sync and the
// close succeeded; a failed or unfinished write leaves the old file as it was, and a file left
// by a killed process ends in ".tmp", which no model format claims. A character device
// (/dev/full, say) is written in place, since renaming over it would replace the device.
#pragma once

#include <cstdio>
#include <string>

namespace vorne {

// What a path of the given st_mode that is no regular file names ("a directory", "a FIFO",
// "a device", ...), for the messages that refuse it.
const char* FileKindName(unsigned mode);

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Discard(); }

    // Opens path for writing; 0, or the errno of the failure with reason set to what a
    // message should say. A path that exists and is neither a regular file nor a character
    // device is refused (errno EINVAL) with a reason that names what it is. A symbolic link
    // stays a link: the file it names is the one replaced, keeping its permissions.
    int Open(const char* path, std::string& reason);
    std::FILE* Stream() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }

    // Finishes the write: flushes, syncs and closes, then, when complete is true and every
    // step succeeded, renames the new file over the target. Answers 0, or the errno of the
    // first failure; the new file is removed unless it became the target.
    int Commit(bool complete);
    // Abandons the write: the target stays as it was.
    void Discard();

  private:
    int CloseStream();

    std::FILE* file_ = nullptr;
    std::string tempPath_;   // the file written in place of the target; empty: in place
    std::string finalPath_;  // what the temporary file replaces
};

}  // namespace vorne
