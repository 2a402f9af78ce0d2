/*
 * Holds an equation as two expression trees, one for each side of the "=", and solves it by moving
 * parts from one side to the other. SolveFor gathers everything on the left, simplifies, and goes
 * on only if the variable then occurs exactly once; Isolate strips the left side down to that
 * variable, which leaves the solution on the right. Both rewrite the sides in place, so after a
 * failure the equation no longer has its earlier form: work on a copy if that is needed. A side
 * may be null, and the methods test for it or count it as 0.
 */
#include "expressions/equation_sides.h"

#include "core/base/status_codes.h"
#include "expressions/parser.h"
#include "expressions/rewriting.h"
#include "expressions/simplify.h"

using vorne::MakeNode;

namespace {

// Takes over the side; a missing one becomes the constant 0.0, so that the minus nodes built below
// have two operands.
KVR_expressionPtr OrZero(KVR_expressionPtr side) {
    return side ? std::move(side) : std::make_unique<KVR_constant>(0.0);
}

// The sign is not looked at, so -x matches x as well; Isolate deals with that sign after its loop.
bool IsVariableNamed(const KVR_expression& e, const std::string& name) {
    return e.GetType() == KVR_expression::kVariable &&
           static_cast<const KVR_variable&>(e).GetName() == name;
}

}  // namespace

KVR_equationSides::KVR_equationSides(const KVR_equationSides& other)
    : left_(KVR_CloneExpression(other.left_)),
      right_(KVR_CloneExpression(other.right_)),
      nondeterministic_(other.nondeterministic_) {}

KVR_equationSides& KVR_equationSides::operator=(const KVR_equationSides& other) {
    if (this == &other) return *this;
    left_ = KVR_CloneExpression(other.left_);
    right_ = KVR_CloneExpression(other.right_);
    nondeterministic_ = other.nondeterministic_;
    return *this;
}

// The old equation is dropped first, so a failed parse leaves both sides null and the flag 0. Text
// that gives no tree returns kOutOfRange; a tree without "=" on top, such as a + b, returns
// kNotFound.
int KVR_equationSides::Parse(const std::string& text, int* errorPosition, std::string* errorText) {
    left_.reset();
    right_.reset();
    nondeterministic_ = 0;
    KVR_expressionPtr tree = KVR_ParseExpression(text, errorPosition, errorText);
    if (!tree) return kOutOfRange;
    if (tree->GetType() != KVR_expression::kEqual) {
        if (errorText) *errorText = "Toplevel '=' sign missing in equation";
        return kNotFound;
    }
    // A root of sign -1 (the text -(a = b)) is still the equation a = b: "=" only compares.
    auto& root = static_cast<KVR_binaryOperator&>(*tree);
    left_ = std::move(root.LeftSlot());
    right_ = std::move(root.RightSlot());
    // One side that is not deterministic is enough to set the flag.
    nondeterministic_ = left_->IsDeterministic() && right_->IsDeterministic() ? 0 : 1;
    return kNoError;
}

void KVR_equationSides::SetDefaultForm(const std::string& nodeId,
                                       const std::vector<std::string>& ids) {
    left_ = std::make_unique<KVR_variable>(nodeId);
    right_ = KVR_BuildSumOfVariables(ids);
}

void KVR_equationSides::RenameVariable(const std::string& oldName, const std::string& newName) {
    if (left_) KVR_RenameVariable(*left_, oldName, newName);
    if (right_) KVR_RenameVariable(*right_, oldName, newName);
}

void KVR_equationSides::SetVariableValue(const std::string& name, double value) {
    if (left_) KVR_AssignVariable(*left_, name, value);
    if (right_) KVR_AssignVariable(*right_, name, value);
}

void KVR_equationSides::AddVariableToRight(const std::string& name) {
    right_ = KVR_AddVariableTerm(std::move(right_), name);
}

void KVR_equationSides::CollectVariables(std::vector<std::string>& names) {
    names.clear();
    if (left_) KVR_GetVariableNames(*left_, names);
    if (right_) KVR_GetVariableNames(*right_, names);
}

void KVR_equationSides::WriteText(std::string& out) const {
    out.clear();
    // As an "=" node (priority 0) over the sides would print; an empty side prints as nothing.
    vorne::AppendOperatorText(left_.get(), "=", 0, right_.get(), out);
}

// Turns L = R into L - R = 0: x + 1 = 5 becomes (x + 1) - 5 = 0.
void KVR_equationSides::MoveRightToLeft() {
    left_ = MakeNode<KVR_operatorMinus>(OrZero(std::move(left_)), OrZero(std::move(right_)));
    right_ = std::make_unique<KVR_constant>(0.0);
}

// The mirror image: L = R becomes 0 = R - L.
void KVR_equationSides::MoveLeftToRight() {
    right_ = MakeNode<KVR_operatorMinus>(OrZero(std::move(right_)), OrZero(std::move(left_)));
    left_ = std::make_unique<KVR_constant>(0.0);
}

int KVR_equationSides::SolveFor(const std::string& name) {
    if (!left_ || !right_) return kOutOfRange;
    MoveRightToLeft();
    left_->Simplify(left_);
    right_->Simplify(right_);
    // Counted after simplifying, as that may change the number of occurrences. With a second
    // occurrence the loop in Isolate could not leave the variable alone on one side.
    if (KVR_CountVariable(*left_, name) != 1) return kOutOfRange;
    return Isolate(name);
}

int KVR_equationSides::Isolate(const std::string& name) {
    if (!left_ || !right_) return kOutOfRange;
    while (!IsVariableNamed(*left_, name)) {
        // The inverse rules read a node as if its sign were +1: move a sign of -1 across first
        // (-f(x) = R is f(x) = -R).
        if (left_->GetSign() < 0) {
            left_->Negate();
            right_->Negate();
        }
        // The top node of the left side moves its own operation across, so x + 1 = 5 turns into x
        // = 5 - 1. Both side pointers are passed along because the step replaces what they hold; a
        // node that cannot be inverted ends the search.
        if (!left_->Isolate(name, left_, right_)) return kOutOfRange;
    }
    // The loop also stops at -x. For -x = 3 the left side becomes x and the right side 0 - 3,
    // which the simplification below can then reduce.
    if (left_->GetSign() < 0) {
        left_->Negate();
        right_ =
            MakeNode<KVR_operatorMinus>(std::make_unique<KVR_constant>(0.0), std::move(right_));
    }
    vorne::SimplifyRepeatedly(right_);
    return kNoError;
}
