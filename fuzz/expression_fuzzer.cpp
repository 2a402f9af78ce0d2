// libFuzzer target for the expression language: the input is an expression text. A tree that
// parses is evaluated, printed and read back, simplified to a fixed point, and, when it is an
// equation, solved for each of its first variables; the distributions in it are asked for their
// densities and moments.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "expressions/equation_sides.h"
#include "expressions/functions.h"
#include "expressions/parser.h"
#include "expressions/simplify.h"
#include "vorne.h"

namespace {

void Assign(KVR_expression& tree, const std::vector<std::string>& names) {
    double value = 0.75;
    for (const std::string& name : names) KVR_AssignVariable(tree, name, value -= 0.5);
}

void AskDistributions(KVR_expressionPtr& tree) {
    std::vector<KVR_expressionPtr*> slots;
    tree->CollectDistributions(&tree, slots);
    for (KVR_expressionPtr* slot : slots) {
        auto& distribution = static_cast<KVR_distribution&>(**slot);
        double mean = 0, variance = 0;
        distribution.Moments(&mean, &variance);
        (void)distribution.Density(mean);
    }
}

// A printed tree reads back, unless the parentheses that printing adds take it past the
// nesting limit.
void CheckPrintedText(const KVR_expression& tree) {
    std::string printed, error;
    KVR_ExpressionToStringSigned(tree, printed);
    int position = 0;
    if (!KVR_ParseExpression(printed, &position, &error) && error != "Expression nested too deeply")
        std::abort();
}

void Solve(const std::string& text) {
    KVR_equationSides sides;
    if (sides.Parse(text, nullptr, nullptr) != 0) return;
    std::vector<std::string> names;
    sides.CollectVariables(names);
    for (size_t i = 0; i < names.size() && i < 3; ++i) {
        KVR_equationSides copy = sides;
        if (copy.SolveFor(names[i]) == 0 && copy.GetRight()) {
            Assign(*copy.GetRight(), names);
            (void)KVR_SignedValue(*copy.GetRight());
        }
        std::string out;
        copy.WriteText(out);
    }
    sides.MoveLeftToRight();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    int position = -1;
    KVR_expressionPtr tree = KVR_ParseExpression(text, &position, &error);
    if (!tree) {
        if (position < 0 || position > static_cast<int>(text.size()) || error.empty()) std::abort();
        return 0;
    }
    std::vector<std::string> names;
    KVR_GetVariableNames(*tree, names);
    Assign(*tree, names);
    (void)KVR_SignedValue(*tree);
    CheckPrintedText(*tree);
    AskDistributions(tree);
    KVR_expressionPtr copy = tree->Clone();
    vorne::SimplifyRepeatedly(copy);
    (void)KVR_SignedValue(*copy);
    CheckPrintedText(*copy);
    Solve(text);
    return 0;
}
