// The inverse steps of Isolate: the node L of L = R that holds the variable gives up the operand
// that holds it as the new left side, and R gets the inverse operation. Operands move between
// the sides without copying; L is deleted last, through the slot that owns it. The node's own
// sign has been moved to R by the caller (KVR_equationSides::Isolate).
#include <cstring>

#include "expressions/functions.h"
#include "expressions/rewriting.h"

using vorne::MakeNode;
using vorne::ReplaceNode;

namespace {

// The test is only whether the name occurs somewhere under e; where an Isolate method finds it
// absent from the left operand, it takes the right one.
bool Holds(KVR_expression& e, const std::string& name) {
    return KVR_CountVariable(e, name) > 0;
}

// The name must be a row of the function table, because the result of KVR_CreateFunction is used
// without a null test. Only slot 0 is filled, so this serves one-argument rows.
KVR_expressionPtr Call(const char* name, KVR_expressionPtr argument) {
    std::unique_ptr<KVR_function> call = KVR_CreateFunction(name);
    call->SetArgument(0, std::move(argument));
    return call;
}

// Turns a power around: the cube root of R is R ^ (1 / 3), built here with 3 as e.
KVR_expressionPtr Reciprocal(KVR_expressionPtr e) {
    return MakeNode<KVR_operatorDivide>(std::make_unique<KVR_constant>(1.0), std::move(e));
}

// The row that undoes a one-argument row, or null.
const char* InverseOf(const char* name) {
    // Each pair is read in both directions, so Sin gives Asin and Ln gives Exp. The comparison is
    // case-sensitive, so the spelling has to match the table's row names.
    static const char* const kPairs[][2] = {{"Sin", "Asin"}, {"Cos", "Acos"}, {"Tan", "Atan"},
                                            {"Exp", "Ln"},   {"Sqr", "Sqrt"}, {"Pow10", "Log10"}};
    for (const auto& pair : kPairs) {
        if (!std::strcmp(name, pair[0])) return pair[1];
        if (!std::strcmp(name, pair[1])) return pair[0];
    }
    return nullptr;
}

}  // namespace

// The name must occur in one of the operands, since the right one is taken without a test. From x
// + 3 = 10 comes x = 10 - 3.
bool KVR_operatorPlus::Isolate(const std::string& name, KVR_expressionPtr& left,
                               KVR_expressionPtr& right) {
    KVR_expressionPtr r = std::move(right);
    if (Holds(*left_, name)) {
        right = MakeNode<KVR_operatorMinus>(std::move(r), std::move(right_));
        return ReplaceNode(left, std::move(left_));
    }
    right = MakeNode<KVR_operatorMinus>(std::move(r), std::move(left_));
    return ReplaceNode(left, std::move(right_));
}

bool KVR_operatorMinus::Isolate(const std::string& name, KVR_expressionPtr& left,
                                KVR_expressionPtr& right) {
    KVR_expressionPtr r = std::move(right);
    if (Holds(*left_, name)) {
        right = MakeNode<KVR_operatorPlus>(std::move(r), std::move(right_));
        return ReplaceNode(left, std::move(left_));
    }
    // A subtrahend is not undone by adding: 10 - x = 3 gives x = 10 - 3, so the old left operand
    // comes first and R second.
    right = MakeNode<KVR_operatorMinus>(std::move(left_), std::move(r));
    return ReplaceNode(left, std::move(right_));
}

bool KVR_operatorMultiply::Isolate(const std::string& name, KVR_expressionPtr& left,
                                   KVR_expressionPtr& right) {
    KVR_expressionPtr r = std::move(right);
    if (Holds(*left_, name)) {
        right = MakeNode<KVR_operatorDivide>(std::move(r), std::move(right_));
        return ReplaceNode(left, std::move(left_));
    }
    right = MakeNode<KVR_operatorDivide>(std::move(r), std::move(left_));
    return ReplaceNode(left, std::move(right_));
}

bool KVR_operatorDivide::Isolate(const std::string& name, KVR_expressionPtr& left,
                                 KVR_expressionPtr& right) {
    KVR_expressionPtr r = std::move(right);
    if (Holds(*left_, name)) {
        right = MakeNode<KVR_operatorMultiply>(std::move(r), std::move(right_));
        return ReplaceNode(left, std::move(left_));
    }
    // The divisor case keeps the division and swaps the roles: 12 / x = 4 gives x = 12 / 4.
    right = MakeNode<KVR_operatorDivide>(std::move(left_), std::move(r));
    return ReplaceNode(left, std::move(right_));
}

// A variable in the base takes a root, x ^ 3 = 8 giving x = 8 ^ (1 / 3); one in the exponent takes
// logarithms, 2 ^ x = 8 giving x = Ln(8) / Ln(2) = 3.
bool KVR_operatorExp::Isolate(const std::string& name, KVR_expressionPtr& left,
                              KVR_expressionPtr& right) {
    KVR_expressionPtr r = std::move(right);
    if (Holds(*left_, name)) {
        right = MakeNode<KVR_operatorExp>(std::move(r), Reciprocal(std::move(right_)));
        return ReplaceNode(left, std::move(left_));
    }
    right = MakeNode<KVR_operatorDivide>(Call("Ln", std::move(r)), Call("Ln", std::move(left_)));
    return ReplaceNode(left, std::move(right_));
}

// False means no inverse is known, and it is returned before an operand has been moved, so both
// sides stay as they were.
bool KVR_function::Isolate(const std::string& name, KVR_expressionPtr& left,
                           KVR_expressionPtr& right) {
    const char* rowName = entry_->name;
    const char* inverse = entry_->arity == 1 ? InverseOf(rowName) : nullptr;
    // The single argument is not searched for the name; the caller must have found it in this
    // node.
    if (inverse && arguments_[0]) {
        right = Call(inverse, std::move(right));
        return ReplaceNode(left, std::move(arguments_[0]));
    }
    // Log(x, b) = R: x = b^R, or b = x^(1/R).
    if (std::strcmp(rowName, "Log") != 0 || !arguments_[0] || !arguments_[1]) return false;
    // With Log(x, 2) = 3 the base is raised to R, x = 2 ^ 3 = 8; with Log(8, x) = 3 the first
    // argument gets the reciprocal exponent, x = 8 ^ (1 / 3) = 2.
    if (Holds(*arguments_[0], name)) {
        right = MakeNode<KVR_operatorExp>(std::move(arguments_[1]), std::move(right));
        return ReplaceNode(left, std::move(arguments_[0]));
    }
    if (!Holds(*arguments_[1], name)) return false;
    right = MakeNode<KVR_operatorExp>(std::move(arguments_[0]), Reciprocal(std::move(right)));
    return ReplaceNode(left, std::move(arguments_[1]));
}
