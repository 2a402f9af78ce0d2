// Small pieces shared by the rewritings of Simplify and Isolate.
#pragma once

#include <cmath>
#include <memory>

#include "expressions/expression.h"

namespace vorne {

// Puts replacement into the slot. When the slot owns the node that calls this, that node is
// deleted: the caller returns at once and touches no member.
inline bool ReplaceNode(KVR_expressionPtr& slot, KVR_expressionPtr replacement) {
    slot = std::move(replacement);
    return true;
}

template <class T>
KVR_expressionPtr MakeNode(KVR_expressionPtr a, KVR_expressionPtr b) {
    return std::make_unique<T>(std::move(a), std::move(b));
}

// A constant of value v stored as folding stores it: its absolute value, sign -1 when v < 0.
inline KVR_expressionPtr MakeSignedConstant(double v) {
    auto constant = std::make_unique<KVR_constant>(std::fabs(v));
    if (v < 0) constant->SetSign(-1);
    return constant;
}

}  // namespace vorne
