// Simplifying a tree to its simplest form: Simplify (expression.h) applies one rule per node and
// pass, and some rules grow the tree (a product of sums expands), so repeating it is bounded
// here by passes, size and depth.
#pragma once

#include "core/base/limits.h"
#include "expressions/expression.h"

namespace vorne {

// Bounds of SimplifyRepeatedly (core/base/limits.h).
constexpr int kMaxSimplifyPasses = kMaxSimplifyRounds;
constexpr long kMaxSimplifiedNodes = kMaxSimplifiedTreeNodes;
constexpr int kMaxSimplifiedDepth = kMaxExpressionNesting;

// Repeats Simplify on tree until a pass changes nothing, kMaxSimplifyPasses passes are made, or
// the tree holds more than kMaxSimplifiedNodes nodes or is deeper than kMaxSimplifiedDepth
// levels; the tree reached is kept (every pass keeps its value). Answers the passes that
// changed it.
int SimplifyRepeatedly(KVR_expressionPtr& tree);

// The node count and the depth (edges on the longest path) of a tree, without recursion;
// counting stops early once nodes exceeds nodeLimit.
void MeasureTree(const KVR_expression& tree, long nodeLimit, long& nodes, int& depth);

}  // namespace vorne
