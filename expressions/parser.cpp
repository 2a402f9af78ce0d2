/*
 * Turns the text of an expression into a tree of nodes, or into null with the first error's
 * message and position. NextToken keeps one token of lookahead; StartFactor reads operands and
 * opens constructs, and Continue hands each finished operand to the innermost open frame until no
 * frame is left. An empty Parsed stands for a failed operand and passes down through the frames,
 * while the error count decides the final result. Two limits share kMaxNesting: depth_ for
 * constructs still open and Parsed::levels for the height of what is built. Each successful
 * EnterLevel is paired with a LeaveLevel when its construct finishes or fails.
 */
#include "expressions/parser.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "core/base/identifier.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns i itself when no digit stands there, which callers use to tell an empty digit run.
size_t SkipDigits(const std::string& s, size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

// The decimal exponent of the first significant digit of a number text (digits, optional point
// and fraction, optional exponent). Asked only when the text overflows or underflows, so the
// exponent saturates and only its sign matters.
long SignificantExponent(const std::string& s, size_t first, size_t last) {
    // The first digit's place is the length of the integer part less one, and each leading zero
    // lowers it. For 0.005 it starts at 0 and three zeros bring it to -3; for .5 it starts at -1.
    long digitExponent = static_cast<long>(SkipDigits(s, first) - first) - 1;
    size_t i = first;
    for (; i < last && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') continue;
        if (s[i] != '0') break;
        --digitExponent;
    }
    if (i == last || s[i] == 'e' || s[i] == 'E') return 0;  // all zeros: no range to leave
    while (i < last && s[i] != 'e' && s[i] != 'E') ++i;
    long exponent = 0;
    if (i < last) {
        // The cap is tested before a digit is added, so exponent stays below 1000000000 and fits a
        // 32-bit long however many digits follow.
        for (size_t j = i + 1; j < last; ++j)
            if (IsDigit(s[j]) && exponent < 100000000) exponent = exponent * 10 + (s[j] - '0');
        if (s[i + 1] == '-') exponent = -exponent;
    }
    return digitExponent + exponent;
}

// The operator levels of the binary tokens, loosest first; -1 for any other token.
int BinaryLevel(int token) {
    switch (token) {
        case '=':
        case 35:  // <>
            return 0;
        case '<':
        case '>':
        case 123:  // <=
        case 125:  // >=
            return 1;
        case '+':
        case '-':
            return 2;
        case '*':
        case '/':
            return 3;
        case '^':
            return 4;
        default:
            return -1;
    }
}

KVR_expressionPtr MakeOperator(int token, KVR_expressionPtr a, KVR_expressionPtr b) {
    switch (token) {
        case '=':
            return std::make_unique<KVR_operatorEQ>(std::move(a), std::move(b));
        case 35:
            return std::make_unique<KVR_operatorNE>(std::move(a), std::move(b));
        case '<':
            return std::make_unique<KVR_operatorLT>(std::move(a), std::move(b));
        case '>':
            return std::make_unique<KVR_operatorGT>(std::move(a), std::move(b));
        case 123:
            return std::make_unique<KVR_operatorLE>(std::move(a), std::move(b));
        case 125:
            return std::make_unique<KVR_operatorGE>(std::move(a), std::move(b));
        case '+':
            return std::make_unique<KVR_operatorPlus>(std::move(a), std::move(b));
        case '-':
            return std::make_unique<KVR_operatorMinus>(std::move(a), std::move(b));
        case '*':
            return std::make_unique<KVR_operatorMultiply>(std::move(a), std::move(b));
        case '/':
            return std::make_unique<KVR_operatorDivide>(std::move(a), std::move(b));
        // Only tokens with a level of 0 or more are meant to arrive here, which leaves '^' for the
        // default. A new operator needs a case here and in BinaryLevel.
        default:
            return std::make_unique<KVR_operatorExp>(std::move(a), std::move(b));
    }
}

}  // namespace

// Accepts any name and leaves the reason alone. On false, StartFactor would put the reason into
// its error message.
bool KVR_expressionParser::ValidateVariable(const std::string&, std::string&) {
    return true;
}

bool KVR_expressionParser::FindFunction(const std::string& name,
                                        std::unique_ptr<KVR_function>& function, int& arity) {
    function = KVR_CreateFunction(name);
    if (!function) return false;
    arity = function->GetEntry()->arity;
    return true;
}

// Receives the call with its arguments in place and hands it back unchanged. A null result makes
// FinishCall report the message as an error.
KVR_expressionPtr KVR_expressionParser::TranslateFunction(std::unique_ptr<KVR_function> function,
                                                          std::string&) {
    return function;
}

void KVR_expressionParser::ReportError(const std::string& message) {
    // Later errors are only counted, because they are mostly consequences of the first. The
    // position is where the scanner stands, normally just past the lookahead token.
    if (errorCount_++ > 0) return;
    if (errorText_) *errorText_ = message;
    if (errorPosition_) *errorPosition_ = static_cast<int>(std::min<size_t>(position_, INT_MAX));
}

// On failure no level is taken, so the caller must not call LeaveLevel. Setting stopped_ makes
// further reads yield kEnd, and the open frames then unwind without reading the rest of the text.
bool KVR_expressionParser::EnterLevel() {
    if (depth_ < kMaxNesting) {
        ++depth_;
        return true;
    }
    ReportError("Expression nested too deeply");
    stopped_ = true;
    token_ = kEnd;
    return false;
}

// Catches trees that grow tall without open constructs: 1+1+1+... never raises depth_, yet each
// operator adds a level. The tree itself is left in place; the counted error makes Parse return
// null.
void KVR_expressionParser::CheckLevels(const Parsed& parsed) {
    if (!parsed.tree || parsed.levels <= kMaxNesting) return;
    ReportError("Expression nested too deeply");
    stopped_ = true;
    token_ = kEnd;
}

void KVR_expressionParser::NextToken() {
    const std::string& s = *text_;
    if (stopped_) {
        token_ = kEnd;
        return;
    }
    while (position_ < s.size() && IsBlank(s[position_])) ++position_;
    if (position_ >= s.size()) {
        // The end of the text is the terminating NUL, which the scanner steps past once.
        if (position_ == s.size()) ++position_;
        token_ = kEnd;
        return;
    }
    char c = s[position_++];
    // At the end of the text next is NUL, which matches neither '=' nor '>', so a final '<' stays
    // a plain token.
    char next = position_ < s.size() ? s[position_] : '\0';
    switch (c) {
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '/':
        case ':':
        case '=':
        case '?':
        case '^':
            token_ = c;
            return;
        case '<':
            token_ = c;
            if (next == '=') token_ = kLessEqual;
            if (next == '>') token_ = kNotEqual;
            // A changed token_ means that two characters were matched, and the second is consumed
            // here.
            if (token_ != c) ++position_;
            return;
        case '>':
            token_ = c;
            if (next == '=') {
                token_ = kGreaterEqual;
                ++position_;
            }
            return;
        default:
            break;
    }
    if (c == '.' || IsDigit(c)) {
        // Steps back so that ScanNumber sees the number from its first character, which may be the
        // point.
        --position_;
        ScanNumber();
        return;
    }
    // A name: the plain identifier rule of node identifiers.
    if (IsIdentifierLetter(c)) {
        size_t start = position_ - 1;
        while (position_ < s.size() && IsIdentifierChar(s[position_])) ++position_;
        identifier_.assign(s, start, position_ - start);
        token_ = kIdentifier;
        return;
    }
    // A NUL inside the text is no end of it: the rest would be silently dropped.
    ReportError("Invalid token");
    token_ = kEnd;
}

// Decimal numbers only: digits, an optional point and fraction, an optional exponent with an
// optional sign. No sign, hexadecimal, "inf" or "nan", and no locale.
void KVR_expressionParser::ScanNumber() {
    const std::string& s = *text_;
    size_t start = position_;
    size_t i = SkipDigits(s, start);
    bool digits = i > start;
    if (i < s.size() && s[i] == '.') {
        size_t fractionEnd = SkipDigits(s, i + 1);
        digits = digits || fractionEnd > i + 1;
        i = fractionEnd;
    }
    // A point needs a digit on at least one side: 5. and .5 are numbers, a lone point is not.
    if (!digits) {
        ReportError("Invalid token");
        token_ = kEnd;
        return;
    }
    // The exponent is taken only when a digit follows the letter and its optional sign. Otherwise
    // i stays at the letter: 2e+ gives the number 2 and leaves e+ to the next tokens.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) i = SkipDigits(s, j);
    }
    double value = 0.0;
    // On an out-of-range result from_chars leaves value unmodified, so the limit is chosen by the
    // sign of the exponent: 1e999 becomes HUGE_VAL and 1e-999 becomes 0.
    std::from_chars_result r = std::from_chars(s.data() + start, s.data() + i, value);
    if (r.ec == std::errc::result_out_of_range)
        value = SignificantExponent(s, start, i) > 0 ? HUGE_VAL : 0.0;
    number_ = value;
    position_ = i;
    token_ = kNumber;
}

// The text is held by pointer and must outlive the call. On success the error outputs are not
// written, so a caller cannot read them as a sign of failure.
KVR_expressionPtr KVR_expressionParser::Parse(const std::string& text, std::string* errorText,
                                              int* errorPosition) {
    text_ = &text;
    position_ = 0;
    errorCount_ = 0;
    errorText_ = errorText;
    errorPosition_ = errorPosition;
    depth_ = 0;
    stopped_ = false;
    NextToken();
    Parsed result;
    // An invalid first character also gives kEnd, but its own message was recorded first and is
    // the one kept.
    if (token_ == kEnd) {
        ReportError("Empty expression");
    } else {
        result = ParseConditional();
        if (token_ != kEnd) ReportError("Invalid expression");
    }
    text_ = nullptr;
    if (errorCount_ == 0) return std::move(result.tree);
    // The scanner steps one past the end: for "2 +" the missing factor is noted at 4, and this
    // brings it back to the length, 3. The output has been set by then, since at least one error
    // was reported.
    if (errorPosition && *errorPosition > static_cast<int>(std::min<size_t>(text.size(), INT_MAX)))
        *errorPosition = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    return nullptr;
}

struct KVR_expressionParser::Frame {
    enum Kind { kBinary, kCondition, kIfTrue, kIfFalse, kParenthesis, kMinus, kCall };
    // A left operand waiting for its right one, with the operator between them and that operator's
    // level.
    struct Pending {
        Parsed left;
        int token;
        int level;
    };

    explicit Frame(Kind k) : kind(k) {}

    Kind kind;
    std::vector<Pending> pending;            // kBinary: levels strictly rising, so at most five
    Parsed condition, ifTrue;                // kIfTrue, kIfFalse
    std::unique_ptr<KVR_function> function;  // kCall
    // levels is the tallest argument so far, and errorsBefore the error count when the call was
    // opened.
    int arity = 0, count = 0, levels = 0, errorsBefore = 0;
};

// The descent without recursion: the constructs under way are frames on a heap stack, so that a
// text of any nesting leaves the thread's stack alone. Every step either reads a token or
// finishes a frame, so parsing ends with the text.
KVR_expressionParser::Parsed KVR_expressionParser::ParseConditional() {
    Frames frames;
    StartConditional(frames);
    Parsed value;
    for (;;) {
        // StartFactor returns false after opening a construct that still needs an operand, and
        // true once value holds a finished operand, possibly an empty one.
        while (!StartFactor(frames, value)) {
        }
        // Continue returns true when the top frame is finished and value belongs to the frame
        // below, false when another operand must be read. In 1+2*3 both operators wait until the
        // end of the text, then 2*3 is joined before the sum.
        do {
            if (frames.empty()) return value;
        } while (Continue(frames, value));
    }
}

// The condition frame lies under the binary one, so the whole operator chain is finished before
// '?' is looked for.
void KVR_expressionParser::StartConditional(Frames& frames) {
    frames.emplace_back(Frame::kCondition);
    frames.emplace_back(Frame::kBinary);
}

bool KVR_expressionParser::StartFactor(Frames& frames, Parsed& value) {
    switch (token_) {
        case kNumber:
            value = Parsed{std::make_unique<KVR_constant>(number_), 0};
            NextToken();
            return true;
        case '(':
        case '-':
            if (!EnterLevel()) {
                value = {};
                return true;
            }
            // The token picks the frame and must be tested before NextToken replaces it. A minus
            // opens no conditional and takes just the next factor, so it binds tighter than '^':
            // -2^2 is (-2)^2 = 4.
            frames.emplace_back(token_ == '(' ? Frame::kParenthesis : Frame::kMinus);
            if (token_ == '(') StartConditional(frames);
            NextToken();
            return false;
        case kIdentifier: {
            // Taken out before NextToken, which may overwrite identifier_ with a following name.
            std::string name = std::move(identifier_);
            NextToken();
            if (token_ == '(') return StartCall(frames, name, value);
            std::string reason;
            value = {};
            if (!ValidateVariable(name, reason))
                ReportError("Invalid variable '" + name + "': " + reason);
            else
                value.tree = std::make_unique<KVR_variable>(std::move(name));
            return true;
        }
        default:
            ReportError("Factor expected");
            value = {};
            return true;
    }
}

// The identifier and "(" are read. Any error inside the call drops it with its arguments.
bool KVR_expressionParser::StartCall(Frames& frames, const std::string& name, Parsed& value) {
    std::unique_ptr<KVR_function> function;
    int arity = 0;
    value = {};
    if (!FindFunction(name, function, arity) || !function) {
        ReportError("Unknown function: " + name);
        return true;
    }
    // The level is taken only after the function is found, so the unknown-function exit has none
    // to give back.
    if (!EnterLevel()) return true;
    frames.emplace_back(Frame::kCall);
    frames.back().function = std::move(function);
    frames.back().arity = arity;
    frames.back().errorsBefore = errorCount_;
    NextToken();
    return NextCallStep(frames, value);
}

bool KVR_expressionParser::Continue(Frames& frames, Parsed& value) {
    // Pushing or popping frames may invalidate this reference, so each case finishes with top, or
    // moves its parts out, before doing either.
    Frame& top = frames.back();
    switch (top.kind) {
        case Frame::kBinary:
            if (!ContinueBinary(top, value)) return false;
            frames.pop_back();
            return true;
        case Frame::kCondition:
            // Without '?' the value passes through untouched. With it, this same frame becomes
            // kIfTrue and then kIfFalse, holding one level until the conditional ends.
            if (token_ != '?') {
                frames.pop_back();
                return true;
            }
            if (!EnterLevel()) {
                frames.pop_back();
                value = {};
                return true;
            }
            top.condition = std::move(value);
            top.kind = Frame::kIfTrue;
            NextToken();
            StartConditional(frames);
            return false;
        case Frame::kIfTrue:
            if (token_ != ':') {
                ReportError("':' expected");
                LeaveLevel();
                frames.pop_back();
                value = {};
                return true;
            }
            top.ifTrue = std::move(value);
            top.kind = Frame::kIfFalse;
            NextToken();
            // The last branch is a full conditional itself, so a ? b : c ? d : e groups as a ? b :
            // (c ? d : e).
            StartConditional(frames);
            return false;
        case Frame::kIfFalse: {
            LeaveLevel();
            Parsed condition = std::move(top.condition), ifTrue = std::move(top.ifTrue);
            frames.pop_back();
            if (!condition.tree || !ifTrue.tree || !value.tree) {
                value = {};
                return true;
            }
            value.levels = 1 + std::max({condition.levels, ifTrue.levels, value.levels});
            value.tree = std::make_unique<KVR_operatorConditional>(
                std::move(condition.tree), std::move(ifTrue.tree), std::move(value.tree));
            CheckLevels(value);
            return true;
        }
        case Frame::kParenthesis:
            LeaveLevel();
            frames.pop_back();
            if (token_ != ')') {
                ReportError("')' expected");
                value = {};
                return true;
            }
            NextToken();
            // Parentheses add no node but still count as a level, as a minus does below.
            ++value.levels;
            CheckLevels(value);
            return true;
        case Frame::kMinus:
            LeaveLevel();
            frames.pop_back();
            // The sign is put on the operand's own node rather than on a new one.
            if (value.tree) value.tree->Negate();
            ++value.levels;
            CheckLevels(value);
            return true;
        case Frame::kCall:
            // A missing argument drops the whole call, so SetArgument is not given an empty
            // pointer.
            if (!value.tree) return FailCall(frames, value);
            top.levels = std::max(top.levels, value.levels);
            top.function->SetArgument(top.count++, std::move(value.tree));
            return NextCallStep(frames, value);
    }
    return true;
}

// value is the operand just read. An operator token makes it the left operand of what follows,
// after the operands waiting at the same or a tighter level are joined (left associativity).
bool KVR_expressionParser::ContinueBinary(Frame& frame, Parsed& value) {
    int level = BinaryLevel(token_);
    if (level < 0) {
        while (!frame.pending.empty()) value = Reduce(frame, std::move(value));
        return true;
    }
    // Joining at an equal level too makes '^' group from the left: 2^3^2 is (2^3)^2 = 64. What
    // stays pending is strictly looser than the new operator.
    while (!frame.pending.empty() && frame.pending.back().level >= level)
        value = Reduce(frame, std::move(value));
    frame.pending.push_back({std::move(value), token_, level});
    NextToken();
    return false;
}

KVR_expressionParser::Parsed KVR_expressionParser::Reduce(Frame& frame, Parsed right) {
    Frame::Pending top = std::move(frame.pending.back());
    frame.pending.pop_back();
    // An operand that failed makes the result empty; the error was reported where it failed.
    if (!top.left.tree || !right.tree) return {};
    Parsed parsed;
    parsed.levels = 1 + std::max(top.left.levels, right.levels);
    parsed.tree = MakeOperator(top.token, std::move(top.left.tree), std::move(right.tree));
    CheckLevels(parsed);
    return parsed;
}

bool KVR_expressionParser::NextCallStep(Frames& frames, Parsed& value) {
    Frame& call = frames.back();
    const bool fixed = call.arity >= 0;
    // The cap keeps count within the argument slots. A fixed arity of 2 demands two arguments,
    // while -1 takes one to 30 and lets ')' end the list early.
    const int wanted =
        fixed ? std::min(call.arity, KVR_function::kMaxArguments) : KVR_function::kMaxArguments;
    if (call.count < wanted && (fixed || token_ != ')')) {
        // The first argument has no comma before it. A fixed call short of arguments comes here
        // even on ')', which is how "Too few parameters" is told from a missing comma.
        if (call.count > 0) {
            if (token_ != ',') {
                ReportError(fixed && token_ == ')' ? "Too few parameters in function call"
                                                   : "Comma expected in a function call");
                return FailCall(frames, value);
            }
            NextToken();
        }
        StartConditional(frames);
        return false;
    }
    if (fixed && token_ != ')') {
        ReportError("')' expected in a function call");
        return FailCall(frames, value);
    }
    // Reached with ')' before the minimum: for arity -2, one argument gives 1 < 2 and the call
    // fails.
    if (!fixed && call.count < -call.arity) {
        ReportError("Too few parameters in vararg function call");
        return FailCall(frames, value);
    }
    if (!fixed && token_ != ')') {
        ReportError("Max parameter count for vararg function call exceeded");
        return FailCall(frames, value);
    }
    value = FinishCall(call);
    frames.pop_back();
    return true;
}

// Returns true so that the empty value goes on to the frame below. It gives back the level taken
// in StartCall.
bool KVR_expressionParser::FailCall(Frames& frames, Parsed& value) {
    LeaveLevel();
    frames.pop_back();
    value = {};
    return true;
}

// The closing ")" is the current token.
KVR_expressionParser::Parsed KVR_expressionParser::FinishCall(Frame& frame) {
    LeaveLevel();
    // An error counted since the call was opened discards it even if its arguments have trees. The
    // frame is popped by NextCallStep in either case.
    if (errorCount_ != frame.errorsBefore) return {};
    NextToken();
    std::string message;
    Parsed parsed;
    parsed.tree = TranslateFunction(std::move(frame.function), message);
    if (!parsed.tree) {
        ReportError(message);
        return {};
    }
    // The call node stands one above its tallest argument, so a call without arguments has level
    // 1.
    parsed.levels = frame.levels + 1;
    CheckLevels(parsed);
    return parsed;
}

KVR_expressionPtr KVR_ParseExpression(const std::string& text, int* errorPosition,
                                      std::string* errorText) {
    KVR_expressionParser parser;
    return parser.Parse(text, errorText, errorPosition);
}

KVR_expressionPtr KVR_ParseAndSimplify(const std::string& text, bool simplify) {
    KVR_expressionPtr tree = KVR_ParseExpression(text);
    // The owning pointer is passed along so that the root can put another node in its own place. A
    // failed parse skips this and returns null.
    if (tree && simplify) tree->Simplify(tree);
    return tree;
}
