/*
 * Reads the tokens of a text format through an analyser and turns them into numbers, strings,
 * fields and lists, with errors worded for the log. A scan puts the next token into the shared
 * token_ and leaves it current until Consume, so a caller may peek, try one keyword after another
 * and read only what fits. ExpectToken and the plain value readers answer a status silently, while
 * Expect also reports the mismatch with its line. Field readers combine the two: silent while the
 * name is still in question, reporting once it has matched. OpenLexer has to come before reading;
 * without an analyser the readers fail and errors carry no line.
 */
#include "formats/file_format.h"

#include <cstring>
#include <new>
#include <string_view>

#include "core/base/ascii.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "formats/text/number_text.h"

namespace {

// Null for a kind without a name here; the two message builders then say only that the token or
// the end was unexpected.
const char* KindName(int kind) {
    switch (kind) {
        case KVR_lexicalAnalizer::kIdentifier:
            return "Identifier";
        case KVR_lexicalAnalizer::kInteger:
            return "Integer";
        case KVR_lexicalAnalizer::kReal:
            return "Real Number";
        case KVR_lexicalAnalizer::kPunctuator:
            return "Punctuator";
        case KVR_lexicalAnalizer::kString:
            return "String";
        default:
            return nullptr;
    }
}

}  // namespace

// The token starts with null text, so code that may run before the first scan has to test the
// pointer.
KVR_fileFormat::KVR_fileFormat(KVR_network* network)
    : network_(network), token_{KVR_lexicalAnalizer::kIllegal, nullptr, 0} {
    SetFlags(kReady | kConsistent);
}

KVR_fileFormat::~KVR_fileFormat() {
    // A writer that did not close its output did not finish it: the target stays as it was.
    output_.Discard();
}

int KVR_fileFormat::OpenLexer(const char* path, int dialect) {
    // The nothrow form makes a failed allocation a null pointer, which becomes a reported status
    // instead of an exception. An analyser from an earlier call is destroyed here.
    lexer_.reset(new (std::nothrow) KVR_lexicalAnalizer(dialect));
    if (!lexer_) return KVR_errorLog::Instance()->ReportError(kOutOfMemory);
    return lexer_->OpenFile(path);
}

bool KVR_fileFormat::TokenMatches(int kind, const char* text) const {
    // A null text or a length that is not positive becomes an empty view: a negative length cast
    // to size_t would be huge.
    const std::string_view token(token_.text ? token_.text : "",
                                 token_.length > 0 ? static_cast<size_t>(token_.length) : 0);
    // A token of the right kind but with other text is not refused yet; it still goes through the
    // punctuator test below.
    if (token_.kind == kind) {
        if (!text) return true;
        if (vorne::EqualsIgnoringCase(token, text)) return true;
    }
    // "=", "/", "." and signs stand for the punctuator whose text they begin. An empty token
    // (the string "") has no characters to compare and stands for nothing.
    return kind == KVR_lexicalAnalizer::kPunctuator && text && !token.empty() &&
           vorne::StartsWithIgnoringCase(text, token);
}

// Takes the token only when it matches. On a mismatch it stays current and nothing is logged, so
// the caller can test the same token against something else.
int KVR_fileFormat::ExpectToken(int kind, const char* text) {
    if (!lexer_) return kOutOfRange;
    if (int status = lexer_->NextToken(token_)) return status;
    if (!TokenMatches(kind, text)) return kSyntaxError;
    lexer_->Consume();
    return kNoError;
}

// Like ExpectToken, but a failure is logged, and every failure comes back as the result of a
// syntax error rather than the scan's own status.
int KVR_fileFormat::Expect(int kind, const char* text) {
    message_.clear();
    if (!lexer_)
        return KVR_errorLog::Instance()->ReportError(kSyntaxError, "ERROR: Unable to parse file");
    if (int status = lexer_->NextToken(token_)) {
        // The analyser has already reported these failures; a second entry would only repeat them,
        // so message_ stays empty.
        if (KVR_lexicalAnalizer::ReportsOwnFailure(status)) return kSyntaxError;
        ReportEndOfFile(kind, text);
        return ReportError(kSyntaxError, message_.c_str());
    }
    if (TokenMatches(kind, text)) {
        lexer_->Consume();
        return kNoError;
    }
    ReportUnexpected(kind, text);
    return ReportError(kSyntaxError, message_.c_str());
}

// With the token foo and the expected text "=", the message is: ERROR: 'foo' : '=' expected.
// Without an expected text the kind's name takes its place, unquoted, as in: Integer expected.
void KVR_fileFormat::ReportUnexpected(int expectedKind, const char* expectedText) {
    std::string found = token_.text ? token_.text : "";
    const char* name = KindName(expectedKind);
    if (!name) {
        message_ = "ERROR: '" + found + "' : Unexpected";
        return;
    }
    std::string expected = expectedText ? "'" + std::string(expectedText) + "'" : name;
    message_ = "ERROR: '" + found + "' : " + expected + " expected";
}

void KVR_fileFormat::ReportEndOfFile(int expectedKind, const char* expectedText) {
    const char* name = KindName(expectedKind);
    if (!name) {
        message_ = "ERROR: Unexpected End of File";
        return;
    }
    std::string expected = expectedText ? "'" + std::string(expectedText) + "'" : name;
    message_ = "ERROR: End of File : Expecting " + expected;
}

int KVR_fileFormat::ReportError(int code, const char* message) {
    if (code == kNoError) return kNoError;
    // Writers have no analyser and so no line to name.
    if (!lexer_) return KVR_errorLog::Instance()->ReportError(code, message);
    return ReportErrorAtLine(lexer_->GetLineNumber(), code, message);
}

int KVR_fileFormat::ReportErrorAtLine(int line, int code, const char* message) {
    if (code == kNoError) return kNoError;
    std::string prefix = "(line " + std::to_string(line) + ") : ";
    return KVR_errorLog::Instance()->ReportError(code, message, prefix.c_str());
}

int KVR_fileFormat::ReadInteger(int& out) {
    if (!lexer_) return kOutOfRange;
    if (int status = lexer_->NextToken(token_)) return status;
    if (token_.kind != KVR_lexicalAnalizer::kInteger) return kSyntaxError;
    KVR_ParseInt(token_.text, out);
    lexer_->Consume();
    return kNoError;
}

// An integer token is accepted too, so 3 can stand where 3.5 could. On a wrong kind, out is
// untouched and the token stays current.
int KVR_fileFormat::ReadNumber(double& out) {
    if (!lexer_) return kOutOfRange;
    if (int status = lexer_->NextToken(token_)) return status;
    if (token_.kind != KVR_lexicalAnalizer::kReal && token_.kind != KVR_lexicalAnalizer::kInteger)
        return kSyntaxError;
    KVR_ParseDouble(token_.text, out);
    lexer_->Consume();
    return kNoError;
}

int KVR_fileFormat::ReadIdentifier(std::string& out) {
    if (!lexer_) return kOutOfRange;
    if (int status = lexer_->NextToken(token_)) return status;
    if (token_.kind != KVR_lexicalAnalizer::kIdentifier) return kSyntaxError;
    out.assign(token_.text, static_cast<size_t>(token_.length));
    lexer_->Consume();
    return kNoError;
}

// Copied by length, not up to a terminator, so an empty string gives an empty result.
int KVR_fileFormat::ReadString(std::string& out) {
    if (!lexer_) return kOutOfRange;
    if (int status = lexer_->NextToken(token_)) return status;
    if (token_.kind != KVR_lexicalAnalizer::kString) return kSyntaxError;
    out.assign(token_.text, static_cast<size_t>(token_.length));
    lexer_->Consume();
    return kNoError;
}

// Scans without consuming, so the read that follows gets the same token.
int KVR_fileFormat::Peek() {
    if (!lexer_) return kOutOfRange;
    int status = lexer_->NextToken(token_);
    // An unknown character is handed out as an illegal token, which matches nothing.
    if (status == kNoError || status == kLexicalError) return kNoError;
    // Input that cannot be read on (the end, a string cut off by it, an unreadable line)
    // leaves the token of the last scan: it must not pass for the next one, or a loop that
    // peeks for more items would take it again and again.
    token_ = {KVR_lexicalAnalizer::kIllegal, "", 0};
    return status;
}

// Like the other peeking tests, answers 1 for yes, 0 for no, or the status of a failed peek. That
// status is nonzero as well, so compare with 1 instead of testing for truth.
int KVR_fileFormat::NextIsIdentifier() {
    if (int status = Peek()) return status;
    return token_.kind == KVR_lexicalAnalizer::kIdentifier;
}

int KVR_fileFormat::NextIsString() {
    if (int status = Peek()) return status;
    return token_.kind == KVR_lexicalAnalizer::kString;
}

int KVR_fileFormat::NextIsNumber() {
    if (int status = Peek()) return status;
    return token_.kind == KVR_lexicalAnalizer::kInteger ||
           token_.kind == KVR_lexicalAnalizer::kReal;
}

int KVR_fileFormat::NextIsInteger() {
    if (int status = Peek()) return status;
    return token_.kind == KVR_lexicalAnalizer::kInteger;
}

int KVR_fileFormat::PeekIs(const char* word) {
    if (int status = Peek()) return status;
    return TokenIs(word);
}

int KVR_fileFormat::PeekIsOneOf(const char* const* words) {
    if (int status = Peek()) return status;
    return TokenIsOneOf(words);
}

int KVR_fileFormat::PeekIsComma() {
    if (int status = Peek()) return status;
    return vorne::IsPunctuator(token_, ',');
}

int KVR_fileFormat::PeekIsOpenParen() {
    if (int status = Peek()) return status;
    return vorne::IsPunctuator(token_, '(');
}

int KVR_fileFormat::TokenIs(const char* word) const {
    if (!word || !token_.text) return 0;
    if (caseSensitive_) return std::strcmp(token_.text, word) == 0;
    return vorne::EqualsIgnoringCase(token_.text, word);
}

// The array must end with a null pointer, which is what stops the loop.
int KVR_fileFormat::TokenIsOneOf(const char* const* words) const {
    if (!words) return 0;
    for (; *words; ++words)
        if (TokenIs(*words)) return 1;
    return 0;
}

int KVR_fileFormat::ReadFieldName(const char* name, int valueKind) {
    if (!name) return kOutOfRange;
    // Whatever goes wrong here, the end of the input included, means only that this is not the
    // field. A different name stays current, so the caller can try its next one.
    if (ExpectToken(KVR_lexicalAnalizer::kIdentifier, name)) return kNotThisKeyword;
    if (Expect(KVR_lexicalAnalizer::kPunctuator, "=")) return kSyntaxError;
    // Consumes the value, but token_ still describes it: the field readers take its text from
    // there, and must do so before the next scan.
    if (Expect(valueKind, nullptr)) return kSyntaxError;
    return kNoError;
}

int KVR_fileFormat::ReadIntField(const char* name, int& out) {
    if (int status = ReadFieldName(name, KVR_lexicalAnalizer::kInteger)) return status;
    KVR_ParseInt(token_.text, out);
    return kNoError;
}

int KVR_fileFormat::ReadBoolField(const char* name, int& out) {
    if (int status = ReadFieldName(name, KVR_lexicalAnalizer::kIdentifier)) return status;
    // TokenIs follows caseSensitive_, so "true" is accepted only while case is ignored.
    if (TokenIs("TRUE")) {
        out = 1;
    } else if (TokenIs("FALSE")) {
        out = 0;
    } else {
        message_ =
            "ERROR: (\"" + std::string(token_.text ? token_.text : "") + "\") : Boolean Expected";
        return ReportError(kSyntaxError, message_.c_str());
    }
    return kNoError;
}

namespace {

// ( item {, item} ) appended to the list: nextIs peeks at an item, read takes one; after a
// comma the item's own failure is the answer.
template <typename Array, typename Value>
int ReadNumberList(KVR_fileFormat& format, Array& list, int (KVR_fileFormat::*nextIs)(),
                   int (KVR_fileFormat::*read)(Value&)) {
    if (int status = format.Expect(KVR_lexicalAnalizer::kPunctuator, "(")) return status;
    // Compared with 1 because a failed peek answers a nonzero status. For "()" the loop is skipped
    // and the list stays as it was; for "(x)" the closing parenthesis is then reported as
    // expected.
    if ((format.*nextIs)() == 1) {
        while (true) {
            Value v{};
            if (int status = (format.*read)(v)) return status;
            // Items are added as they are read, so those before a failure remain in the list. In
            // "(1, 2)" the 1 is added, the comma leads to another round, and after the 2 the loop
            // ends at the parenthesis.
            if (int status = list.Add(v)) return status;
            if (format.PeekIsComma() != 1) break;
            // The result can be ignored: the peek has just seen this comma, and the call only
            // consumes it.
            format.ExpectToken(KVR_lexicalAnalizer::kPunctuator, ",");
        }
    }
    return format.Expect(KVR_lexicalAnalizer::kPunctuator, ")");
}

}  // namespace

int KVR_fileFormat::ReadDoubleList(KVR_doubleArray& list) {
    return ReadNumberList(*this, list, &KVR_fileFormat::NextIsNumber, &KVR_fileFormat::ReadNumber);
}

int KVR_fileFormat::ReadIntList(KVR_intArray& list) {
    return ReadNumberList(*this, list, &KVR_fileFormat::NextIsInteger,
                          &KVR_fileFormat::ReadInteger);
}

// Stops after the "=", leaving the opening parenthesis for the list reader.
int KVR_fileFormat::ReadListFieldStart(const char* key) {
    if (!key) return kOutOfRange;
    if (ExpectToken(KVR_lexicalAnalizer::kIdentifier, key)) return kNotThisKeyword;
    return Expect(KVR_lexicalAnalizer::kPunctuator, "=");
}

int KVR_fileFormat::ReadDoubleListField(const char* key, KVR_doubleArray& list) {
    if (int status = ReadListFieldStart(key)) return status;
    return ReadDoubleList(list);
}

int KVR_fileFormat::ReadIntListField(const char* key, KVR_intArray& list) {
    if (int status = ReadListFieldStart(key)) return status;
    return ReadIntList(list);
}

// Consumes nothing and succeeds for whatever key is given.
int KVR_fileFormat::ReadBlockStart(const char* /*key*/) {
    return kNoError;
}

int KVR_fileFormat::ReadBlockEnd() {
    return Expect(KVR_lexicalAnalizer::kPunctuator, "}");
}

int KVR_fileFormat::IsBlockEnd() {
    // A missing analyser or a failed scan counts as the end of the block, so a loop that reads
    // items until then cannot spin on input that gives no more tokens.
    if (!lexer_ || lexer_->NextToken(token_)) return 1;
    return token_.text && std::char_traits<char>::compare(token_.text, "}", 2) == 0;
}

// Skips to the first ";" outside braces. In "{ a; { b; } } ;" the first two semicolons lie at
// depths 1 and 2 and are passed over; the last is met at depth 0 and ends the skip. If the input
// ends first, that status is reported.
int KVR_fileFormat::SkipBlock() {
    if (!lexer_) return kOutOfRange;
    long long depth = 0;  // the input decides how deep: no recursion, no int overflow
    while (true) {
        if (int status = lexer_->NextToken(token_))
            return KVR_errorLog::Instance()->ReportError(status);
        // Braces and semicolons inside a string token are not punctuators and do not count.
        if (token_.kind == KVR_lexicalAnalizer::kPunctuator) {
            if (TokenIs("{"))
                ++depth;
            else if (TokenIs("}"))
                --depth;
            else if (depth == 0 && TokenIs(";"))
                return kNoError;  // the ';' stays current
        }
        lexer_->Consume();
    }
}

int KVR_fileFormat::SkipUnknownBlock() {
    return SkipBlock();
}

int KVR_fileFormat::BeginLineContinuation() {
    return kNoError;
}

int KVR_fileFormat::EndLineContinuation() {
    return kNoError;
}
