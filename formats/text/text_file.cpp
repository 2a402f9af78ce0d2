#include "formats/text/text_file.h"

#include <cstring>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"

KVR_textFile::KVR_textFile() : status_(kFileIoFailed) {
    SetFlags(kReady | kConsistent);
}

KVR_textFile::~KVR_textFile() {
    Close();
}

int KVR_textFile::Open(const char* path, int mode) {
    Close();
    if (mode != kReadMode && mode != kWriteMode) return status_ = kFileIoFailed;
    file_ = path ? std::fopen(path, mode == kReadMode ? "rb" : "wb") : nullptr;
    if (!file_) {
        status_ = kFileIoFailed;
        return KVR_errorLog::Instance()->ReportError(kFileIoFailed, "OPEN FILE FAILED");
    }
    line_ = 0;
    return status_ = kNoError;
}

void KVR_textFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    status_ = kFileIoFailed;
}

int KVR_textFile::GetChar() {
    int c = std::getc(file_);
    if (c != '\r') return c;
    int next = std::getc(file_);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file_);
    return '\r';
}

int KVR_textFile::ReadLine(char* buffer, int size) {
    if (!file_) return status_ = kFileIoFailed;
    if (!buffer || size < 2) return status_ = kOutOfRange;
    int n = 0;
    int c = EOF;
    while (n < size - 1 && (c = GetChar()) != EOF) {
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    if (n == 0) return status_ = std::ferror(file_) ? kFileIoFailed : kEndOfFileWhileReading;
    ++line_;
    return status_ = kNoError;
}

int KVR_textFile::ReadLine(std::string& line, size_t maxLength) {
    line.clear();
    if (!file_) return status_ = kFileIoFailed;
    int c;
    while ((c = GetChar()) != EOF) {
        if (line.size() >= maxLength) return status_ = kFileIoFailed;
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (line.empty()) return status_ = std::ferror(file_) ? kFileIoFailed : kEndOfFileWhileReading;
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

int KVR_textFile::Emit(const std::string& out) {
    if (out.empty()) return kNoError;
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size()) return status_ = kFileIoFailed;
    return kNoError;
}

int KVR_textFile::WriteIndent() {
    if (!file_) return status_ = kFileIoFailed;
    std::string out;
    AppendIndent(out);
    if (Emit(out)) return kFileIoFailed;
    return status_ = kNoError;
}

int KVR_textFile::Write(const char* text, int mode) {
    if (!file_) return status_ = kFileIoFailed;
    if (!text) return kNoError;
    std::string out;
    for (const char* p = text; *p; ++p) {
        out += *p;
        if (*p != '\n') {
            ++column_;
            continue;
        }
        column_ = 0;
        if (mode == kIndentedMode && p[1]) AppendIndent(out);
    }
    if (Emit(out)) return kFileIoFailed;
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
    std::string out;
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
        } else if (startColumn <= Indentation()) {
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
    }
    if (Emit(out)) return kFileIoFailed;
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
