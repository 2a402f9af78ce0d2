// The rewriting rules of Simplify, class by class. At each node the rules are tried in order and
// the first that applies is carried out; only when none does are the operands simplified. A
// rule may replace the node in its slot, which deletes the node: nothing may touch a member
// after such a replacement.
#include "expressions/simplify.h"

#include <cmath>
#include <utility>
#include <vector>

#include "expressions/functions.h"
#include "expressions/rewriting.h"

namespace {

bool IsConstant(const KVR_expression& e) {
    return e.GetType() == KVR_expression::kConstant;
}

bool IsConstantOf(const KVR_expression& e, double value) {
    return IsConstant(e) && KVR_SignedValue(e) == value;
}

// A sum or difference whose operands a rule may read. One of sign -1 is left to its own rule,
// which pushes the sign into its operands first: reading past the sign would change the value.
bool IsPlainSumOrDifference(const KVR_expression& e) {
    return (e.GetType() == KVR_expression::kPlus || e.GetType() == KVR_expression::kMinus) &&
           e.GetSign() == 1;
}

KVR_binaryOperator& AsBinary(KVR_expression& e) {
    return static_cast<KVR_binaryOperator&>(e);
}

// x + c1 or x - c1 (by type) of sign +1, with x not a constant and c1 a constant.
bool IsTermWithConstant(KVR_expression& e, int type) {
    if (e.GetType() != type || e.GetSign() != 1) return false;
    KVR_binaryOperator& b = AsBinary(e);
    return !IsConstant(*b.GetLeft()) && IsConstant(*b.GetRight());
}

using vorne::MakeNode;
using vorne::MakeSignedConstant;
using vorne::ReplaceNode;

bool SimplifyBoth(KVR_expressionPtr& a, KVR_expressionPtr& b) {
    bool changed = a->Simplify(a);
    return b->Simplify(b) || changed;
}

// A copy of a distribution would draw on its own: the rules that copy an operand fire only for
// deterministic ones.
bool MayCopy(const KVR_expression& e) {
    return e.IsDeterministic();
}

}  // namespace

bool KVR_binaryOperator::FoldConstants(KVR_expressionPtr& self) {
    if (!IsConstant(*left_) || !IsConstant(*right_)) return false;
    return ReplaceNode(self, MakeSignedConstant(Evaluate() * sign_));
}

// The comparisons: folding only; their operands are left as they are.
bool KVR_binaryOperator::Simplify(KVR_expressionPtr& self) {
    return FoldConstants(self);
}

bool KVR_operatorPlus::Simplify(KVR_expressionPtr& self) {
    if (sign_ < 0) {
        left_->Negate();
        right_->Negate();
        sign_ = 1;
        return true;
    }
    if (FoldConstants(self)) return true;
    const bool a = IsConstant(*left_), b = IsConstant(*right_);
    if (a && !b && IsConstantOf(*left_, 0)) return ReplaceNode(self, std::move(right_));
    if (b && !a && IsConstantOf(*right_, 0)) return ReplaceNode(self, std::move(left_));
    if (!a && b && right_->GetSign() < 0) {
        right_->Negate();
        return ReplaceNode(self, MakeNode<KVR_operatorMinus>(std::move(left_), std::move(right_)));
    }
    if (a && !b) {
        std::swap(left_, right_);
        return true;
    }
    if (b && (IsTermWithConstant(*left_, kPlus) || IsTermWithConstant(*left_, kMinus))) {
        KVR_binaryOperator& inner = AsBinary(*left_);
        double c1 = KVR_SignedValue(*inner.GetRight()), c2 = KVR_SignedValue(*right_);
        double c = inner.GetType() == kPlus ? c1 + c2 : c2 - c1;
        KVR_expressionPtr x = std::move(inner.LeftSlot());
        left_ = std::move(x);
        right_ = MakeSignedConstant(c);
        return true;
    }
    return SimplifyBoth(left_, right_);
}

bool KVR_operatorMinus::Simplify(KVR_expressionPtr& self) {
    if (sign_ < 0) {
        std::swap(left_, right_);
        sign_ = 1;
        return true;
    }
    if (FoldConstants(self)) return true;
    const bool a = IsConstant(*left_), b = IsConstant(*right_);
    if (a && !b && IsConstantOf(*left_, 0)) {
        right_->Negate();
        return ReplaceNode(self, std::move(right_));
    }
    if (b && !a && IsConstantOf(*right_, 0)) return ReplaceNode(self, std::move(left_));
    if (right_->GetSign() < 0 && a != b) {
        right_->Negate();
        return ReplaceNode(self, MakeNode<KVR_operatorPlus>(std::move(left_), std::move(right_)));
    }
    if (b && IsTermWithConstant(*left_, kPlus)) {
        KVR_binaryOperator& inner = AsBinary(*left_);
        inner.RightSlot() =
            MakeSignedConstant(KVR_SignedValue(*inner.GetRight()) - KVR_SignedValue(*right_));
        return ReplaceNode(self, std::move(left_));
    }
    if (b && IsTermWithConstant(*left_, kMinus)) {
        KVR_binaryOperator& inner = AsBinary(*left_);
        double c = KVR_SignedValue(*inner.GetRight()) + KVR_SignedValue(*right_);
        KVR_expressionPtr x = std::move(inner.LeftSlot());
        left_ = std::move(x);
        right_ = MakeSignedConstant(c);
        return true;
    }
    return SimplifyBoth(left_, right_);
}

namespace {

// a * (c op d) = (a * c) op (a' * d): the sum's node is kept and becomes the result.
KVR_expressionPtr Distribute(KVR_expressionPtr factor, KVR_expressionPtr sum, bool factorFirst) {
    KVR_binaryOperator& s = AsBinary(*sum);
    KVR_expressionPtr copy = factor->Clone();
    KVR_expressionPtr& c = s.LeftSlot();
    KVR_expressionPtr& d = s.RightSlot();
    if (factorFirst) {
        c = MakeNode<KVR_operatorMultiply>(std::move(factor), std::move(c));
        d = MakeNode<KVR_operatorMultiply>(std::move(copy), std::move(d));
    } else {
        c = MakeNode<KVR_operatorMultiply>(std::move(c), std::move(factor));
        d = MakeNode<KVR_operatorMultiply>(std::move(d), std::move(copy));
    }
    return sum;
}

// (c op1 d) * (e op2 f) = (((c*e) op2 (c'*f)) op1 (d*e')) op (d'*f'), op "+" when op1 and op2
// agree: the second sum's node holds the first pair, the first sum's node the first three
// products, and a new node joins it to the last.
KVR_expressionPtr ExpandProduct(KVR_expressionPtr first, KVR_expressionPtr second) {
    KVR_binaryOperator& a = AsBinary(*first);
    KVR_binaryOperator& b = AsBinary(*second);
    const bool same = a.GetType() == b.GetType();
    KVR_expressionPtr c = std::move(a.LeftSlot()), d = std::move(a.RightSlot());
    KVR_expressionPtr e = std::move(b.LeftSlot()), f = std::move(b.RightSlot());
    KVR_expressionPtr c2 = c->Clone(), d2 = d->Clone(), e2 = e->Clone(), f2 = f->Clone();
    b.LeftSlot() = MakeNode<KVR_operatorMultiply>(std::move(c), std::move(e));
    b.RightSlot() = MakeNode<KVR_operatorMultiply>(std::move(c2), std::move(f));
    a.LeftSlot() = std::move(second);
    a.RightSlot() = MakeNode<KVR_operatorMultiply>(std::move(d), std::move(e2));
    KVR_expressionPtr last = MakeNode<KVR_operatorMultiply>(std::move(d2), std::move(f2));
    if (same) return MakeNode<KVR_operatorPlus>(std::move(first), std::move(last));
    return MakeNode<KVR_operatorMinus>(std::move(first), std::move(last));
}

bool HasDeterministicOperands(KVR_expression& e) {
    KVR_binaryOperator& b = AsBinary(e);
    return MayCopy(*b.GetLeft()) && MayCopy(*b.GetRight());
}

}  // namespace

bool KVR_operatorMultiply::Simplify(KVR_expressionPtr& self) {
    if (sign_ < 0) {
        left_->Negate();
        sign_ = 1;
        return true;
    }
    if (FoldConstants(self)) return true;
    const bool a = IsConstant(*left_), b = IsConstant(*right_);
    if (IsConstantOf(*left_, 0) || IsConstantOf(*right_, 0))
        return ReplaceNode(self, std::make_unique<KVR_constant>(0.0));
    if (a && !b && IsConstantOf(*left_, 1)) return ReplaceNode(self, std::move(right_));
    if (b && !a && IsConstantOf(*right_, 1)) return ReplaceNode(self, std::move(left_));
    if (a && !b && IsConstantOf(*left_, -1)) {
        right_->Negate();
        return ReplaceNode(self, std::move(right_));
    }
    if (b && !a && IsConstantOf(*right_, -1)) {
        left_->Negate();
        return ReplaceNode(self, std::move(left_));
    }
    if (b && !a) {
        std::swap(left_, right_);
        return true;
    }
    if (!left_->IsOperator() && MayCopy(*left_) && IsPlainSumOrDifference(*right_))
        return ReplaceNode(self, Distribute(std::move(left_), std::move(right_), true));
    if (!right_->IsOperator() && MayCopy(*right_) && IsPlainSumOrDifference(*left_))
        return ReplaceNode(self, Distribute(std::move(right_), std::move(left_), false));
    if (IsPlainSumOrDifference(*left_) && IsPlainSumOrDifference(*right_) &&
        HasDeterministicOperands(*left_) && HasDeterministicOperands(*right_))
        return ReplaceNode(self, ExpandProduct(std::move(left_), std::move(right_)));
    return SimplifyBoth(left_, right_);
}

bool KVR_operatorDivide::Simplify(KVR_expressionPtr& self) {
    if (sign_ < 0) {
        left_->Negate();
        sign_ = 1;
        return true;
    }
    if (FoldConstants(self)) return true;
    const bool a = IsConstant(*left_), b = IsConstant(*right_);
    if (a && !b && IsConstantOf(*left_, 0)) return ReplaceNode(self, std::move(left_));
    if (b && !a && IsConstantOf(*right_, 1)) return ReplaceNode(self, std::move(left_));
    if (b && !a) {
        // The reciprocal keeps its sign in its value: it may be negative or infinite.
        auto reciprocal = std::make_unique<KVR_constant>(1.0 / KVR_SignedValue(*right_));
        return ReplaceNode(self,
                           MakeNode<KVR_operatorMultiply>(std::move(reciprocal), std::move(left_)));
    }
    if (!right_->IsOperator() && MayCopy(*right_) && IsPlainSumOrDifference(*left_)) {
        KVR_binaryOperator& sum = AsBinary(*left_);
        KVR_expressionPtr copy = right_->Clone();
        sum.LeftSlot() = MakeNode<KVR_operatorDivide>(std::move(sum.LeftSlot()), std::move(right_));
        sum.RightSlot() = MakeNode<KVR_operatorDivide>(std::move(sum.RightSlot()), std::move(copy));
        return ReplaceNode(self, std::move(left_));
    }
    if (left_->GetType() == kVariable && right_->GetType() == kVariable &&
        static_cast<KVR_variable&>(*left_).GetName() ==
            static_cast<KVR_variable&>(*right_).GetName()) {
        auto one = std::make_unique<KVR_constant>(1.0);
        one->SetSign(left_->GetSign() * right_->GetSign());
        return ReplaceNode(self, std::move(one));
    }
    return SimplifyBoth(left_, right_);
}

bool KVR_operatorExp::Simplify(KVR_expressionPtr& self) {
    if (FoldConstants(self)) return true;
    if (IsConstantOf(*right_, 0) && !IsConstant(*left_)) {
        auto one = std::make_unique<KVR_constant>(1.0);
        one->SetSign(sign_);
        return ReplaceNode(self, std::move(one));
    }
    return SimplifyBoth(left_, right_);
}

bool KVR_operatorConditional::Simplify(KVR_expressionPtr&) {
    bool changed = condition_->Simplify(condition_);
    changed = ifTrue_->Simplify(ifTrue_) || changed;
    return ifFalse_->Simplify(ifFalse_) || changed;
}

bool KVR_function::Simplify(KVR_expressionPtr&) {
    bool changed = false;
    int n = GetArgumentCount();
    for (int i = 0; i < n; ++i)
        if (arguments_[i]) changed = arguments_[i]->Simplify(arguments_[i]) || changed;
    return changed;
}

namespace vorne {

void MeasureTree(const KVR_expression& tree, long nodeLimit, long& nodes, int& depth) {
    nodes = 0;
    depth = 0;
    std::vector<std::pair<const KVR_expression*, int>> pending{{&tree, 0}};
    while (!pending.empty() && nodes <= nodeLimit) {
        auto [node, level] = pending.back();
        pending.pop_back();
        ++nodes;
        if (level > depth) depth = level;
        for (int i = 0, n = node->GetOperandCount(); i < n; ++i)
            if (const KVR_expression* operand = node->GetOperand(i))
                pending.emplace_back(operand, level + 1);
    }
}

int SimplifyRepeatedly(KVR_expressionPtr& tree) {
    int changes = 0;
    for (int pass = 0; tree && pass < kMaxSimplifyPasses; ++pass) {
        long nodes = 0;
        int depth = 0;
        MeasureTree(*tree, kMaxSimplifiedNodes, nodes, depth);
        if (nodes > kMaxSimplifiedNodes || depth > kMaxSimplifiedDepth) break;
        if (!tree->Simplify(tree)) break;
        ++changes;
    }
    return changes;
}

}  // namespace vorne
