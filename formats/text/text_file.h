// KVR_textFile: the line-oriented file of the text-format speakers. Written, it keeps the
// output column, an indentation and a line width, and breaks long lines at blanks, ending each
// broken line with a continuation string; read, it hands out whole lines and counts them for
// the line numbers of error messages.
// A file written goes to a temporary file beside its target and replaces the target only when
// Close finds every write done: a failed or interrupted write leaves the previous file as it
// was. Only regular files are read, so a FIFO or a device never blocks a read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/base/object.h"
#include "formats/replacement_file.h"
#include "formats/text/block_reader.h"

class KVR_textFile : public KVR_object {
  public:
    static constexpr int kReadMode = -100;
    static constexpr int kWriteMode = -101;
    // Mode of the writers: the indentation follows every newline and every line break.
    static constexpr int kIndentedMode = 2;

    static constexpr int kMaxWidth = 1019;
    static constexpr size_t kMaxContinuationLength = 1020;

    KVR_textFile();
    KVR_textFile(const KVR_textFile&) = delete;
    KVR_textFile& operator=(const KVR_textFile&) = delete;
    ~KVR_textFile() override;

    // kReadMode or kWriteMode. Files are opened as bytes: a CR LF line end is read as one
    // newline on every platform (a lone CR stays), and a newline is written as LF. A file that
    // is already open is closed first. A failure is logged as "OPEN FILE FAILED: " with the
    // path and the system's reason; a path that names no regular file is refused for reading.
    // For writing, the text goes to a new hidden file ".<name>.<unique>.tmp" in the target's
    // directory (of a symbolic link: its target's), whose extension no format claims, so one
    // left by a killed process is never read as a model. A target that is a device (such as
    // /dev/null) is written in place, since it cannot be replaced.
    int Open(const char* path, int mode);
    // Written: flushes, syncs and closes the temporary file and renames it over the target,
    // unless a write failed, then removes it. kFileIoFailed, logged with the path and the
    // system's reason ("ERROR: Writing '<path>' failed: <reason>"), when anything failed.
    // Read: closes. Closed already: kNoError.
    int Close();
    // Closes a written file without replacing its target; the writer found its own fault.
    void Discard();
    // The end of every writer: its own failure (status non-zero) discards the file and is
    // answered; otherwise Close commits the file and answers whether every byte got there.
    int Finish(int status);
    bool IsOpen() const { return file_ != nullptr; }
    // A write since Open failed (or a writer refused a text, see Refuse).
    bool HasFailed() const { return failed_; }
    // "'<path>': <the system's reason>" of the first failure, for a reader's message.
    std::string DescribeFailure() const;
    // Marks the output failed for a reason of the writer's own, logged with the path; Close
    // then answers kFileIoFailed and keeps the target as it was.
    void Refuse(int code, const std::string& reason);

    // At most size - 1 characters up to and including the next newline, terminated; a longer
    // line arrives in pieces.
    int ReadLine(char* buffer, int size);
    // The whole next line, its newline included when it has one. A line longer than
    // maxLength is refused with kFileIoFailed (nothing logged) and the file is left failed.
    int ReadLine(std::string& line, size_t maxLength);

    int IndentMore();
    int IndentLess();
    int SetIndentWidth(int n);
    int SetWidth(int n);
    // Null empties it; a longer text keeps its first kMaxContinuationLength characters.
    int SetContinuation(const char* text);

    int WriteIndent();
    int Write(const char* text, int mode);
    int WriteWrapped(const char* text, int mode);
    int WriteChecked(const char* text, int mode);
    int WriteLine(const char* text, int mode);

    int GetStatus() const { return status_; }
    int GetLine() const { return line_; }
    int GetWidth() const { return width_; }
    int GetColumn() const { return column_; }
    int GetIndentLevel() const { return indentLevel_; }
    int GetIndentWidth() const { return indentWidth_; }
    const std::string& GetContinuation() const { return continuation_; }

  private:
    int Indentation() const { return indentLevel_ * indentWidth_; }
    // Appends the indentation to out and moves the column past it.
    void AppendIndent(std::string& out);
    // The text written is gathered in pending_ and put out in blocks of kWriteBlockSize.
    static constexpr size_t kWriteBlockSize = size_t(1) << 16;
    int FlushIfFull();
    int FlushPending();
    // Notes a failed read of the block reader.
    void NoteReadFailure();
    int OpenForReading(const char* path);
    int OpenForWriting(const char* path);
    // Notes the first failure of the file and its reason (errno, or 0 for a refusal).
    void Fail(int error);
    // "OPEN FILE FAILED: '<path>': <reason>", logged with kFileIoFailed.
    int ReportOpenFailure(const char* path, const std::string& reason);
    // Closes a stream that was read (a written one belongs to replacement_, which closes it);
    // the system's error of the close, or 0.
    int CloseStream();

    std::FILE* file_ = nullptr;
    // Reading takes the file in blocks; the stream's own buffer is not used for it.
    vorne::BlockReader reader_;
    std::string pending_;
    int mode_ = 0;
    std::string path_;       // as the caller named it, for messages
    vorne::ReplacementFile replacement_;  // a write's file: file_ is its stream
    bool failed_ = false;
    int error_ = 0;  // errno of the first failure; 0 with failed_: a refusal, already logged
    int status_;
    int line_ = 0;
    int width_ = 70;
    int column_ = 0;
    int indentLevel_ = 0;
    int indentWidth_ = 1;
    std::string continuation_;
};
