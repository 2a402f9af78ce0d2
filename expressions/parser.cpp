#include "expressions/parser.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t SkipDigits(const std::string& s, size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

// The decimal exponent of the first significant digit of a number text (digits, optional point
// and fraction, optional exponent). Asked only when the text overflows or underflows, so the
// exponent saturates and only its sign matters.
long SignificantExponent(const std::string& s, size_t first, size_t last) {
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
        default:
            return std::make_unique<KVR_operatorExp>(std::move(a), std::move(b));
    }
}

}  // namespace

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

KVR_expressionPtr KVR_expressionParser::TranslateFunction(std::unique_ptr<KVR_function> function,
                                                          std::string&) {
    return function;
}

void KVR_expressionParser::ReportError(const std::string& message) {
    if (errorCount_++ > 0) return;
    if (errorText_) *errorText_ = message;
    if (errorPosition_) *errorPosition_ = static_cast<int>(std::min<size_t>(position_, INT_MAX));
}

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
        --position_;
        ScanNumber();
        return;
    }
    if (IsLetter(c)) {
        size_t start = position_ - 1;
        while (position_ < s.size() &&
               (IsLetter(s[position_]) || IsDigit(s[position_]) || s[position_] == '_'))
            ++position_;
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
    if (!digits) {
        ReportError("Invalid token");
        token_ = kEnd;
        return;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) i = SkipDigits(s, j);
    }
    double value = 0.0;
    std::from_chars_result r = std::from_chars(s.data() + start, s.data() + i, value);
    if (r.ec == std::errc::result_out_of_range)
        value = SignificantExponent(s, start, i) > 0 ? HUGE_VAL : 0.0;
    number_ = value;
    position_ = i;
    token_ = kNumber;
}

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
    if (token_ == kEnd) {
        ReportError("Empty expression");
    } else {
        result = ParseConditional();
        if (token_ != kEnd) ReportError("Invalid expression");
    }
    text_ = nullptr;
    if (errorCount_ == 0) return std::move(result.tree);
    if (errorPosition && *errorPosition > static_cast<int>(std::min<size_t>(text.size(), INT_MAX)))
        *errorPosition = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    return nullptr;
}

KVR_expressionParser::Parsed KVR_expressionParser::ParseConditional() {
    Parsed condition = ParseBinary();
    if (token_ != '?') return condition;
    if (!EnterLevel()) return {};
    NextToken();
    Parsed ifTrue = ParseConditional();
    if (token_ != ':') {
        ReportError("':' expected");
        LeaveLevel();
        return {};
    }
    NextToken();
    Parsed ifFalse = ParseConditional();
    LeaveLevel();
    if (!condition.tree || !ifTrue.tree || !ifFalse.tree) return {};
    Parsed parsed;
    parsed.levels = 1 + std::max({condition.levels, ifTrue.levels, ifFalse.levels});
    parsed.tree = std::make_unique<KVR_operatorConditional>(
        std::move(condition.tree), std::move(ifTrue.tree), std::move(ifFalse.tree));
    CheckLevels(parsed);
    return parsed;
}

// The five binary levels in one loop over an operator stack, so that the stack of the parse
// grows with parentheses and calls only, not with the levels of the grammar.
KVR_expressionParser::Parsed KVR_expressionParser::ParseBinary() {
    struct Pending {
        Parsed left;
        int token;
        int level;
    };
    std::vector<Pending> pending;  // levels strictly rising: at most five entries
    auto reduce = [this, &pending](Parsed right) {
        Pending top = std::move(pending.back());
        pending.pop_back();
        if (!top.left.tree || !right.tree) return Parsed{};
        Parsed parsed;
        parsed.levels = 1 + std::max(top.left.levels, right.levels);
        parsed.tree = MakeOperator(top.token, std::move(top.left.tree), std::move(right.tree));
        CheckLevels(parsed);
        return parsed;
    };
    Parsed operand = ParseFactor();
    for (int level = BinaryLevel(token_); level >= 0; level = BinaryLevel(token_)) {
        while (!pending.empty() && pending.back().level >= level)
            operand = reduce(std::move(operand));
        pending.push_back({std::move(operand), token_, level});
        NextToken();
        operand = ParseFactor();
    }
    while (!pending.empty()) operand = reduce(std::move(operand));
    return operand;
}

KVR_expressionParser::Parsed KVR_expressionParser::ParseFactor() {
    switch (token_) {
        case kNumber: {
            Parsed parsed{std::make_unique<KVR_constant>(number_), 0};
            NextToken();
            return parsed;
        }
        case '(': {
            if (!EnterLevel()) return {};
            NextToken();
            Parsed inner = ParseConditional();
            LeaveLevel();
            if (token_ != ')') {
                ReportError("')' expected");
                return {};
            }
            NextToken();
            ++inner.levels;
            CheckLevels(inner);
            return inner;
        }
        case '-': {
            if (!EnterLevel()) return {};
            NextToken();
            Parsed inner = ParseFactor();
            LeaveLevel();
            if (inner.tree) inner.tree->Negate();
            ++inner.levels;
            CheckLevels(inner);
            return inner;
        }
        case kIdentifier: {
            std::string name = std::move(identifier_);
            NextToken();
            if (token_ == '(') return ParseCall(name);
            std::string reason;
            if (!ValidateVariable(name, reason)) {
                ReportError("Invalid variable '" + name + "': " + reason);
                return {};
            }
            return Parsed{std::make_unique<KVR_variable>(std::move(name)), 0};
        }
        default:
            ReportError("Factor expected");
            return {};
    }
}

// The identifier and "(" are read. Any error inside the call drops it with its arguments.
KVR_expressionParser::Parsed KVR_expressionParser::ParseCall(const std::string& name) {
    std::unique_ptr<KVR_function> function;
    int arity = 0;
    if (!FindFunction(name, function, arity) || !function) {
        ReportError("Unknown function: " + name);
        return {};
    }
    if (!EnterLevel()) return {};
    int errorsBefore = errorCount_;
    NextToken();
    int levels = 0;
    bool read = ReadArguments(*function, arity, levels);
    LeaveLevel();
    if (!read || errorCount_ != errorsBefore) return {};
    NextToken();
    std::string message;
    Parsed parsed;
    parsed.tree = TranslateFunction(std::move(function), message);
    if (!parsed.tree) {
        ReportError(message);
        return {};
    }
    parsed.levels = levels + 1;
    CheckLevels(parsed);
    return parsed;
}

// Leaves the closing ")" as the current token; levels receives the deepest argument's.
bool KVR_expressionParser::ReadArguments(KVR_function& function, int arity, int& levels) {
    auto readArgument = [this, &function, &levels](int i) {
        Parsed argument = ParseConditional();
        if (!argument.tree) return false;
        levels = std::max(levels, argument.levels);
        function.SetArgument(i, std::move(argument.tree));
        return true;
    };
    if (arity >= 0) {
        int count = std::min(arity, KVR_function::kMaxArguments);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                if (token_ != ',') {
                    ReportError(token_ == ')' ? "Too few parameters in function call"
                                              : "Comma expected in a function call");
                    return false;
                }
                NextToken();
            }
            if (!readArgument(i)) return false;
        }
        if (token_ != ')') {
            ReportError("')' expected in a function call");
            return false;
        }
        return true;
    }
    int count = 0;
    for (; count < KVR_function::kMaxArguments && token_ != ')'; ++count) {
        if (count > 0) {
            if (token_ != ',') {
                ReportError("Comma expected in a function call");
                return false;
            }
            NextToken();
        }
        if (!readArgument(count)) return false;
    }
    if (count < -arity) {
        ReportError("Too few parameters in vararg function call");
        return false;
    }
    if (token_ != ')') {
        ReportError("Max parameter count for vararg function call exceeded");
        return false;
    }
    return true;
}

KVR_expressionPtr KVR_ParseExpression(const std::string& text, int* errorPosition,
                                      std::string* errorText) {
    KVR_expressionParser parser;
    return parser.Parse(text, errorText, errorPosition);
}

KVR_expressionPtr KVR_ParseAndSimplify(const std::string& text, bool simplify) {
    KVR_expressionPtr tree = KVR_ParseExpression(text);
    if (tree && simplify) tree->Simplify(tree);
    return tree;
}
