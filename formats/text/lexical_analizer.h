// KVR_lexicalAnalizer: turns a model text file into tokens for the text-format speakers. A
// character class and the scan state pick the next state from the table of one of five
// dialects; the last five tokens are kept so that a speaker can peek, consume and step back.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/base/limits.h"
#include "core/base/object.h"
#include "core/base/status_codes.h"
#include "formats/text/text_file.h"

// A token as the speakers see it. A fresh token's text lives in the analyser and stays valid
// at least until the next scan; a speaker that keeps a text copies it.
struct KVR_token {
    int kind;
    const char* text;
    int length;
};

class KVR_lexicalAnalizer : public KVR_object {
  public:
    // Token kinds.
    static constexpr int kIdentifier = 1;
    static constexpr int kInteger = 2;
    static constexpr int kReal = 3;
    static constexpr int kSlash = 4;
    static constexpr int kEquals = 5;
    static constexpr int kDoubleEquals = 6;
    static constexpr int kPoint = 7;
    static constexpr int kPunctuator = 8;
    static constexpr int kSign = 9;
    static constexpr int kString = 70;
    static constexpr int kIllegal = 90;  // also the speakers' "no token yet"

    static constexpr int kClassCount = 17;
    static constexpr int kStateCount = 16;
    static constexpr int kHistorySize = 5;
    static constexpr size_t kMaxBlanks = 255;
    // What one token may hold (see core/base/limits.h, which also bounds a line).
    static constexpr size_t kMaxTokenLength = vorne::kMaxTokenLength;

    // dialect 1 to 5. Any other dialect builds no table: OpenFile and NextToken then answer
    // kOutOfRange.
    explicit KVR_lexicalAnalizer(int dialect);
    KVR_lexicalAnalizer(const KVR_lexicalAnalizer&) = delete;
    KVR_lexicalAnalizer& operator=(const KVR_lexicalAnalizer&) = delete;
    ~KVR_lexicalAnalizer() override;

    // 0; kFileIoFailed when it cannot be opened or read; kEndOfFileWhileReading when empty.
    int OpenFile(const char* path);
    // Hands out the current token without consuming it: 0, kNoMoreTokens, kLexicalError,
    // kUnexpectedEndOfFile (or kFileIoFailed for an unreadable or overlong line).
    int NextToken(KVR_token& token);
    void Consume();
    int Unget();

    int GetLineNumber() const { return input_.GetLine(); }
    // The answer of the last scan of new input. A character the tables call illegal is never
    // consumed, so kLexicalError here after a read means the reader stopped in front of it.
    int LastScanStatus() const { return lastScanStatus_; }

    // Characters skipped between tokens from now on, beside blank, tab and newline; the set
    // holds at most kMaxBlanks characters (kOutOfRange beyond). Strings never skip them.
    int AppendBlanks(const char* characters);
    const std::string& GetBlanks() const { return blanks_; }

    // Whether the analyser logged a failure it answers itself (an unknown character, an
    // overlong line or token, a file or comment cut off, an unreadable file), so that a reader
    // meeting it adds no message of its own that would bury the analyser's.
    static bool ReportsOwnFailure(int status) {
        return status == kLexicalError || status == kUnexpectedEndOfFile ||
               status == kFileIoFailed;
    }

    // Raw input, for formats whose element content is text rather than tokens (XMLBIF). Each
    // starts at the first character no token has consumed: a token handed out but not
    // consumed goes back to the input, and after Unget (tokens waiting to be handed out again)
    // they answer kOutOfRange with nothing moved. Characters the tables call illegal are
    // taken like any other, which is how a reader steps over one.
    //
    // At most count characters of the unread input of the current line; nothing consumed.
    int RawLookahead(size_t count, std::string& text);
    // The characters up to the first stop, across lines, into text (at most maxLength of them;
    // kOutOfRange when there were more, the rest skipped all the same); the stop stays unread.
    // kNoMoreTokens when the input ends first.
    int ReadRawText(char stop, std::string& text, size_t maxLength);
    // The same without keeping the characters.
    int SkipRawTo(char stop);
    // Past the first occurrence of marker (which lies within one line); kNoMoreTokens when the
    // input ends first.
    int SkipRawPast(const char* marker);

    static int CharClass(unsigned char c);
    static int TokenKindOfState(int state);

  private:
    // Table entries above the states.
    static constexpr int kBeginString = 70;
    static constexpr int kBeginLineComment = 75;
    static constexpr int kBeginBlockComment = 80;
    static constexpr int kBeginNestedComment = 85;
    static constexpr int kIllegalCharacter = 90;
    static constexpr int kTokenEnds = 95;

    static constexpr int kReadingFile = 1;
    static constexpr int kTokenHandedOut = 4;

    struct HistoryEntry {
        int kind = kIllegal;
        int length = 0;
        std::string text;
    };

    // Gives a handed-out token back to the input before a raw read; kOutOfRange after Unget.
    int BeginRaw();
    int RawScan(char stop, std::string* text, size_t maxLength);
    void BuildTables(int dialect);
    // Fills isBlank_ from blanks_.
    void MarkBlanks();
    // The character at the scan position, '\0' past the end of the line.
    char At(size_t i) const { return i < line_.size() ? line_[i] : '\0'; }
    int ReadNextLine();
    int SkipBlanks();
    int SkipLineComment();
    // The next line of an open comment; at the end of the file the unmatched message.
    int NextCommentLine(const char* unmatched);
    int SkipBlockComment();
    int SkipNestedComment();
    int ReadString();
    int Scan(KVR_token& token);
    int TokenTooLong();
    void PushHistory(int kind);
    void TokenFromHistory(KVR_token& token) const;
    HistoryEntry& Slot(int index) { return history_[(historyStart_ + index) % kHistorySize]; }
    const HistoryEntry& Slot(int index) const {
        return history_[(historyStart_ + index) % kHistorySize];
    }

    int rows_[kClassCount][kStateCount] = {};
    // staysIn_[s][c]: character c leaves state s (above 0) as it is.
    bool staysIn_[kStateCount][256] = {};
    int rowCount_ = 0;
    size_t position_ = 0;  // first character of the line not yet consumed
    size_t cursor_ = 0;    // scanning position of the current token
    int previousState_ = 0;
    int state_ = 0;
    std::string line_;
    KVR_textFile input_;
    std::string tokenText_;
    int modeFlags_ = 0;
    std::string blanks_;
    std::array<bool, 256> isBlank_{};
    // A ring of fixed slots: a slot's text keeps its address until the slot is reused, five
    // tokens later.
    std::array<HistoryEntry, kHistorySize> history_;
    int historyStart_ = 0;
    int historyCount_ = 0;
    int historyCursor_ = -1;
    // Set once the input cannot be resumed (see NextToken); answered by every later call.
    int failure_ = 0;
    int lastScanStatus_ = 0;
};

namespace vorne {

// The token is the punctuator c alone, the one character and nothing after it.
inline bool IsPunctuator(const KVR_token& token, char c) {
    return token.kind == KVR_lexicalAnalizer::kPunctuator && token.text && token.text[0] == c &&
           token.text[1] == '\0';
}

}  // namespace vorne
