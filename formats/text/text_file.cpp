#include "formats/text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// What a path that is no regular file names, for the message that refuses it.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string DirectoryOf(const std::string& path) {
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
    int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // best effort: the rename itself has already happened
    ::close(fd);
}

}  // namespace

KVR_textFile::KVR_textFile() : status_(kFileIoFailed) {
    SetFlags(kReady | kConsistent);
}

KVR_textFile::~KVR_textFile() {
    // A file still open here was never finished by its writer: its target stays as it was.
    Discard();
}

int KVR_textFile::Open(const char* path, int mode) {
    Close();
    if (mode != kReadMode && mode != kWriteMode) return status_ = kFileIoFailed;
    failed_ = false;
    error_ = 0;
    tempPath_.clear();
    finalPath_.clear();
    path_ = path ? path : "";
    if (!path) return ReportOpenFailure("", "no file name");
    int status = mode == kReadMode ? OpenForReading(path) : OpenForWriting(path);
    if (status) return status;
    mode_ = mode;
    line_ = 0;
    return status_ = kNoError;
}

int KVR_textFile::ReportOpenFailure(const char* path, const std::string& reason) {
    status_ = kFileIoFailed;
    const std::string message = std::string("OPEN FILE FAILED: '") + path + "': " + reason;
    return KVR_errorLog::Instance()->ReportError(kFileIoFailed, message.c_str());
}

// Opened without blocking and looked at before anything is read: opening a FIFO would wait
// for a writer, and a directory or a device would be read for ever or not at all.
int KVR_textFile::OpenForReading(const char* path) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReportOpenFailure(path, Reason(errno));
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return ReportOpenFailure(path, Reason(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReportOpenFailure(path, std::string("it is ") + KindOf(info.st_mode) +
                                           ", not a regular file");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = fdopen(fd, "rb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        return ReportOpenFailure(path, Reason(error));
    }
    // Blocks are read straight into the reader's buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    reader_.Attach(file_);
    return kNoError;
}

int KVR_textFile::OpenForWriting(const char* path) {
    std::string target = path;
    struct stat info;
    bool exists = stat(path, &info) == 0;
    if (exists && S_ISCHR(info.st_mode)) {
        file_ = std::fopen(path, "wb");
        return file_ ? kNoError : ReportOpenFailure(path, Reason(errno));
    }
    if (exists && !S_ISREG(info.st_mode))
        return ReportOpenFailure(path, std::string("it is ") + KindOf(info.st_mode) +
                                           ", not a regular file");
    // A symbolic link stays a link: the file it names is the one replaced.
    struct stat link;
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
        return ReportOpenFailure(path, Reason(error));
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        unlink(tempPath_.c_str());
        tempPath_.clear();
        return ReportOpenFailure(path, Reason(error));
    }
    finalPath_ = target;
    return kNoError;
}

std::string KVR_textFile::DescribeFailure() const {
    return "'" + path_ + "': " + (error_ ? Reason(error_) : std::string("refused"));
}

void KVR_textFile::Fail(int error) {
    if (!failed_) error_ = error;
    failed_ = true;
    status_ = kFileIoFailed;
}

void KVR_textFile::Refuse(int code, const std::string& reason) {
    if (!failed_) {
        const std::string message = "ERROR: Writing '" + path_ + "' refused: " + reason;
        KVR_errorLog::Instance()->ReportError(code, message.c_str());
    }
    Fail(0);
}

int KVR_textFile::CloseStream(int mode) {
    int error = 0;
    if (mode == kWriteMode) {
        if (FlushPending()) error = error_ ? error_ : EIO;
        if (!error && std::fflush(file_) != 0) error = errno;
        // The data reaches the disk before the rename makes it the model; a device cannot
        // always be synced, and need not be.
        if (!error && !tempPath_.empty() && fsync(fileno(file_)) != 0) error = errno;
    }
    if (std::fclose(file_) != 0 && !error) error = errno;
    file_ = nullptr;
    reader_.Attach(nullptr);
    return error;
}

int KVR_textFile::Close() {
    if (!file_) {
        status_ = kFileIoFailed;
        return kNoError;
    }
    const int mode = mode_;
    mode_ = 0;
    const int error = CloseStream(mode);
    status_ = kFileIoFailed;
    if (mode != kWriteMode) return kNoError;
    if (error) Fail(error);
    if (!failed_ && !tempPath_.empty() && std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        Fail(errno);
    if (failed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
    if (!failed_ && !tempPath_.empty()) SyncDirectory(finalPath_);
    tempPath_.clear();
    if (!failed_) return kNoError;
    if (error_ == 0) return kFileIoFailed;  // a refusal: logged when it was made
    const std::string message = "ERROR: Writing '" + path_ + "' failed: " + Reason(error_);
    return KVR_errorLog::Instance()->ReportError(kFileIoFailed, message.c_str());
}

void KVR_textFile::Discard() {
    if (!file_) return;
    if (mode_ == kWriteMode && !tempPath_.empty()) Fail(0);
    // A temporary file is removed unread; a device written in place gets what was written,
    // as it would have from the stream's own buffer.
    if (mode_ == kWriteMode && tempPath_.empty()) FlushPending();
    pending_.clear();
    mode_ = 0;
    CloseStream(0);
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
    status_ = kFileIoFailed;
}

void KVR_textFile::NoteReadFailure() {
    if (reader_.Error()) Fail(reader_.Error());
}

int KVR_textFile::ReadLine(char* buffer, int size) {
    if (!file_) return status_ = kFileIoFailed;
    if (!buffer || size < 2) return status_ = kOutOfRange;
    int n = 0;
    int c = EOF;
    while (n < size - 1 && (c = reader_.GetChar()) != EOF) {
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    if (n == 0) NoteReadFailure();
    if (n == 0) return status_ = failed_ ? kFileIoFailed : kEndOfFileWhileReading;
    ++line_;
    return status_ = kNoError;
}

int KVR_textFile::ReadLine(std::string& line, size_t maxLength) {
    line.clear();
    if (!file_) return status_ = kFileIoFailed;
    const int answer = reader_.ReadLine(line, maxLength);
    if (answer == vorne::BlockReader::kTooLong) return status_ = kFileIoFailed;
    NoteReadFailure();
    if (line.empty()) return status_ = failed_ ? kFileIoFailed : kEndOfFileWhileReading;
    ++line_;
    return status_ = kNoError;
}

int KVR_textFile::IndentMore() {
    if (indentWidth_ * indentLevel_ >= kMaxWidth) return kOutOfRange;
    ++indentLevel_;
    return kNoError;
}

int KVR_textFile::IndentLess() {
    if (indentLevel_ < 1) return kOutOfRange;
    --indentLevel_;
    return kNoError;
}

int KVR_textFile::SetIndentWidth(int n) {
    if (n < 0 || n > width_ - 1) return kOutOfRange;
    indentWidth_ = n;
    return kNoError;
}

int KVR_textFile::SetWidth(int n) {
    if (n < 0 || n < indentWidth_ + 1) return kOutOfRange;
    width_ = n > kMaxWidth ? kMaxWidth : n;
    return kNoError;
}

int KVR_textFile::SetContinuation(const char* text) {
    continuation_.clear();
    if (text) continuation_.assign(text, strnlen(text, kMaxContinuationLength));
    return kNoError;
}

void KVR_textFile::AppendIndent(std::string& out) {
    if (indentLevel_ < 1) return;
    out.append(static_cast<size_t>(Indentation()), ' ');
    column_ += Indentation();
}

int KVR_textFile::FlushIfFull() {
    return pending_.size() >= kWriteBlockSize ? FlushPending() : kNoError;
}

int KVR_textFile::FlushPending() {
    if (pending_.empty()) return kNoError;
    const bool written = std::fwrite(pending_.data(), 1, pending_.size(), file_) == pending_.size();
    pending_.clear();
    if (written) return kNoError;
    Fail(errno);
    return kFileIoFailed;
}

int KVR_textFile::WriteIndent() {
    if (!file_) return status_ = kFileIoFailed;
    AppendIndent(pending_);
    if (FlushIfFull()) return kFileIoFailed;
    return status_ = kNoError;
}

int KVR_textFile::Write(const char* text, int mode) {
    if (!file_) return status_ = kFileIoFailed;
    if (!text) return kNoError;
    for (const char* p = text; *p;) {
        const char* newline = std::strchr(p, '\n');
        if (!newline) {
            const size_t n = std::strlen(p);
            pending_.append(p, n);
            column_ += static_cast<int>(n);
            break;
        }
        pending_.append(p, static_cast<size_t>(newline - p) + 1);
        column_ = 0;
        p = newline + 1;
        if (mode == kIndentedMode && *p) AppendIndent(pending_);
    }
    if (FlushIfFull()) return kFileIoFailed;
    return status_ = kNoError;
}

// The current line holds the columns 0 to width; a character that would fall on column
// width + 1 forces a break, made at the last blank or tab of the characters taken since the
// text (or the previous break) began.
int KVR_textFile::WriteWrapped(const char* text, int mode) {
    if (!file_) return status_ = kFileIoFailed;
    if (!text) return kNoError;
    const size_t n = std::strlen(text);
    size_t i = 0;
    std::string& out = pending_;
    // The column up to which a line holds nothing of the text yet: the indentation, and after
    // a break the mark that may follow it. A word that does not fit a line begun there is cut.
    int emptyUpTo = Indentation();
    while (true) {
        const int startColumn = column_;
        const size_t taken = i;
        while (i < n && text[i] != '\n' && column_ <= width_) {
            ++i;
            ++column_;
        }
        if (i < n && text[i] == '\n') {
            out.append(text + taken, i - taken + 1);
            column_ = 0;
            if (++i < n && mode == kIndentedMode) AppendIndent(out);
            continue;
        }
        if (i == n) {
            out.append(text + taken, i - taken);
            break;
        }
        // Candidates run from the character that did not fit back to the second one taken.
        size_t breakAt = n;
        for (size_t k = i; i > taken && k > taken; --k) {
            if (text[k] == ' ' || text[k] == '\t') {
                breakAt = k;
                break;
            }
        }
        if (breakAt != n) {
            out.append(text + taken, breakAt - taken + 1);
            i = breakAt + 1;
        } else if (startColumn <= emptyUpTo) {
            // A word longer than a line: cut it after the character that did not fit.
            out.append(text + taken, i - taken + 1);
            ++i;
        } else {
            i = taken;  // the word moves whole to the next line
        }
        out += continuation_;
        out += '\n';
        column_ = 0;
        if (mode == kIndentedMode) AppendIndent(out);
        if (i == n) break;
        // A reader skips the blanks that begin a continued line: blanks of the text that fall
        // there are kept by the mark that ends the skipping (backslash, vertical bar).
        if (!continuation_.empty() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\b')) {
            out += "\\|";
            column_ += 2;
        }
        emptyUpTo = column_ > Indentation() ? column_ : Indentation();
    }
    if (FlushIfFull()) return kFileIoFailed;
    return status_ = kNoError;
}

int KVR_textFile::WriteChecked(const char* text, int mode) {
    if (!file_) return status_ = kFileIoFailed;
    if (!text) return kNoError;
    return WriteWrapped(text, mode);
}

int KVR_textFile::WriteLine(const char* text, int mode) {
    if (!file_) return status_ = kFileIoFailed;
    if (!text) return kNoError;
    if (WriteIndent()) return kFileIoFailed;
    return WriteWrapped(text, mode);
}
