/*
 * Carries a write from Open to Commit or Discard through a temporary file that is renamed over the
 * target. Open sets file_ and, unless the target is a character device, tempPath_ and finalPath_;
 * the later steps test tempPath_ before they sync, rename or unlink. Commit and Discard close the
 * stream and clear both paths, so a repeated call does nothing and the object can be opened again.
 */
#include "formats/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vorne {

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

std::string DirectoryOf(const std::string& path) {
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result can always be
    // opened as a directory.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the new file of a write beside target: hidden, and ending in ".tmp", which names no
// model format. Its permissions are those of the file it replaces.
int CreateTemporaryBeside(const std::string& target, const struct stat* replaced,
                          std::string& tempPath) {
    // With process id 71 and counter 0, "/d/net" becomes "/d/.net.71-0.tmp". The atomic counter
    // keeps threads apart; O_EXCL makes a leftover of that name fail with EEXIST, and the next
    // number is tried.
    static std::atomic<unsigned> counter{0};
    const std::string stem = DirectoryOf(target) + "/." + NameOf(target) + ".";
    const mode_t mode = replaced ? (replaced->st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            if (replaced) fchmod(fd, mode);  // the umask does not narrow a replaced file's mode
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void SyncDirectory(const std::string& path) {
    // Syncing the directory makes the new name itself durable, since fsync on the file covers only
    // its contents.
    int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // best effort: the rename itself has already happened
    ::close(fd);
}

}  // namespace

const char* FileKindName(unsigned mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

int ReplacementFile::Open(const char* path, std::string& reason) {
    // Reopening abandons an unfinished earlier write.
    Discard();
    std::string target = path;
    struct stat info;
    bool exists = stat(path, &info) == 0;
    if (exists && S_ISCHR(info.st_mode)) {
        file_ = std::fopen(path, "wb");
        if (file_) return 0;
        const int error = errno;
        reason = Reason(error);
        return error;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        reason = std::string("it is ") + FileKindName(info.st_mode) + ", not a regular file";
        return EINVAL;
    }
    struct stat link;
    // stat followed the link, so info describes the file behind it. Resolving the path puts the
    // temporary file in that file's directory, where rename stays within one file system.
    if (exists && lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = realpath(path, nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    int fd = CreateTemporaryBeside(target, exists ? &info : nullptr, tempPath_);
    if (fd < 0) {
        const int error = errno;
        tempPath_.clear();
        reason = Reason(error);
        return error;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        unlink(tempPath_.c_str());
        tempPath_.clear();
        reason = Reason(error);
        return error;
    }
    finalPath_ = target;
    return 0;
}

// Needs an open stream. The first error is the one kept, and fclose runs even after a failed flush
// so that the stream is released.
int ReplacementFile::CloseStream() {
    int error = 0;
    if (std::fflush(file_) != 0) error = errno;
    // The data reaches the disk before the rename makes it the model; a device cannot always
    // be synced, and need not be.
    if (!error && !tempPath_.empty() && fsync(fileno(file_)) != 0) error = errno;
    if (std::fclose(file_) != 0 && !error) error = errno;
    file_ = nullptr;
    return error;
}

int ReplacementFile::Commit(bool complete) {
    if (!file_) return 0;
    int error = CloseStream();
    if (complete && !error && !tempPath_.empty() &&
        std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        error = errno;
    // With complete false, a clean close still answers 0, but the temporary file is removed. A
    // failed rename sets error and ends the same way.
    const bool replaced = complete && !error;
    if (!replaced && !tempPath_.empty()) unlink(tempPath_.c_str());
    if (replaced && !tempPath_.empty()) SyncDirectory(finalPath_);
    tempPath_.clear();
    finalPath_.clear();
    return error;
}

void ReplacementFile::Discard() {
    if (!file_) return;
    // The result of fclose is ignored because the temporary file is deleted next.
    std::fclose(file_);
    file_ = nullptr;
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
    finalPath_.clear();
}

}  // namespace vorne
