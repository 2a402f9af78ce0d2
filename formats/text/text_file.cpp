#include "formats/text/text_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "formats/regular_file.h"
#include "formats/replacement_file.h"

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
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

// Only a regular file is read.
int KVR_textFile::OpenForReading(const char* path) {
    std::string reason;
    file_ = vorne::OpenRegularFile(path, reason);
    if (!file_) return ReportOpenFailure(path, reason);
    // Blocks are read straight into the reader's buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    reader_.Attach(file_);
    return kNoError;
}

int KVR_textFile::OpenForWriting(const char* path) {
    std::string reason;
    if (replacement_.Open(path, reason) != 0) return ReportOpenFailure(path, reason);
    file_ = replacement_.Stream();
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

// Closes a stream that was read; a write's stream belongs to the replacement.
int KVR_textFile::CloseStream() {
    int error = 0;
    if (std::fclose(file_) != 0) error = errno;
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
    status_ = kFileIoFailed;
    if (mode != kWriteMode) {
        CloseStream();
        return kNoError;
    }
    FlushPending();
    file_ = nullptr;
    if (const int error = replacement_.Commit(!failed_)) Fail(error);
    if (!failed_) return kNoError;
    if (error_ == 0) return kFileIoFailed;  // a refusal: logged when it was made
    const std::string message = "ERROR: Writing '" + path_ + "' failed: " + Reason(error_);
    return KVR_errorLog::Instance()->ReportError(kFileIoFailed, message.c_str());
}

int KVR_textFile::Finish(int status) {
    if (status == kNoError) return Close();
    Discard();
    return status;
}

void KVR_textFile::Discard() {
    if (!file_) return;
    if (mode_ == kWriteMode) {
        Fail(0);
        // A temporary file is removed unread; a device written in place gets what was
        // written, as it would have from the stream's own buffer.
        FlushPending();
        pending_.clear();
        file_ = nullptr;
        replacement_.Discard();
    } else {
        CloseStream();
    }
    mode_ = 0;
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
            // A word longer than a line: cut it after the character that did not fit, but
            // not inside a run of backslashes where that leaves an odd one before a mark that
            // begins with a backslash: an escaped text's \\ would be split, and its last
            // backslash would escape the mark's instead of the reader seeing the mark.
            size_t end = i + 1;
            if (!continuation_.empty() && continuation_[0] == '\\' && end - taken > 1) {
                size_t run = 0;
                while (run < end && text[end - 1 - run] == '\\') ++run;
                if (run % 2 == 1) --end;
            }
            out.append(text + taken, end - taken);
            i = end;
        } else {
            i = taken;  // the word moves whole to the next line
        }
        out += continuation_;
        out += '\n';
        column_ = 0;
        if (mode == kIndentedMode) AppendIndent(out);
        if (i == n) break;
        // A reader skips the blanks that begin a continued line, and an escape does not end
        // the skipping: blanks of the text that fall there, or follow escapes there, are kept
        // by the mark that ends it (backslash, vertical bar).
        if (!continuation_.empty() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\b' ||
                                       text[i] == '\\')) {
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
