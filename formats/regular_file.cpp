/*
 * Opens a regular file as a stdio stream and measures files by path. The type check runs on the
 * descriptor already open, so the file tested is the file read even if the path is renamed in
 * between.
 */
#include "formats/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "formats/replacement_file.h"

namespace vorne {

std::FILE* OpenRegularFile(const char* path, std::string& reason) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::generic_category().message(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        // errno is taken before close, which may overwrite it.
        reason = std::generic_category().message(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = std::string("it is ") + FileKindName(info.st_mode) + ", not a regular file";
        ::close(fd);
        return nullptr;
    }
    // Drops only the nonblocking bit, which served the open. Once fdopen succeeds, the stream owns
    // fd and fclose releases it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        reason = std::generic_category().message(errno);
        ::close(fd);
    }
    return file;
}

long long FileByteCount(const char* path) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long long>(bytes);
}

}  // namespace vorne
