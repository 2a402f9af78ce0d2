// Expression trees: the parsed form of the engine's equations, utilities and hybrid elements.
// Every node carries a sign (+1 or -1) so that a unary minus costs no node of its own; whoever
// consumes a node multiplies its Evaluate by that sign. A node owns its operands, and trees never
// share nodes. The parser builds trees (parser.h), function nodes call the built-ins
// (functions.h), and Simplify and Isolate rewrite trees in place through the slot that owns the
// node, which may delete the node itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

class KVR_expression;
class KVR_variable;

// The owning slot of a tree node: an operand, an argument, an equation side.
using KVR_expressionPtr = std::unique_ptr<KVR_expression>;

// The value a variable holds before it is first assigned: 2 x the smallest normal double.
constexpr double kUnassignedVariable = 4.450147717014403e-308;

class KVR_variableVisitor {
  public:
    virtual ~KVR_variableVisitor() = default;
    virtual void Visit(KVR_variable& variable) = 0;
};

class KVR_expression {
  public:
    // Type codes answered by GetType.
    enum {
        kVariable = 0,
        kConstant = 1,
        kFunction = 2,
        kDistribution = 3,
        kPlus = 4,
        kMinus = 5,
        kDivide = 6,
        kMultiply = 7,
        kPower = 8,
        kLess = 9,
        kGreater = 10,
        kLessOrEqual = 11,
        kGreaterOrEqual = 12,
        kEqual = 13,
        kNotEqual = 14,
        kConditional = 15
    };

    KVR_expression() = default;
    KVR_expression(const KVR_expression&) = delete;
    KVR_expression& operator=(const KVR_expression&) = delete;
    virtual ~KVR_expression() = default;

    virtual KVR_expressionPtr Clone() const = 0;
    virtual int GetType() const = 0;
    virtual bool IsOperator() const { return false; }
    // Appends the slot of every distribution below (this node's own slot is self), so that a
    // caller can replace a distribution in place.
    virtual void CollectDistributions(KVR_expressionPtr* self,
                                      std::vector<KVR_expressionPtr*>& list);
    virtual bool IsDeterministic() const { return true; }
    // Visits every variable below, left to right.
    virtual void Accept(KVR_variableVisitor& visitor);
    // Called on the left side L (owned by left) of L = R when L holds the variable once: moves
    // the part that holds it into left and the inverse operation applied to R into right.
    // False, with both sides untouched, where the node has no inverse.
    virtual bool Isolate(const std::string& name, KVR_expressionPtr& left,
                         KVR_expressionPtr& right);
    // At most one rewriting rule at this node (self owns it and may get a new node); true when
    // the tree changed. Repeat until false for the simplest form.
    virtual bool Simplify(KVR_expressionPtr& self);
    // The value without this node's own sign.
    virtual double Evaluate() const = 0;
    // out = the text of this node without its own sign.
    void ToString(std::string& out) const {
        out.clear();
        AppendText(out);
    }
    // Appends the text of this node without its own sign (walks append; none copies texts).
    virtual void AppendText(std::string& out) const = 0;
    // Operands or arguments in visiting order, for walks that treat all nodes alike.
    virtual int GetOperandCount() const { return 0; }
    virtual const KVR_expression* GetOperand(int) const { return nullptr; }

    int GetSign() const { return sign_; }
    void SetSign(int sign) { sign_ = sign < 0 ? -1 : 1; }
    void Negate() { sign_ = -sign_; }

  protected:
    int sign_ = 1;
};

class KVR_constant : public KVR_expression {
  public:
    explicit KVR_constant(double value) : value_(value) {}
    KVR_expressionPtr Clone() const override;
    int GetType() const override { return kConstant; }
    double Evaluate() const override { return value_; }
    void AppendText(std::string& out) const override;
    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }

  private:
    double value_;
};

class KVR_variable : public KVR_expression {
  public:
    explicit KVR_variable(std::string name) : name_(std::move(name)) {}
    KVR_expressionPtr Clone() const override;
    int GetType() const override { return kVariable; }
    void Accept(KVR_variableVisitor& visitor) override { visitor.Visit(*this); }
    double Evaluate() const override { return value_; }
    void AppendText(std::string& out) const override { out += name_; }
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }

  private:
    std::string name_;
    double value_ = kUnassignedVariable;
};

// Marks the operator classes.
class KVR_operator {};

class KVR_operatorConditional : public KVR_operator, public KVR_expression {
  public:
    KVR_operatorConditional(KVR_expressionPtr condition, KVR_expressionPtr ifTrue,
                            KVR_expressionPtr ifFalse);
    KVR_expressionPtr Clone() const override;
    int GetType() const override { return kConditional; }
    bool IsOperator() const override { return true; }
    void CollectDistributions(KVR_expressionPtr* self,
                              std::vector<KVR_expressionPtr*>& list) override;
    bool IsDeterministic() const override;
    void Accept(KVR_variableVisitor& visitor) override;
    bool Simplify(KVR_expressionPtr& self) override;
    // A condition of exactly 0 (either sign) chooses ifFalse, anything else (NaN too) ifTrue;
    // only the chosen branch is evaluated.
    double Evaluate() const override;
    void AppendText(std::string& out) const override;
    int GetOperandCount() const override { return 3; }
    const KVR_expression* GetOperand(int i) const override;
    int GetPriority() const { return -1; }

    KVR_expression* GetCondition() const { return condition_.get(); }
    KVR_expression* GetIfTrue() const { return ifTrue_.get(); }
    KVR_expression* GetIfFalse() const { return ifFalse_.get(); }

  private:
    KVR_expressionPtr condition_;
    KVR_expressionPtr ifTrue_;
    KVR_expressionPtr ifFalse_;
};

class KVR_binaryOperator : public KVR_operator, public KVR_expression {
  public:
    KVR_binaryOperator(KVR_expressionPtr left, KVR_expressionPtr right);
    bool IsOperator() const override { return true; }
    void CollectDistributions(KVR_expressionPtr* self,
                              std::vector<KVR_expressionPtr*>& list) override;
    bool IsDeterministic() const override;
    void Accept(KVR_variableVisitor& visitor) override;
    // The comparisons fold two constants and do nothing else; the arithmetic operators add
    // their own rules.
    bool Simplify(KVR_expressionPtr& self) override;
    double Evaluate() const override;
    void AppendText(std::string& out) const override;
    int GetOperandCount() const override { return 2; }
    const KVR_expression* GetOperand(int i) const override;
    virtual int GetPriority() const = 0;
    virtual double Compute(double a, double b) const = 0;
    virtual const char* GetSymbol() const = 0;

    KVR_expression* GetLeft() const { return left_.get(); }
    KVR_expression* GetRight() const { return right_.get(); }
    // The operand slots, for rewritings that move operands between nodes.
    KVR_expressionPtr& LeftSlot() { return left_; }
    KVR_expressionPtr& RightSlot() { return right_; }

  protected:
    // A copy of this node as class T, operands cloned, sign kept.
    template <class T>
    KVR_expressionPtr CloneAs() const {
        auto copy = std::make_unique<T>(left_->Clone(), right_->Clone());
        copy->SetSign(sign_);
        return copy;
    }
    // Replaces the node by a constant of its signed value when both operands are constants.
    bool FoldConstants(KVR_expressionPtr& self);

    KVR_expressionPtr left_;
    KVR_expressionPtr right_;
};

// The binary operators: type code, priority, symbol and Compute of each.
#define KVR_BINARY_OPERATOR_CLASS(Name, extra)                               \
    class Name : public KVR_binaryOperator {                                 \
      public:                                                                \
        using KVR_binaryOperator::KVR_binaryOperator;                        \
        KVR_expressionPtr Clone() const override { return CloneAs<Name>(); } \
        int GetType() const override;                                        \
        int GetPriority() const override;                                    \
        double Compute(double a, double b) const override;                   \
        const char* GetSymbol() const override;                              \
        extra                                                                \
    };

#define KVR_ARITHMETIC_RULES                                                                 \
    bool Simplify(KVR_expressionPtr& self) override;                                         \
    bool Isolate(const std::string& name, KVR_expressionPtr& left, KVR_expressionPtr& right) \
        override;

KVR_BINARY_OPERATOR_CLASS(KVR_operatorPlus, KVR_ARITHMETIC_RULES)
KVR_BINARY_OPERATOR_CLASS(KVR_operatorMinus, KVR_ARITHMETIC_RULES)
KVR_BINARY_OPERATOR_CLASS(KVR_operatorMultiply, KVR_ARITHMETIC_RULES)
KVR_BINARY_OPERATOR_CLASS(KVR_operatorDivide, KVR_ARITHMETIC_RULES)
KVR_BINARY_OPERATOR_CLASS(KVR_operatorExp, KVR_ARITHMETIC_RULES)
KVR_BINARY_OPERATOR_CLASS(KVR_operatorEQ, )
KVR_BINARY_OPERATOR_CLASS(KVR_operatorNE, )
KVR_BINARY_OPERATOR_CLASS(KVR_operatorLT, )
KVR_BINARY_OPERATOR_CLASS(KVR_operatorLE, )
KVR_BINARY_OPERATOR_CLASS(KVR_operatorGT, )
KVR_BINARY_OPERATOR_CLASS(KVR_operatorGE, )

#undef KVR_ARITHMETIC_RULES
#undef KVR_BINARY_OPERATOR_CLASS

// Evaluate x sign.
double KVR_SignedValue(const KVR_expression& expression);
// The text with the node's own sign: "-" in front, and the text in parentheses when the node is
// an operator, so -x and -(a+b).
void KVR_ExpressionToStringSigned(const KVR_expression& expression, std::string& out);
// Appends each variable name not yet in names, in visiting order.
void KVR_GetVariableNames(KVR_expression& expression, std::vector<std::string>& names);
// Names compare as exact byte strings.
void KVR_RenameVariable(KVR_expression& expression, const std::string& oldName,
                        const std::string& newName);
void KVR_AssignVariable(KVR_expression& expression, const std::string& name, double value);
int KVR_CountVariable(KVR_expression& expression, const std::string& name);
// 0 for no names, the variable for one, ((first + second) + third) + ... otherwise.
KVR_expressionPtr KVR_BuildSumOfVariables(const std::vector<std::string>& names);
// expression + name, or the variable alone when expression is a constant of signed value 0.
KVR_expressionPtr KVR_AddVariableTerm(KVR_expressionPtr expression, const std::string& name);
KVR_expressionPtr KVR_CloneExpression(const KVR_expressionPtr& expression);

namespace vorne {

// The number as "%g" prints it when that text reads back to the same double, else in the
// fewest significant digits (up to 17) that do; +infinity as (1/0), -infinity as (-1/0) and NaN
// as (0/0), texts the parser reads back to the same values.
void AppendNumberText(double value, std::string& out);
// Appends the text of a binary operator of that symbol and priority over the operands; an absent
// operand prints as nothing.
void AppendOperatorText(const KVR_expression* left, const char* symbol, int priority,
                        const KVR_expression* right, std::string& out);
// Appends the text KVR_ExpressionToStringSigned gives.
void AppendSignedText(const KVR_expression& expression, std::string& out);

}  // namespace vorne
