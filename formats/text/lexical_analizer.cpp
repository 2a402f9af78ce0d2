#include "formats/text/lexical_analizer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"

namespace {

constexpr int kClasses = KVR_lexicalAnalizer::kClassCount;
constexpr int kStates = KVR_lexicalAnalizer::kStateCount;

// Rows are states, columns character classes. Entries below 16 are states; 70 begins a
// string, 75 a line comment, 80 a block comment, 85 a nested comment, 90 marks an illegal
// character and 95 ends the token before the character.
constexpr int kDialect1[kStates][kClasses] = {
    {1, 2, 8, 4, 5, 8, 8, 7, 9, 70, 8, 0, 90, 8, 8, 8, 1},
    {1, 1, 1, 95, 95, 95, 95, 95, 95, 95, 95, 95, 90, 95, 95, 95, 1},
    {95, 2, 95, 95, 95, 95, 95, 7, 95, 95, 95, 95, 95, 95, 95, 95, 10},
    {95, 3, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 11},
    {95, 95, 95, 75, 95, 80, 85, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 95, 95, 95, 6, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 95, 95, 95, 90, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 3, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 2, 95, 95, 95, 95, 95, 3, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 14, 95, 95, 95, 95, 95, 95, 12, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 15, 95, 95, 95, 95, 95, 95, 13, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 14, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 15, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 14, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 15, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
};

// Word oriented: no strings and no comments; a run of non-blank characters that is not a
// number is one word.
constexpr int kDialect2[kStates][kClasses] = {
    {1, 2, 1, 8, 1, 8, 1, 1, 9, 1, 1, 0, 90, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 95, 90, 1, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 7, 1, 1, 1, 95, 95, 1, 1, 1, 10},
    {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 95, 95, 1, 1, 1, 11},
    {1, 1, 1, 95, 1, 95, 1, 1, 1, 1, 1, 95, 95, 1, 1, 1, 95},
    {95, 95, 95, 95, 6, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 95, 95, 95, 90, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {1, 3, 1, 95, 1, 95, 1, 1, 1, 1, 1, 95, 95, 1, 1, 1, 95},
    {1, 1, 1, 95, 1, 95, 1, 1, 1, 1, 1, 95, 95, 1, 1, 1, 95},
    {1, 2, 1, 95, 1, 95, 1, 3, 1, 1, 1, 95, 95, 1, 1, 1, 95},
    {95, 14, 95, 95, 95, 95, 95, 95, 12, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 15, 95, 95, 95, 95, 95, 95, 13, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 14, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 15, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 10, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
    {95, 11, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95},
};

// Dialects 3 to 5: dialect 1 with a few entries changed.
struct Patch {
    int dialect;
    int state;
    int charClass;
    int entry;
};
constexpr Patch kPatches[] = {
    {3, 0, 13, 75},  // '%' starts a line comment
    {3, 14, 1, 10},  // exponent digits alternate between states 14 and 10 ...
    {3, 15, 1, 11},  // ... and between 15 and 11, so a sign after an even count continues
    {4, 0, 14, 0},   // ',' between tokens is a blank
    {4, 0, 15, 0},   // '|' between tokens is a blank
    {4, 14, 1, 10}, {4, 15, 1, 11}, {5, 0, 8, 8},  // a sign is always a punctuator
};

// What a string takes as it is: anything but its end, an escape and a line end.
bool IsPlainInString(char c) {
    return c != '"' && c != '\\' && c != '\n' && c != '\r';
}

std::string LineMessage(const char* format, int line) {
    // format holds one %d; the line number has at most 11 characters.
    std::string text(format);
    size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(line));
    return text;
}

}  // namespace

namespace {

// The class of every byte, computed once at compile time: the scan looks each character up
// here instead of testing it against the ranges and the list of punctuation.
constexpr int ClassifyByte(unsigned char c) {
    if (c == 'e' || c == 'E') return 16;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 0;
    if (c >= '0' && c <= '9') return 1;
    switch (c) {
        case '_':
            return 2;
        case '/':
            return 3;
        case '=':
            return 4;
        case '*':
            return 5;
        case '#':
            return 6;
        case '.':
            return 7;
        case '+':
        case '-':
            return 8;
        case '"':
            return 9;
        case '%':
            return 13;
        case ',':
            return 14;
        case '|':
            return 15;
        case ' ':
        case '\t':
        case '\n':
        case '\0':
            return 11;
        default:
            break;
    }
    if (c > ' ' && c < 127) return 10;  // the remaining printable punctuation
    return 12;
}

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable MakeClassTable() {
    ClassTable table{};
    for (int c = 0; c < 256; ++c)
        table.of[c] = static_cast<unsigned char>(ClassifyByte(static_cast<unsigned char>(c)));
    return table;
}

constexpr ClassTable kClassOf = MakeClassTable();

}  // namespace

KVR_lexicalAnalizer::KVR_lexicalAnalizer(int dialect) : blanks_(" \t\n") {
    BuildTables(dialect);
    MarkBlanks();
    SetFlags(kReady | kConsistent);
}

KVR_lexicalAnalizer::~KVR_lexicalAnalizer() = default;

void KVR_lexicalAnalizer::BuildTables(int dialect) {
    if (dialect < 1 || dialect > 5) return;
    const int(*source)[kClasses] = dialect == 2 ? kDialect2 : kDialect1;
    for (int state = 0; state < kStates; ++state)
        for (int c = 0; c < kClasses; ++c) rows_[c][state] = source[state][c];
    for (const Patch& p : kPatches)
        if (p.dialect == dialect) rows_[p.charClass][p.state] = p.entry;
    for (int state = 1; state < kStates; ++state)
        for (int c = 0; c < 256; ++c)
            staysIn_[state][c] = rows_[kClassOf.of[c]][state] == state;
    rowCount_ = kClasses;
}

int KVR_lexicalAnalizer::CharClass(unsigned char c) {
    return kClassOf.of[c];
}

int KVR_lexicalAnalizer::TokenKindOfState(int state) {
    switch (state) {
        case 2:
        case 10:
        case 12:
        case 14:
            return kInteger;
        case 3:
        case 11:
        case 13:
        case 15:
            return kReal;
        default:
            return state;
    }
}

int KVR_lexicalAnalizer::AppendBlanks(const char* characters) {
    if (!characters) return kNoError;
    size_t n = std::strlen(characters);
    if (blanks_.size() + n > kMaxBlanks) return kOutOfRange;
    blanks_ += characters;
    MarkBlanks();
    return kNoError;
}

void KVR_lexicalAnalizer::MarkBlanks() {
    isBlank_.fill(false);
    for (char c : blanks_) isBlank_[static_cast<unsigned char>(c)] = true;
}

int KVR_lexicalAnalizer::OpenFile(const char* path) {
    if (!rowCount_) return kOutOfRange;
    input_.Close();
    line_.clear();
    position_ = cursor_ = 0;
    historyStart_ = historyCount_ = 0;
    historyCursor_ = -1;
    failure_ = kNoError;
    modeFlags_ = 0;
    if (input_.Open(path, KVR_textFile::kReadMode)) return kFileIoFailed;
    modeFlags_ |= kReadingFile;
    return ReadNextLine();
}

int KVR_lexicalAnalizer::ReadNextLine() {
    position_ = cursor_ = 0;
    int status = input_.ReadLine(line_, vorne::kMaxLineLength);
    if (status == kFileIoFailed) {
        if (line_.size() >= vorne::kMaxLineLength)
            KVR_errorLog::Instance()->ReportError(
                kFileIoFailed,
                LineMessage("ERROR: Line %d : LINE TOO LONG", input_.GetLine() + 1).c_str());
        else
            KVR_errorLog::Instance()->ReportError(
                kFileIoFailed, ("ERROR: Reading " + input_.DescribeFailure()).c_str());
        line_.clear();
    }
    return status;
}

// Past blanks, onto the first character of the next token; kNoMoreTokens when the input ends.
int KVR_lexicalAnalizer::SkipBlanks() {
    while (true) {
        const size_t size = line_.size();
        const char* text = line_.data();
        while (position_ < size && isBlank_[static_cast<unsigned char>(text[position_])])
            ++position_;
        if (position_ < line_.size()) return kNoError;
        int status = ReadNextLine();
        if (status == kEndOfFileWhileReading) return kNoMoreTokens;
        if (status) return status;
    }
}

int KVR_lexicalAnalizer::SkipLineComment() {
    position_ = line_.size();
    return kNoError;  // the scan restarts with SkipBlanks, which reads the next line
}

int KVR_lexicalAnalizer::NextCommentLine(const char* unmatched) {
    int status = ReadNextLine();
    if (status == kEndOfFileWhileReading)
        return KVR_errorLog::Instance()->ReportError(kUnexpectedEndOfFile, unmatched);
    return status;
}

int KVR_lexicalAnalizer::SkipBlockComment() {
    // From the '*' of the opening, so "/*/" is a complete comment.
    size_t j = cursor_;
    while (true) {
        for (; j < line_.size(); ++j) {
            if (line_[j] == '*' && At(j + 1) == '/') {
                position_ = j + 2;
                return kNoError;
            }
        }
        if (int status = NextCommentLine("ERROR: UNEXPECTED END OF FILE. UNMATCHED '/*'"))
            return status;
        j = 0;
    }
}

int KVR_lexicalAnalizer::SkipNestedComment() {
    // From the '#' of the opening; a marker's second character may begin the next marker.
    long long depth = 1;
    size_t j = cursor_;
    while (true) {
        for (; j < line_.size(); ++j) {
            if (line_[j] == '#' && At(j + 1) == '/') {
                if (--depth == 0) {
                    position_ = j + 2;
                    return kNoError;
                }
            } else if (line_[j] == '/' && At(j + 1) == '#') {
                ++depth;
            }
        }
        if (int status = NextCommentLine("ERROR: UNEXPECTED END OF FILE. UNMATCHED '/#'"))
            return status;
        j = 0;
    }
}

int KVR_lexicalAnalizer::TokenTooLong() {
    failure_ = kLexicalError;
    return KVR_errorLog::Instance()->ReportError(
        kLexicalError, LineMessage("ERROR: Line %d : TOKEN TOO LONG", GetLineNumber()).c_str());
}

// From the character after the opening quote. A backslash before blanks at a line end (the
// writers' continuation mark) joins the next line, whose leading blanks are skipped.
int KVR_lexicalAnalizer::ReadString() {
    tokenText_.clear();
    size_t j = cursor_ + 1;
    bool continuation = false;
    while (true) {
        if (tokenText_.size() >= kMaxTokenLength) return TokenTooLong();
        if (j >= line_.size()) {
            // The last line ended without a newline inside the string.
            return KVR_errorLog::Instance()->ReportError(
                kUnexpectedEndOfFile, "ERROR: UNEXPECTED END OF FILE. UNTERMINATED STRING");
        }
        char c = line_[j];
        if (c == '\n' || c == '\r') {
            // The line ends here; what follows a lone carriage return on it is not read.
            int status = ReadNextLine();
            if (status && status != kEndOfFileWhileReading) return status;
            j = 0;  // an empty line at the end of the file: reported unterminated above
            continue;
        }
        if (!continuation && c != '\\' && c != '"') {
            // A run of plain characters goes in at once, up to the token limit.
            size_t end = j + 1;
            while (end < line_.size() && IsPlainInString(line_[end])) ++end;
            const size_t room = kMaxTokenLength - tokenText_.size();
            if (end - j > room) end = j + room;
            tokenText_.append(line_, j, end - j);
            j = end;
            continue;
        }
        if (continuation && (c == ' ' || c == '\t' || c == '\b')) {
            ++j;
            continue;
        }
        if (c == '\\' && j + 1 < line_.size()) {
            char e = line_[j + 1];
            j += 2;
            switch (e) {
                case '"':
                case '\\':
                    tokenText_ += e;
                    break;
                case 'b':
                    tokenText_ += '\b';
                    break;
                case 'n':
                    tokenText_ += '\n';
                    break;
                case 'r':
                    tokenText_ += '\r';
                    break;
                case 't':
                    tokenText_ += '\t';
                    break;
                case '|':
                    continuation = false;
                    break;
                case ' ':
                case '\t':
                case '\b':
                case '\r':
                    continuation = true;
                    break;
                case '\n': {
                    continuation = true;
                    // Goes on with the next line; at the end of the file the line is empty
                    // and the string is reported unterminated.
                    int status = ReadNextLine();
                    if (status && status != kEndOfFileWhileReading) return status;
                    j = 0;
                    break;
                }
                default:
                    tokenText_ += '\\';
                    tokenText_ += e;
                    break;
            }
            continue;
        }
        continuation = false;
        if (c == '"') {
            cursor_ = j + 1;
            return kNoError;
        }
        tokenText_ += c;
        ++j;
    }
}

void KVR_lexicalAnalizer::PushHistory(int kind) {
    if (historyCount_ < kHistorySize)
        ++historyCount_;
    else
        historyStart_ = (historyStart_ + 1) % kHistorySize;
    HistoryEntry& entry = Slot(historyCount_ - 1);
    entry.kind = kind;
    // The slot takes the text's buffer and hands its own back for the next token, so that
    // no token is copied and, once the buffers are grown, none allocates.
    entry.text.swap(tokenText_);
    entry.length = static_cast<int>(entry.text.size());
    historyCursor_ = historyCount_ - 1;
    modeFlags_ |= kTokenHandedOut;
}

void KVR_lexicalAnalizer::TokenFromHistory(KVR_token& token) const {
    const HistoryEntry& entry = Slot(historyCursor_);
    token.kind = entry.kind;
    token.text = entry.text.c_str();
    token.length = entry.length;
}

int KVR_lexicalAnalizer::Scan(KVR_token& token) {
    while (true) {
        int status = SkipBlanks();
        if (status) return status;
        state_ = 0;
        cursor_ = position_;
        int action = 0;
        // A token is the characters from position_ to cursor_: they are taken as one text
        // when the token ends, not character by character.
        const char* text = line_.data();
        const size_t size = line_.size();
        while (true) {
            // Past the end of the line the character is '\0', a blank for every table.
            const unsigned char c = cursor_ < size ? static_cast<unsigned char>(text[cursor_]) : 0;
            previousState_ = state_;
            action = rows_[kClassOf.of[c]][state_];
            if (action == 0 && state_ == 0) {
                if (cursor_ >= size) break;  // end of the line: skip on to the next
                position_ = ++cursor_;
                continue;
            }
            // The end of the line is a blank for every table; a state never takes it.
            if (action < kStates && (action == 0 || cursor_ >= size)) action = kTokenEnds;
            if (action >= kStates) break;
            if (cursor_ - position_ >= kMaxTokenLength) return TokenTooLong();
            ++cursor_;
            state_ = action;
            // The characters that leave the state as it is (the letters of a word, the digits
            // of a number) are passed over in one run, up to the token limit.
            const bool* stays = staysIn_[state_];
            const size_t limit = size - position_ > kMaxTokenLength ? position_ + kMaxTokenLength
                                                                    : size;
            while (cursor_ < limit && stays[static_cast<unsigned char>(text[cursor_])]) ++cursor_;
        }
        tokenText_.assign(text + position_, cursor_ - position_);
        switch (action) {
            case 0:
                position_ = line_.size();
                continue;
            case kTokenEnds:
                PushHistory(TokenKindOfState(previousState_));
                TokenFromHistory(token);
                return kNoError;
            case kBeginString:
                status = ReadString();
                if (status) return status;
                PushHistory(kString);
                TokenFromHistory(token);
                return kNoError;
            case kBeginLineComment:
                status = SkipLineComment();
                break;
            case kBeginBlockComment:
                status = SkipBlockComment();
                break;
            case kBeginNestedComment:
                status = SkipNestedComment();
                break;
            default: {
                // An illegal character: nothing is consumed, so the next call meets it again.
                tokenText_ += At(cursor_);
                token.kind = kIllegal;
                token.text = tokenText_.c_str();
                token.length = static_cast<int>(tokenText_.size());
                return KVR_errorLog::Instance()->ReportError(
                    kLexicalError,
                    LineMessage("ERROR: Line %d : UNKNOWN CHARACTER", GetLineNumber()).c_str());
            }
        }
        if (status) return status;
    }
}

int KVR_lexicalAnalizer::NextToken(KVR_token& token) {
    if (!rowCount_) return kOutOfRange;
    if (!(modeFlags_ & kReadingFile)) return kNoMoreTokens;
    if (failure_) return failure_;
    if ((modeFlags_ & kTokenHandedOut) ||
        (historyCursor_ >= 0 && historyCursor_ < historyCount_ - 1)) {
        TokenFromHistory(token);
        return kNoError;
    }
    int status = Scan(token);
    lastScanStatus_ = status;
    // A string or comment cut off by the end of the file, an unreadable line or an overlong
    // token leaves no place to resume from: every later call gives the same answer.
    if (status == kUnexpectedEndOfFile || status == kFileIoFailed) failure_ = status;
    return status;
}

void KVR_lexicalAnalizer::Consume() {
    if (historyCursor_ < historyCount_ - 1) {
        ++historyCursor_;
        modeFlags_ |= kTokenHandedOut;
    } else {
        modeFlags_ &= ~kTokenHandedOut;
        position_ = cursor_;
    }
}

int KVR_lexicalAnalizer::Unget() {
    if (historyCursor_ < 1) return kOutOfRange;
    --historyCursor_;
    return kNoError;
}

int KVR_lexicalAnalizer::BeginRaw() {
    if (!rowCount_) return kOutOfRange;
    if (!(modeFlags_ & kReadingFile)) return kNoMoreTokens;
    if (failure_) return failure_;
    if (historyCursor_ < historyCount_ - 1) return kOutOfRange;
    if (modeFlags_ & kTokenHandedOut) {
        // A token scanned but not consumed still has its characters ahead of position_ (a
        // string that spans lines only its last line). One handed out again after Unget has
        // them behind it, and there is no going back to them.
        if (position_ == cursor_) return kOutOfRange;
        --historyCount_;
        historyCursor_ = historyCount_ - 1;
        modeFlags_ &= ~kTokenHandedOut;
    }
    cursor_ = position_;
    return kNoError;
}

int KVR_lexicalAnalizer::RawLookahead(size_t count, std::string& text) {
    text.clear();
    if (int status = BeginRaw()) return status;
    if (position_ < line_.size()) text.assign(line_, position_, count);
    return kNoError;
}

int KVR_lexicalAnalizer::RawScan(char stop, std::string* text, size_t maxLength) {
    if (int status = BeginRaw()) return status;
    bool overflow = false;
    while (true) {
        const size_t at = line_.find(stop, position_);
        const size_t end = at == std::string::npos ? line_.size() : at;
        if (text && end > position_) {
            const size_t room = maxLength - std::min(maxLength, text->size());
            const size_t count = end - position_;
            text->append(line_, position_, std::min(room, count));
            overflow = overflow || count > room;
        }
        position_ = cursor_ = end;
        if (at != std::string::npos) return overflow ? kOutOfRange : kNoError;
        int status = ReadNextLine();
        if (status == kEndOfFileWhileReading) return kNoMoreTokens;
        if (status) return failure_ = status;
    }
}

int KVR_lexicalAnalizer::ReadRawText(char stop, std::string& text, size_t maxLength) {
    text.clear();
    return RawScan(stop, &text, maxLength);
}

int KVR_lexicalAnalizer::SkipRawTo(char stop) {
    return RawScan(stop, nullptr, 0);
}

int KVR_lexicalAnalizer::SkipRawPast(const char* marker) {
    if (!marker || !*marker) return kOutOfRange;
    if (int status = BeginRaw()) return status;
    while (true) {
        const size_t at = line_.find(marker, position_);
        if (at != std::string::npos) {
            position_ = cursor_ = at + std::strlen(marker);
            return kNoError;
        }
        position_ = cursor_ = line_.size();
        int status = ReadNextLine();
        if (status == kEndOfFileWhileReading) return kNoMoreTokens;
        if (status) return failure_ = status;
    }
}
