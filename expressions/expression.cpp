/*
 * Gives expression trees their common behaviour: deep copying, evaluation, printing and walks over
 * their variables. Values are computed bottom up: an operator combines the signed values of its
 * operands and leaves its own sign to whoever asked. Printing descends the same way, with
 * AppendOperandText choosing parentheses from the priorities the operator classes answer, so
 * priorities, symbols and the parser have to agree. The free functions that list, rename, assign
 * or count variables build a small visitor and send it through Accept. The base versions of
 * Simplify and Isolate answer false, the reply of a node without a rule or an inverse.
 */
#include "expressions/expression.h"

#include <charconv>
#include <cmath>

namespace {

// Keeps first-seen order by a linear scan. Names already in the caller's list count as seen, so a
// second tree adds only new ones: x+y*x into an empty list gives x, y, and y+z after that adds
// just z.
class GetVarsVisitor : public KVR_variableVisitor {
  public:
    explicit GetVarsVisitor(std::vector<std::string>& names) : names_(names) {}
    void Visit(KVR_variable& variable) override {
        for (const std::string& name : names_)
            if (name == variable.GetName()) return;
        names_.push_back(variable.GetName());
    }

  private:
    std::vector<std::string>& names_;
};

class RenamingVisitor : public KVR_variableVisitor {
  public:
    RenamingVisitor(const std::string& oldName, const std::string& newName)
        : oldName_(oldName), newName_(newName) {}
    void Visit(KVR_variable& variable) override {
        if (variable.GetName() == oldName_) variable.SetName(newName_);
    }

  private:
    // Both strings are held by reference and must outlive the walk. The old name must not be the
    // string inside a variable of this tree, because renaming that variable would change what the
    // later ones are compared with.
    const std::string& oldName_;
    const std::string& newName_;
};

class AssigningVisitor : public KVR_variableVisitor {
  public:
    AssigningVisitor(const std::string& name, double value) : name_(name), value_(value) {}
    void Visit(KVR_variable& variable) override {
        // The value is stored beneath the sign: after x = 3 a node -x still evaluates to 3, and
        // KVR_SignedValue turns it into -3.
        if (variable.GetName() == name_) variable.SetValue(value_);
    }

  private:
    const std::string& name_;
    double value_;
};

class CountingVisitor : public KVR_variableVisitor {
  public:
    explicit CountingVisitor(const std::string& name) : name_(name) {}
    void Visit(KVR_variable& variable) override {
        // Counts occurrences, not distinct names, so x*x gives 2.
        if (variable.GetName() == name_) ++count_;
    }
    int GetCount() const { return count_; }

  private:
    const std::string& name_;
    int count_ = 0;
};

// The signed text of an operand, in parentheses when it is an operator that binds more loosely
// than its parent (or, on the right of a left-associative parent, as loosely), so that the
// text reads back to the same tree.
void AppendOperandText(const KVR_expression& operand, int parentPriority, bool isRight,
                       std::string& out) {
    bool wrap = false;
    if (operand.IsOperator()) {
        // The cast relies on every operator node other than the conditional being a
        // KVR_binaryOperator; a new kind of operator needs its own case here.
        int priority = operand.GetType() == KVR_expression::kConditional
                           ? -1
                           : static_cast<const KVR_binaryOperator&>(operand).GetPriority();
        // With minus at priority 2, (a-b)-c prints as a-b-c, but a-(b-c) keeps its parentheses
        // because the right operand has equal priority.
        wrap = priority < parentPriority || (isRight && priority == parentPriority);
    }
    if (wrap) out += '(';
    // The sign goes inside the wrapping parentheses, and an operator gets a second pair so that
    // the minus covers all of it: a negated a+b as the left operand of * prints as (-(a+b)).
    if (operand.GetSign() < 0) {
        out += '-';
        if (operand.IsOperator()) out += '(';
    }
    operand.AppendText(out);
    if (operand.GetSign() < 0 && operand.IsOperator()) out += ')';
    if (wrap) out += ')';
}

bool ReadsBackAs(const char* first, const char* last, double value) {
    double back = 0.0;
    std::from_chars_result r = std::from_chars(first, last, back);
    // The whole text must be consumed and the value must match exactly; a partial read or a range
    // error counts as a failure.
    return r.ec == std::errc() && r.ptr == last && back == value;
}

}  // namespace

namespace vorne {

void AppendNumberText(double value, std::string& out) {
    // NaN and the infinities have to leave before the digit search: NaN equals nothing, so it
    // could never read back. Their parentheses keep the quotient together as one operand inside a
    // larger text.
    if (std::isnan(value)) {
        out += "(0/0)";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "(1/0)" : "(-1/0)";
        return;
    }
    // "%g" of a finite double needs at most 13 characters; 17 significant digits at most 24.
    char buffer[32];
    // For 0.1 the six digits already read back. For 1234567 they give 1.23457e+06, which does not,
    // and the first pass of the loop, with seven digits, gives 1234567.
    std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    // Where six digits do not read back, no fewer can (they would round to the same text), so
    // the search for the fewest that do starts at seven.
    for (int digits = 7; !ReadsBackAs(buffer, r.ptr, value) && digits <= 17; ++digits)
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                          digits);
    // to_chars writes no terminating NUL, so r.ptr is the only mark of where the text ends.
    out.append(buffer, r.ptr);
}

void AppendSignedText(const KVR_expression& expression, std::string& out) {
    // Priority -2 lies below the conditional's -1, so a whole expression never gets wrapping
    // parentheses, only the pair that belongs to a minus sign.
    AppendOperandText(expression, -2, false, out);
}

void AppendOperatorText(const KVR_expression* left, const char* symbol, int priority,
                        const KVR_expression* right, std::string& out) {
    if (left) AppendOperandText(*left, priority, false, out);
    out += symbol;
    if (right) AppendOperandText(*right, priority, true, out);
}

}  // namespace vorne

void KVR_expression::CollectDistributions(KVR_expressionPtr*, std::vector<KVR_expressionPtr*>&) {}

void KVR_expression::Accept(KVR_variableVisitor&) {}

// Comparisons and the conditional inherit this answer, so a variable below one of them cannot be
// isolated.
bool KVR_expression::Isolate(const std::string&, KVR_expressionPtr&, KVR_expressionPtr&) {
    return false;
}

// False also ends the caller's repeat loop, so a node without rules counts as already simplest.
bool KVR_expression::Simplify(KVR_expressionPtr&) {
    return false;
}

KVR_expressionPtr KVR_constant::Clone() const {
    // A new node starts with sign +1, so each Clone has to carry the sign over separately.
    auto copy = std::make_unique<KVR_constant>(value_);
    copy->SetSign(sign_);
    return copy;
}

void KVR_constant::AppendText(std::string& out) const {
    vorne::AppendNumberText(value_, out);
}

KVR_expressionPtr KVR_variable::Clone() const {
    auto copy = std::make_unique<KVR_variable>(name_);
    copy->SetSign(sign_);
    // The assigned value travels with the copy, which therefore evaluates like the original
    // without a new assignment.
    copy->value_ = value_;
    return copy;
}

// ---- conditional

KVR_operatorConditional::KVR_operatorConditional(KVR_expressionPtr condition,
                                                 KVR_expressionPtr ifTrue,
                                                 KVR_expressionPtr ifFalse)
    : condition_(std::move(condition)), ifTrue_(std::move(ifTrue)), ifFalse_(std::move(ifFalse)) {}

KVR_expressionPtr KVR_operatorConditional::Clone() const {
    auto copy = std::make_unique<KVR_operatorConditional>(condition_->Clone(), ifTrue_->Clone(),
                                                          ifFalse_->Clone());
    copy->SetSign(sign_);
    return copy;
}

void KVR_operatorConditional::CollectDistributions(KVR_expressionPtr*,
                                                   std::vector<KVR_expressionPtr*>& list) {
    // Each operand receives the address of the slot that owns it. These addresses stay valid only
    // while this node lives, so the list must be used before the tree is rewritten above them.
    condition_->CollectDistributions(&condition_, list);
    ifTrue_->CollectDistributions(&ifTrue_, list);
    ifFalse_->CollectDistributions(&ifFalse_, list);
}

bool KVR_operatorConditional::IsDeterministic() const {
    return condition_->IsDeterministic() && ifTrue_->IsDeterministic() &&
           ifFalse_->IsDeterministic();
}

void KVR_operatorConditional::Accept(KVR_variableVisitor& visitor) {
    condition_->Accept(visitor);
    ifTrue_->Accept(visitor);
    ifFalse_->Accept(visitor);
}

double KVR_operatorConditional::Evaluate() const {
    return KVR_SignedValue(*condition_) == 0.0 ? KVR_SignedValue(*ifFalse_)
                                               : KVR_SignedValue(*ifTrue_);
}

void KVR_operatorConditional::AppendText(std::string& out) const {
    // Only a nested conditional binds as loosely as the condition's own "?".
    AppendOperandText(*condition_, 0, false, out);
    out += " ? ";
    // Branches print without wrapping, so a conditional in the last place gives a ? b : c ? d : e,
    // while one used as the condition is parenthesised.
    vorne::AppendSignedText(*ifTrue_, out);
    out += " : ";
    vorne::AppendSignedText(*ifFalse_, out);
}

// The order matches Accept, so walks by index and by visitor meet the operands alike.
const KVR_expression* KVR_operatorConditional::GetOperand(int i) const {
    switch (i) {
        case 0:
            return condition_.get();
        case 1:
            return ifTrue_.get();
        case 2:
            return ifFalse_.get();
        default:
            return nullptr;
    }
}

// ---- binary operators

KVR_binaryOperator::KVR_binaryOperator(KVR_expressionPtr left, KVR_expressionPtr right)
    : left_(std::move(left)), right_(std::move(right)) {}

void KVR_binaryOperator::CollectDistributions(KVR_expressionPtr*,
                                              std::vector<KVR_expressionPtr*>& list) {
    left_->CollectDistributions(&left_, list);
    right_->CollectDistributions(&right_, list);
}

bool KVR_binaryOperator::IsDeterministic() const {
    return left_->IsDeterministic() && right_->IsDeterministic();
}

void KVR_binaryOperator::Accept(KVR_variableVisitor& visitor) {
    left_->Accept(visitor);
    right_->Accept(visitor);
}

double KVR_binaryOperator::Evaluate() const {
    // With x = 2, the operands -x and 5 under a plus give Compute(-2, 5) = 3. If the plus itself
    // is negated, the result here is still 3 and the caller makes it -3.
    return Compute(KVR_SignedValue(*left_), KVR_SignedValue(*right_));
}

void KVR_binaryOperator::AppendText(std::string& out) const {
    vorne::AppendOperatorText(left_.get(), GetSymbol(), GetPriority(), right_.get(), out);
}

const KVR_expression* KVR_binaryOperator::GetOperand(int i) const {
    return i == 0 ? left_.get() : i == 1 ? right_.get() : nullptr;
}

int KVR_operatorPlus::GetType() const {
    return kPlus;
}
// Higher numbers bind tighter: -1 for the conditional, 0 for = and <>, 1 for the other
// comparisons, 2 for + and -, 3 for * and /, 4 for ^.
int KVR_operatorPlus::GetPriority() const {
    return 2;
}
double KVR_operatorPlus::Compute(double a, double b) const {
    return a + b;
}
const char* KVR_operatorPlus::GetSymbol() const {
    return "+";
}

int KVR_operatorMinus::GetType() const {
    return kMinus;
}
// Equal to plus on purpose of grouping: a-(b+c) then keeps its parentheses, without which it would
// read as (a-b)+c.
int KVR_operatorMinus::GetPriority() const {
    return 2;
}
double KVR_operatorMinus::Compute(double a, double b) const {
    return a - b;
}
const char* KVR_operatorMinus::GetSymbol() const {
    return "-";
}

int KVR_operatorDivide::GetType() const {
    return kDivide;
}
int KVR_operatorDivide::GetPriority() const {
    return 3;
}
double KVR_operatorDivide::Compute(double a, double b) const {
    // Division by zero is not trapped; IEEE arithmetic gives an infinity or NaN, which the printed
    // forms (1/0) and (0/0) depend on.
    return a / b;
}
const char* KVR_operatorDivide::GetSymbol() const {
    return "/";
}

int KVR_operatorMultiply::GetType() const {
    return kMultiply;
}
int KVR_operatorMultiply::GetPriority() const {
    return 3;
}
double KVR_operatorMultiply::Compute(double a, double b) const {
    return a * b;
}
const char* KVR_operatorMultiply::GetSymbol() const {
    return "*";
}

int KVR_operatorExp::GetType() const {
    return kPower;
}
int KVR_operatorExp::GetPriority() const {
    // A power as right operand of a power is wrapped, so a^(b^c) keeps its parentheses and a^b^c
    // stands for (a^b)^c.
    return 4;
}
double KVR_operatorExp::Compute(double a, double b) const {
    // A negative base with a fractional exponent gives NaN, and an exponent of 0 gives 1 for any
    // base.
    return std::pow(a, b);
}
const char* KVR_operatorExp::GetSymbol() const {
    return "^";
}

// The comparisons answer 0 for a NaN operand, except "<>", which answers 1.
int KVR_operatorLT::GetType() const {
    return kLess;
}
int KVR_operatorLT::GetPriority() const {
    return 1;
}
double KVR_operatorLT::Compute(double a, double b) const {
    // The truth value is an ordinary number, so (x<3)*5 is 5 for x = 2 and 0 for x = 4.
    return a < b ? 1.0 : 0.0;
}
const char* KVR_operatorLT::GetSymbol() const {
    return "<";
}

int KVR_operatorGT::GetType() const {
    return kGreater;
}
int KVR_operatorGT::GetPriority() const {
    return 1;
}
double KVR_operatorGT::Compute(double a, double b) const {
    return a > b ? 1.0 : 0.0;
}
const char* KVR_operatorGT::GetSymbol() const {
    return ">";
}

int KVR_operatorLE::GetType() const {
    return kLessOrEqual;
}
int KVR_operatorLE::GetPriority() const {
    return 1;
}
double KVR_operatorLE::Compute(double a, double b) const {
    return a <= b ? 1.0 : 0.0;
}
const char* KVR_operatorLE::GetSymbol() const {
    return "<=";
}

int KVR_operatorGE::GetType() const {
    return kGreaterOrEqual;
}
int KVR_operatorGE::GetPriority() const {
    return 1;
}
double KVR_operatorGE::Compute(double a, double b) const {
    return a >= b ? 1.0 : 0.0;
}
const char* KVR_operatorGE::GetSymbol() const {
    return ">=";
}

int KVR_operatorEQ::GetType() const {
    return kEqual;
}
int KVR_operatorEQ::GetPriority() const {
    // One below the other comparisons, so a<b=c<d needs no parentheses and compares two truth
    // values.
    return 0;
}
double KVR_operatorEQ::Compute(double a, double b) const {
    // Exact comparison without a tolerance: 0.1+0.2=0.3 yields 0 in double arithmetic.
    return a == b ? 1.0 : 0.0;
}
const char* KVR_operatorEQ::GetSymbol() const {
    return "=";
}

int KVR_operatorNE::GetType() const {
    return kNotEqual;
}
int KVR_operatorNE::GetPriority() const {
    return 0;
}
double KVR_operatorNE::Compute(double a, double b) const {
    return a != b ? 1.0 : 0.0;
}
const char* KVR_operatorNE::GetSymbol() const {
    return "<>";
}

// ---- free operations

double KVR_SignedValue(const KVR_expression& expression) {
    return expression.Evaluate() * expression.GetSign();
}

void KVR_ExpressionToStringSigned(const KVR_expression& expression, std::string& out) {
    out.clear();
    vorne::AppendSignedText(expression, out);
}

void KVR_GetVariableNames(KVR_expression& expression, std::vector<std::string>& names) {
    GetVarsVisitor visitor(names);
    expression.Accept(visitor);
}

void KVR_RenameVariable(KVR_expression& expression, const std::string& oldName,
                        const std::string& newName) {
    RenamingVisitor visitor(oldName, newName);
    expression.Accept(visitor);
}

void KVR_AssignVariable(KVR_expression& expression, const std::string& name, double value) {
    AssigningVisitor visitor(name, value);
    expression.Accept(visitor);
}

int KVR_CountVariable(KVR_expression& expression, const std::string& name) {
    CountingVisitor visitor(name);
    expression.Accept(visitor);
    return visitor.GetCount();
}

KVR_expressionPtr KVR_BuildSumOfVariables(const std::vector<std::string>& names) {
    // No names still yields a node, so callers never receive null.
    if (names.empty()) return std::make_unique<KVR_constant>(0.0);
    KVR_expressionPtr sum = std::make_unique<KVR_variable>(names[0]);
    // Each pass makes the sum so far the left operand, so a, b, c prints as a+b+c without
    // parentheses. Repeated names stay as separate terms.
    for (size_t i = 1; i < names.size(); ++i)
        sum = std::make_unique<KVR_operatorPlus>(std::move(sum),
                                                 std::make_unique<KVR_variable>(names[i]));
    return sum;
}

KVR_expressionPtr KVR_AddVariableTerm(KVR_expressionPtr expression, const std::string& name) {
    auto variable = std::make_unique<KVR_variable>(name);
    // Only a literal zero is dropped: 0 becomes x and 5 becomes 5+x, but a-a stays and gives
    // a-a+x, since nothing is simplified here.
    if (!expression ||
        (expression->GetType() == KVR_expression::kConstant && KVR_SignedValue(*expression) == 0))
        return variable;
    return std::make_unique<KVR_operatorPlus>(std::move(expression), std::move(variable));
}

KVR_expressionPtr KVR_CloneExpression(const KVR_expressionPtr& expression) {
    // An empty slot copies to an empty slot; Clone needs a node to be called on.
    return expression ? expression->Clone() : nullptr;
}
