// KVR_fileFormat: the base of every model-file speaker. One speaker is made for one read or
// one write of one network; the base holds the output text file, the lexical analyser of a
// read and the current token, and gives the text formats their shared statement vocabulary:
// tokens of a kind, numbers, names = values;, lists in parentheses, blocks, and line-numbered
// error reports.
#pragma once

#include <memory>
#include <string>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/object.h"
#include "formats/text/lexical_analizer.h"
#include "formats/text/text_file.h"

class KVR_network;
class KVR_stringArray;

// A text speaker derives from this class through vorne::StatementReader
// (formats/text/statement_reader.h) and registers its factory in the format table
// (formats/format_table.cpp). Its ReadFile makes the analyser with OpenLexer (dialect 1 for the
// engine's text format, KI, XMLBIF and Netica, 2 Ergo, 3 Hugin, 4 MSBN) and reads each block
// through the statement loop: each key is tried with ReadFieldName, ReadBlockStart or
// ExpectToken (or picked from the block's keyword table), where kNotThisKeyword sends it to the
// next key; a statement no key fits, or one that fails, is reported with ReportError, skipped
// with SkipBlock, and its ';' consumed. Its WriteFile opens output_ with KVR_textFile::kWriteMode
// and writes with the field, list and block writers.

class KVR_fileFormat : public KVR_object {
  public:
    // Longest text a writer puts out: the longest string a reader takes back (the analyser
    // refuses a string once it holds its token limit). A longer text is never cut (the model
    // would change without a word): the write is refused with a message and the file it
    // would have replaced stays as it was.
    static constexpr size_t kMaxWrittenText = KVR_lexicalAnalizer::kMaxTokenLength - 1;

    explicit KVR_fileFormat(KVR_network* network);
    KVR_fileFormat(const KVR_fileFormat&) = delete;
    KVR_fileFormat& operator=(const KVR_fileFormat&) = delete;
    ~KVR_fileFormat() override;

    // The virtual operations, in the order the speakers rely on.
    virtual int ReadFile(const char* path) = 0;
    virtual int WriteFile(const char* path) = 0;
    // Only the XML speaker relaxes the network's tests while it reads, or takes a handler.
    virtual bool SkipsIdCheckOnRead() const { return false; }
    virtual bool SkipsCycleCheckOnRead() const { return false; }
    virtual void SetExtension(void* /*handler*/) {}
    // Skips a bad statement up to its ';' (braces inside counted), which is left current.
    virtual int SkipBlock();
    virtual int SkipUnknownBlock();
    // ( items ) appended to the list; the string lists must be ready (else kNotReady).
    virtual int ReadIdentifierList(KVR_stringArray& list);
    virtual int ReadStringList(KVR_stringArray& list);
    virtual int ReadDoubleList(KVR_doubleArray& list);
    virtual int ReadIntList(KVR_intArray& list);
    // KEY = ( items ): kNotThisKeyword (nothing consumed) unless the next token is the
    // identifier key (matched without regard to case); a missing "=" is logged.
    int ReadIdentifierListField(const char* key, KVR_stringArray& list);
    int ReadStringListField(const char* key, KVR_stringArray& list);
    int ReadDoubleListField(const char* key, KVR_doubleArray& list);
    int ReadIntListField(const char* key, KVR_intArray& list);
    // flag 0 writes the list's items, any other value every allocated slot.
    virtual int WriteIdentifierListField(const char* name, const KVR_stringArray& list, int flag);
    virtual int WriteIdentifierList(const KVR_stringArray& list, int flag);
    virtual int WriteStringListField(const char* name, const KVR_stringArray& list, int flag);
    virtual int WriteStringList(const KVR_stringArray& list, int flag);
    virtual int WriteDoubleListField(const char* name, const KVR_doubleArray& list, int flag);
    virtual int WriteDoubleList(const KVR_doubleArray& list, int flag);
    virtual int WriteIntListField(const char* name, const KVR_intArray& list, int flag);
    virtual int WriteIntList(const KVR_intArray& list, int flag);
    // name = value: the key is matched without regard to case; kNotThisKeyword leaves the
    // token current for the next key; the value token stays in the token field.
    virtual int ReadFieldName(const char* name, int valueKind);
    virtual int ReadIntField(const char* name, int& out);
    virtual int ReadBoolField(const char* name, int& out);
    virtual int WriteStringField(const char* name, const char* value, int quote, int escape);
    virtual int WriteIntField(const char* name, int value);
    virtual int WriteBoolField(const char* name, int flag);
    virtual int WriteQuotedStringField(const char* name, const char* value);
    // Hooks for keyed blocks: the base reads and writes no opening.
    virtual int ReadBlockStart(const char* key);
    virtual int ReadBlockEnd();
    virtual int WriteBlockStart(const char* key);
    virtual int WriteBlockEnd();
    // 1 when the next token is "}" or no token can be read, so reader loops end.
    virtual int IsBlockEnd();
    // Logs "(line %d) : " + message (the code's fixed text when none); answers the code.
    virtual int ReportError(int code, const char* message);
    // The same for a line read earlier: a fault found only after reading on past its line.
    int ReportErrorAtLine(int line, int code, const char* message);
    // Hooks around the contents of escaped strings; the base does nothing.
    virtual int BeginLineContinuation();
    virtual int EndLineContinuation();

    // Reading (to peek is to have the next token handed out without consuming it).
    int ExpectToken(int kind, const char* text);
    int Expect(int kind, const char* text);
    int ReadInteger(int& out);
    int ReadNumber(double& out);
    int ReadIdentifier(std::string& out);
    int ReadString(std::string& out);
    int NextIsIdentifier();
    int NextIsString();
    int NextIsNumber();
    int NextIsInteger();
    int PeekIs(const char* word);
    // words ends with a null entry.
    int PeekIsOneOf(const char* const* words);
    int PeekIsComma();
    int PeekIsOpenParen();
    int TokenIs(const char* word) const;
    int TokenIsOneOf(const char* const* words) const;
    void ReportUnexpected(int expectedKind, const char* expectedText);
    void ReportEndOfFile(int expectedKind, const char* expectedText);

    // Writing.
    static void EscapeString(const char* source, std::string& target);
    int WriteAtLineStart(const char* text, int escape);
    int WriteText(const char* text, int escape);
    int SetLineWidth(int n);

    const KVR_token& GetToken() const { return token_; }
    const std::string& GetMessage() const { return message_; }
    KVR_textFile& GetOutput() { return output_; }
    KVR_lexicalAnalizer* GetLexer() { return lexer_.get(); }
    KVR_network* GetNetwork() const { return network_; }
    int IsCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(int on) { caseSensitive_ = on ? 1 : 0; }

  protected:
    // Makes the analyser of a read and opens the file with it; its failure is the answer.
    int OpenLexer(const char* path, int dialect);
    void CloseLexer() { lexer_.reset(); }

    // The writers' two ways of putting text out: wrapped at the line width, or as it is.
    void Wrapped(const char* text) { output_.WriteChecked(text, KVR_textFile::kIndentedMode); }
    void Plain(const char* text) { output_.Write(text, KVR_textFile::kIndentedMode); }
    // As Wrapped, but a text longer than a line can hold (a number of hundreds of digits) is
    // never cut: it starts a line of its own and runs past the width, since a reader would
    // take its two halves for two words.
    void WrappedWhole(const std::string& text);
    // Whether text is short enough to read back; a longer one fails the output (see
    // kMaxWrittenText) and is not written.
    bool FitsTheReader(const char* text);

    KVR_textFile output_;
    KVR_network* network_;
    std::unique_ptr<KVR_lexicalAnalizer> lexer_;
    KVR_token token_;
    std::string message_;
    unsigned char caseSensitive_ = 1;

  private:
    bool TokenMatches(int kind, const char* text) const;
    int ReadTextList(KVR_stringArray& list, int kind);
    // The key and "=" of a list field.
    int ReadListFieldStart(const char* key);
    // Peeks: 0 with the next token (an illegal one at an unknown character), or the lexer's
    // status when nothing more can be read (kNoMoreTokens at the end).
    int Peek();
    void WriteFieldStart(const char* name);
    void WriteFieldEnd() { Wrapped(";\n"); }
};
