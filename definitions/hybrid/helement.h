// The elements of the hybrid definitions: what a hybrid node holds for one configuration of
// its discrete parents. An equation element computes a value from the continuous parents'
// values bound to its variables; a distribution element is a built-in distribution whose
// parameters may name those variables, drawn from and weighed by inference. Each element is
// owned by one cell of an element table (helement_table.h) and copied by Clone when cells are
// multiplied. An element of a discrete child of continuous parents also answers the
// probabilities of the child's states, so it knows how many states the child has: the table
// tells it whenever it enters a cell and on every state edit.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/base/int_array.h"
#include "core/values/gaussian_mixture.h"
#include "expressions/expression.h"
#include "expressions/functions.h"

class KVR_Helement {
  public:
    KVR_Helement() = default;
    KVR_Helement& operator=(const KVR_Helement&) = delete;
    virtual ~KVR_Helement() = default;

    // The slot order up to SpareHook is part of the engine's design and is kept as documented;
    // an operation an element kind does not support answers -52 (-52.0 for doubles).
    virtual std::unique_ptr<KVR_Helement> Clone() const = 0;
    virtual bool IsEquation() const { return false; }
    // Binds every variable of that name to value.
    virtual int SetVariable(const std::string& name, double value) = 0;
    virtual int GetMoments(double* mean, double* variance);
    virtual int Evaluate(double* out);
    virtual int GetVariableValue(const std::string& name, double* out);
    virtual int Sample(double* out);
    // SpareArgumentHook, SpareDensityHook and SpareHook are slots no element kind fills.
    virtual int SpareArgumentHook(double* out);
    virtual double Density(double x);
    virtual double SpareDensityHook(double x);
    virtual int SpareHook();

    // ---- the states of a discrete child of continuous parents ----
    // The element's share of the child's state s: 0.0 for s outside the states. The two kinds
    // give it below.
    virtual double Probability(int s) = 0;
    // A state drawn from Probability; -2 when no state has any.
    virtual int SampleState() = 0;

    int GetNumberOfStates() const { return states_; }
    void SetNumberOfStates(int n) { states_ = n > 0 ? n : 0; }
    // The child's state edits. The kinds keep nothing per state, so each only counts; 0.
    virtual int StateInserted(int pos);
    virtual int StateRemoved(int pos);
    virtual int StatesReordered(const KVR_intArray& order);

  protected:
    KVR_Helement(const KVR_Helement&) = default;

  private:
    int states_ = 0;
};

// An equation: a value computed from the variables bound to it. Its state, for a discrete
// child, is the value truncated toward zero.
class KVR_equationElement : public KVR_Helement {
  public:
    // The text is parsed and simplified; a text that does not parse leaves no expression, and
    // the element then answers -2 to Evaluate.
    explicit KVR_equationElement(const std::string& text);
    KVR_equationElement(const KVR_equationElement& other);
    ~KVR_equationElement() override;

    std::unique_ptr<KVR_Helement> Clone() const override;
    bool IsEquation() const override { return true; }
    // Binds the variable in the equation and in every named expression, and marks the value
    // as not computed.
    int SetVariable(const std::string& name, double value) override;
    int Evaluate(double* out) override;
    // The value of the named expression; -2 when there is none of that name.
    int GetVariableValue(const std::string& name, double* out) override;
    // 1.0 for the state the value names, 0.0 for the others; 0.0 everywhere when the value is
    // no state (outside 0 .. n-1, NaN, or no value at all).
    double Probability(int s) override;
    int SampleState() override;

    // The named expression, owned by the element; -2 (out null) when there is none.
    int FindVariableByName(const std::string& name, KVR_expression** out) const;
    // The text, parsed and simplified, becomes the named expression of that name, replacing
    // one there was. -2 for a text that does not parse: the element then keeps no expression
    // under that name, not even a former one.
    int ParseText(const std::string& name, const std::string& text);

    const std::string& GetText() const { return text_; }
    const KVR_expression* GetExpression() const { return expression_.get(); }
    bool IsComputed() const { return computed_; }
    // The value of the last Evaluate (-1.0 before the first).
    double GetValue() const { return value_; }

  private:
    // The state the value names, or -2.
    int State();

    bool computed_ = false;
    double value_ = -1.0;
    std::string text_;
    KVR_expressionPtr expression_;
    std::map<std::string, KVR_expressionPtr> named_;
};

// A built-in distribution: drawn from, weighed by its density and summed up by its moments.
// For a discrete child, its states' probabilities are its densities at 0 .. n-1, normalised.
class KVR_distributionElement : public KVR_Helement {
  public:
    explicit KVR_distributionElement(const KVR_distribution& distribution);
    KVR_distributionElement(const KVR_distributionElement& other);
    ~KVR_distributionElement() override;
    // The element of a text whose tree is one distribution (parsed and simplified), else null.
    static std::unique_ptr<KVR_distributionElement> FromText(const std::string& text);

    std::unique_ptr<KVR_Helement> Clone() const override;
    int SetVariable(const std::string& name, double value) override;
    // A draw times the distribution's sign.
    int Sample(double* out) override;
    int GetMoments(double* mean, double* variance) override;
    double Density(double x) override;
    // Density (s) over the sum of the densities of the n states; 0.0 everywhere when that sum
    // is 0 or not finite.
    double Probability(int s) override;
    // Drawn with the expression library's generator.
    int SampleState() override;

    const KVR_distribution& GetDistribution() const { return *distribution_; }
    KVR_gaussianMixture& GetMixture() { return mixture_; }
    const KVR_gaussianMixture& GetMixture() const { return mixture_; }

  private:
    // The sum of the densities of the states, 0.0 when it is not a positive finite number.
    double StateDensitySum();

    std::unique_ptr<KVR_distribution> distribution_;
    KVR_gaussianMixture mixture_;
};
