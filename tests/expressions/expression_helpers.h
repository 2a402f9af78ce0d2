// What the expression tests share: parsing a text that must parse, its printed form, its value
// under given variables, and long repeated texts.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "expressions/functions.h"
#include "expressions/parser.h"
#include "expressions/simplify.h"

namespace vorne_test {

using Values = std::map<std::string, double>;

// A failed parse records a non-fatal failure and still returns the null tree, so a caller has to
// check the result before it dereferences it.
inline KVR_expressionPtr MustParse(const std::string& text) {
    std::string error;
    int position = -1;
    KVR_expressionPtr tree = KVR_ParseExpression(text, &position, &error);
    EXPECT_TRUE(tree) << text << ": " << error << " at " << position;
    return tree;
}

inline std::string Signed(const KVR_expression& e) {
    std::string out;
    KVR_ExpressionToStringSigned(e, out);
    return out;
}

inline void Assign(KVR_expression& e, const Values& values) {
    for (const auto& [name, value] : values) KVR_AssignVariable(e, name, value);
}

// The assigned values stay in the tree, so a later evaluation of the same tree still sees them.
inline double ValueOf(KVR_expression& e, const Values& values) {
    Assign(e, values);
    return KVR_SignedValue(e);
}

inline double ValueOf(const std::string& text, const Values& values = {}) {
    KVR_expressionPtr tree = MustParse(text);
    // The 0.0 just lets the calling test carry on after a null tree; MustParse has already
    // recorded the failure.
    return tree ? ValueOf(*tree, values) : 0.0;
}

// A count of zero or less gives an empty string.
inline std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace vorne_test
