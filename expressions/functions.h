// The built-in functions and distributions of the expression language: one constant table of 46
// rows sorted by name, the function nodes that call a row, and the random source of the
// distributions' samples. A distribution row also has a density and its mean and variance,
// which hybrid elements and inference ask of a distribution node.
#pragma once

#include <array>
#include <string>

#include "core/base/random.h"
#include "expressions/expression.h"

// A call's arguments, as the signed values of its argument nodes in order.
struct KVR_argumentBlock {
    static constexpr int kCapacity = 30;
    double values[kCapacity];
    int count;
};

// One row of the built-in table. arity n >= 0: exactly n arguments; -m: at least m and at most
// 30. A row with a density is a distribution: evaluate draws a sample.
struct KVR_functionEntry {
    const char* name;
    int arity;
    double (*evaluate)(const KVR_argumentBlock& arguments);
    double (*density)(double x, const KVR_argumentBlock& arguments);
    void (*moments)(double* mean, double* variance, const KVR_argumentBlock& arguments);
};

class KVR_function : public KVR_expression {
  public:
    static constexpr int kMaxArguments = KVR_argumentBlock::kCapacity;

    explicit KVR_function(const KVR_functionEntry* entry) : entry_(entry) {}
    KVR_expressionPtr Clone() const override;
    int GetType() const override { return kFunction; }
    void CollectDistributions(KVR_expressionPtr* self,
                              std::vector<KVR_expressionPtr*>& list) override;
    bool IsDeterministic() const override;
    void Accept(KVR_variableVisitor& visitor) override;
    bool Isolate(const std::string& name, KVR_expressionPtr& left,
                 KVR_expressionPtr& right) override;
    bool Simplify(KVR_expressionPtr& self) override;
    // Calls the row's evaluator on the signed values of the arguments. A row without one, an
    // argument slot left empty, and fewer arguments than the row's minimum give NaN.
    double Evaluate() const override;
    void AppendText(std::string& out) const override;
    int GetOperandCount() const override { return GetArgumentCount(); }
    const KVR_expression* GetOperand(int i) const override { return GetArgument(i); }
    virtual std::string GetName() const { return entry_->name; }

    const KVR_functionEntry* GetEntry() const { return entry_; }
    // The row's arity when it is 0 or more, else the number of leading filled slots.
    int GetArgumentCount() const;
    KVR_expression* GetArgument(int i) const;
    // Out-of-range slots are ignored (the argument is deleted).
    void SetArgument(int i, KVR_expressionPtr argument);
    KVR_expressionPtr TakeArgument(int i);

  protected:
    // Fills the block with the signed values of the first GetArgumentCount arguments.
    bool EvaluateArguments(KVR_argumentBlock& block) const;
    void CopyArgumentsTo(KVR_function& copy) const;

  private:
    const KVR_functionEntry* entry_;
    std::array<KVR_expressionPtr, kMaxArguments> arguments_;
};

class KVR_distribution : public KVR_function {
  public:
    using KVR_function::KVR_function;
    KVR_expressionPtr Clone() const override;
    int GetType() const override { return kDistribution; }
    void CollectDistributions(KVR_expressionPtr* self,
                              std::vector<KVR_expressionPtr*>& list) override;
    bool IsDeterministic() const override { return false; }
    double Density(double x) const;
    void Moments(double* mean, double* variance) const;
};

// A call of a function known only by name, kept while a foreign format's expression is
// translated; it evaluates to NaN.
class KVR_unknownFunction : public KVR_function {
  public:
    explicit KVR_unknownFunction(std::string name);
    KVR_expressionPtr Clone() const override;
    std::string GetName() const override { return name_; }

  private:
    std::string name_;
};

// A new call of the row of that name (any case), its argument slots empty: a distribution when
// the row has a density. Null when no row has the name.
std::unique_ptr<KVR_function> KVR_CreateFunction(const std::string& name);

// The row of that name (any case), or null.
const KVR_functionEntry* KVR_FindFunctionEntry(const std::string& name);
// The 46 rows, sorted by name without regard to case.
const KVR_functionEntry* KVR_GetFunctionTable(int* count);

// The generator of every random built-in, made on first use with seed 0 (time and clock);
// every draw in the process continues its one sequence.
KVR_random& KVR_ExpressionRandom();
double KVR_Random01();
// mu + s x (the sum of 12 draws - 6).
double KVR_RandomNormal(double mu, double s);
// The natural logarithm of the gamma function (Lanczos's series).
double KVR_LnGamma(double x);
