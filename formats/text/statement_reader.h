// vorne::StatementReader: what every text speaker's reader shares, between the speaker base
// and the speakers. A block of a text model file is a list of statements, each opened by a
// keyword and ended by ';'; a speaker describes each block by a StatementTable of (keyword,
// member reader) rows, and the loop here reads the block through it, reports a statement that
// no row opens at its line, and skips a failing one to its ';' so the rest is still read.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "core/base/status_codes.h"
#include "formats/file_format.h"

namespace vorne {

class StatementReader : public KVR_fileFormat {
  public:
    explicit StatementReader(KVR_network* network) : KVR_fileFormat(network) {}

    // True when the next token is the identifier key (without regard to case); nothing
    // consumed.
    bool NextIsKey(const char* key);
    // The current token's text (empty when there is none).
    std::string TokenText() const;
    // Logs "ERROR: '<token>' : <what>" with kSyntaxError at the current line and answers it.
    int ReportAtToken(const char* what);

    // Skips a bad statement to its ';' (braces inside counted), which stays current. A '}'
    // that the statement did not open stays current as well: it closes the enclosing block,
    // so the skip never runs on into the next one. A speaker takes it as its SkipBlock.
    int SkipStatement();
    // After a failure inside a brace the statement opened: reads through the brace that
    // closes it, so that the skip of the enclosing loop starts outside.
    int SkipPastClosingBrace();
    // After a statement that went well but is not followed by ';': skips to the next ';',
    // which stays current, so that the block reads it as a statement it does not know and
    // reports the loss at its line. A skip that meets the block's '}' instead is reported
    // here, naming the first token passed over, at its line.
    int SkipUnended();

    // The recovery of the formats whose items are brace blocks (KI, MSBN): tokens are skipped,
    // "{" counted up and "}" down from depth, through the "}" that brings the count to 0, so
    // that depth 0 skips the next brace block whole. A "}" met at count 0 closes the enclosing
    // block and stays current. At the end of input the lexer's status is logged and answered.
    int SkipToMatchingBrace(int depth);

    // NAME : value, the field form of the KI and MSBN formats: kNotThisKeyword with nothing
    // consumed unless the next token is the identifier name; then ":" and a token of the kind
    // through Expect. The value's text stays in the current token.
    int ReadColonField(const char* name, int valueKind);

    // The body of a block after its opening: statements up to the closing "}", each failing
    // one skipped (SkipBlock) to its ';'. Answers 0: a block fails only in its opening.
    template <class Statement>
    int ReadStatements(Statement statement);

    // With stepping on, IsBlockEnd and the skips above pass over a character that no token may
    // hold (the lexer stops in front of it and would meet it again on every call) as if it
    // were a blank, so that the read goes on behind it.
    int IsBlockEnd() override;

  protected:
    // For the formats whose files come from many tools (Hugin, Netica): a stray byte is
    // recovered from like any other fault of a statement. The other readers answer -126.
    void StepOverIllegalCharacters() { stepsOverIllegal_ = true; }
    // After a scan that answered kLexicalError at an unknown character: drops the part of a
    // token scanned before it and makes the character a blank from now on. False when the
    // failure was of another kind (a token too long), which no step gets past.
    bool StepOverIllegalCharacter();

  private:
    // A failure of the lexer that stepping resolves: the caller scans again.
    bool Resumes(int status) {
        return stepsOverIllegal_ && status == kLexicalError && StepOverIllegalCharacter();
    }

    bool stepsOverIllegal_ = false;
};

// How a table compares the next token with its keywords.
enum class KeywordMatch {
    kAnyCase,  // an identifier equal to the keyword without regard to case (NextIsKey)
    kAsWord,   // a token of any kind whose text is the keyword, as the speaker's PeekIs says
};

// The statements of one kind of block: each row a keyword and the member of Speaker that
// reads the statement the keyword opens (the keyword included), given what the block fills
// (Args: a handle, a record, a definition). The same rows decide what the block knows: a
// statement that no row opens is reported as unknownStatement, one whose reader answers
// kNotThisKeyword (its keyword came, but not in the form the reader takes) as unknownField.
// Without unknownStatement a statement no row opens answers kNotThisKeyword with nothing
// consumed, so that a second table can be asked; without unknownField the reader's answer
// is passed on as it is.
template <class Speaker, class... Args>
class StatementTable {
  public:
    struct Row {
        const char* keyword;
        int (Speaker::*read)(Args...);
    };

    template <size_t N>
    constexpr StatementTable(const Row (&rows)[N], KeywordMatch match, const char* unknownStatement,
                             const char* unknownField)
        : rows_(rows),
          count_(N),
          match_(match),
          unknownStatement_(unknownStatement),
          unknownField_(unknownField) {}

    // The row whose keyword comes next (the first such), null when none; nothing consumed.
    const Row* Find(StatementReader& reader) const {
        for (size_t i = 0; i < count_; ++i) {
            const char* keyword = rows_[i].keyword;
            if (match_ == KeywordMatch::kAnyCase ? reader.NextIsKey(keyword)
                                                 : reader.PeekIs(keyword) == 1)
                return &rows_[i];
        }
        return nullptr;
    }

    int ReadStatement(Speaker& speaker, Args... args) const {
        static_assert(std::is_base_of<StatementReader, Speaker>::value,
                      "a statement table reads for a StatementReader");
        const Row* row = Find(speaker);
        if (!row)
            return unknownStatement_ ? speaker.ReportAtToken(unknownStatement_) : kNotThisKeyword;
        const int status = (speaker.*row->read)(args...);
        if (status == kNotThisKeyword && unknownField_) return speaker.ReportAtToken(unknownField_);
        return status;
    }

    // The statements of a block after its opening, up to and with its closing "}".
    int ReadBlock(Speaker& speaker, Args... args) const {
        return speaker.ReadStatements([&] { return ReadStatement(speaker, args...); });
    }

  private:
    const Row* rows_;
    size_t count_;
    KeywordMatch match_;
    const char* unknownStatement_;
    const char* unknownField_;
};

template <class Statement>
int StatementReader::ReadStatements(Statement statement) {
    while (!IsBlockEnd()) {
        if (statement()) SkipBlock();
        if (ExpectToken(KVR_lexicalAnalizer::kPunctuator, ";")) SkipUnended();
    }
    if (ReadBlockEnd()) SkipUnknownBlock();
    return kNoError;
}

}  // namespace vorne
