// KVR_equationSides: a two-sided equation left = right of expression trees, as equation and
// simultaneous-equation definitions own it. It is parsed from text, solved for one of its
// variables (everything moved to the left, simplified, then peeled one inverse step at a time
// until the variable stands alone) and printed back. Failures are answered as status codes with
// the parser's message; nothing is logged here.
#pragma once

#include <string>
#include <vector>

#include "expressions/expression.h"

class KVR_equationSides {
  public:
    KVR_equationSides() = default;
    KVR_equationSides(const KVR_equationSides& other);
    KVR_equationSides& operator=(const KVR_equationSides& other);
    ~KVR_equationSides() = default;

    // 0; kOutOfRange on a parse error (the parser's message and position in the outputs);
    // kNotFound when the root is not "=", with "Toplevel '=' sign missing in equation". Both
    // sides are empty after a failure.
    int Parse(const std::string& text, int* errorPosition = nullptr,
              std::string* errorText = nullptr);
    // node = the sum of the identifiers (node = 0 without any). The flag is left as it was.
    void SetDefaultForm(const std::string& nodeId, const std::vector<std::string>& ids);
    void RenameVariable(const std::string& oldName, const std::string& newName);
    void SetVariableValue(const std::string& name, double value);
    // right = right + name, or name alone when right is the constant 0.
    void AddVariableToRight(const std::string& name);
    // The distinct names of left, then those of right not yet in it.
    void CollectVariables(std::vector<std::string>& names);
    // left=right as one "=" node would print it.
    void WriteText(std::string& out) const;
    // left = left - right and right = 0, or right = right - left and left = 0; unsimplified.
    // An empty side counts as the constant 0.
    void MoveRightToLeft();
    void MoveLeftToRight();
    // Brings the equation to name = expression. kOutOfRange when name does not occur exactly
    // once after one simplification, when a node on its path has no inverse, or when a side is
    // empty; the sides are then left as far as the rewriting went.
    int SolveFor(const std::string& name);
    // The peeling alone, on left = right as they stand.
    int Isolate(const std::string& name);

    KVR_expression* GetLeft() const { return left_.get(); }
    KVR_expression* GetRight() const { return right_.get(); }
    // True when a side holds a distribution (set by Parse).
    bool IsNondeterministic() const { return nondeterministic_ != 0; }

  private:
    KVR_expressionPtr left_;
    KVR_expressionPtr right_;
    int nondeterministic_ = 0;
};
