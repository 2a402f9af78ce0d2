// KVR_textFile: the line-oriented file of the text-format speakers. Written, it keeps the
// output column, an indentation and a line width, and breaks long lines at blanks, ending each
// broken line with a continuation string; read, it hands out whole lines and counts them for
// the line numbers of error messages.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/base/object.h"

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
    // is already open is closed first.
    int Open(const char* path, int mode);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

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
    int Emit(const std::string& out);
    // One character of input with CR LF turned into LF; EOF at the end.
    int GetChar();

    std::FILE* file_ = nullptr;
    int status_;
    int line_ = 0;
    int width_ = 70;
    int column_ = 0;
    int indentLevel_ = 0;
    int indentWidth_ = 1;
    std::string continuation_;
};
