#include "formats/text/statement_reader.h"

#include <string_view>

#include "core/base/ascii.h"
#include "core/base/error_log.h"

namespace vorne {

namespace {

using Lex = KVR_lexicalAnalizer;

// The character class that no token holds: control characters and every byte above 126.
constexpr int kIllegalClass = 12;

// A failure the lexer logged itself is answered as it stands; any other gets its message.
int ReportLexerFailure(int status) {
    return Lex::ReportsOwnFailure(status) ? status
                                          : KVR_errorLog::Instance()->ReportError(status);
}

}  // namespace

std::string StatementReader::TokenText() const {
    if (!token_.text || token_.length <= 0) return std::string();
    return std::string(token_.text, static_cast<size_t>(token_.length));
}

bool StatementReader::NextIsKey(const char* key) {
    if (NextIsIdentifier() != 1) return false;
    const std::string_view text(token_.text ? token_.text : "",
                                token_.length > 0 ? static_cast<size_t>(token_.length) : 0);
    return EqualsIgnoringCase(text, key);
}

int StatementReader::ReportAtToken(const char* what) {
    message_ = "ERROR: '" + TokenText() + "' : " + what;
    return ReportError(kSyntaxError, message_.c_str());
}

int StatementReader::SkipStatement() {
    if (!lexer_) return kOutOfRange;
    long long depth = 0;  // the input decides how deep: no recursion, no overflow
    while (true) {
        if (int status = lexer_->NextToken(token_)) {
            if (Resumes(status)) continue;
            return ReportLexerFailure(status);
        }
        if (IsPunctuator(token_, '{')) {
            ++depth;
        } else if (IsPunctuator(token_, '}')) {
            if (depth == 0) return kNoError;
            --depth;
        } else if (depth == 0 && IsPunctuator(token_, ';')) {
            return kNoError;
        }
        lexer_->Consume();
    }
}

int StatementReader::SkipUnended() {
    if (!lexer_) return kOutOfRange;
    // The block's '}' next: nothing is passed over. At the end of the input the skip reports.
    if (lexer_->NextToken(token_) == kNoError && IsPunctuator(token_, '}')) return kNoError;
    const std::string first = TokenText();
    const int line = lexer_->GetLineNumber();
    if (int status = SkipBlock()) return status;  // the end of the input, logged by the skip
    if (IsPunctuator(token_, ';')) return kNoError;
    message_ = "ERROR: '" + first + "' : ';' expected";
    return ReportErrorAtLine(line, kSyntaxError, message_.c_str());
}

int StatementReader::SkipPastClosingBrace() {
    if (!lexer_) return kOutOfRange;
    long long depth = 1;
    while (depth > 0) {
        if (int status = lexer_->NextToken(token_)) {
            if (Resumes(status)) continue;
            return ReportLexerFailure(status);
        }
        if (IsPunctuator(token_, '{')) ++depth;
        if (IsPunctuator(token_, '}')) --depth;
        lexer_->Consume();
    }
    return kNoError;
}

int StatementReader::SkipToMatchingBrace(int depth) {
    if (!lexer_) return kOutOfRange;
    long long count = depth;
    while (true) {
        if (int status = lexer_->NextToken(token_)) {
            if (Resumes(status)) continue;
            return ReportLexerFailure(status);
        }
        if (IsPunctuator(token_, '}')) {
            if (count <= 0) return kNoError;
            lexer_->Consume();
            if (--count == 0) return kNoError;
            continue;
        }
        if (IsPunctuator(token_, '{')) ++count;
        lexer_->Consume();
    }
}

int StatementReader::IsBlockEnd() {
    if (!stepsOverIllegal_ || !lexer_) return KVR_fileFormat::IsBlockEnd();
    int status;
    while ((status = lexer_->NextToken(token_)) != kNoError)
        if (!Resumes(status)) return 1;
    return IsPunctuator(token_, '}');
}

bool StatementReader::StepOverIllegalCharacter() {
    // The lexer hands out the text scanned so far with the unknown character last; any other
    // failure leaves the token as it was.
    if (!lexer_ || token_.kind != KVR_lexicalAnalizer::kIllegal || !token_.text ||
        token_.length <= 0 || lexer_->LastScanStatus() != kLexicalError)
        return false;
    const char c = token_.text[token_.length - 1];
    token_ = {0, "", 0};
    // What was scanned before the character ("ab" of "ab<c>", "==" of "===") is dropped, which
    // leaves the scan in front of the character itself.
    lexer_->Consume();
    if (KVR_lexicalAnalizer::CharClass(static_cast<unsigned char>(c)) != kIllegalClass)
        return true;  // a character that ends some tokens and starts others: read on from it
    if (lexer_->GetBlanks().find(c) != std::string::npos) return true;
    const char blank[2] = {c, '\0'};
    return lexer_->AppendBlanks(blank) == kNoError;
}

int StatementReader::ReadColonField(const char* name, int valueKind) {
    if (!name) return kOutOfRange;
    if (ExpectToken(KVR_lexicalAnalizer::kIdentifier, name)) return kNotThisKeyword;
    if (Expect(KVR_lexicalAnalizer::kPunctuator, ":")) return kSyntaxError;
    if (Expect(valueKind, nullptr)) return kSyntaxError;
    return kNoError;
}

}  // namespace vorne
