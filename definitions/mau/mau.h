// KVR_mau: the definition of a multi-attribute utility node, which combines the utilities of
// other utility nodes into one. Decision parents select a decision combination; utility parents
// (utility tables and other multi-attribute nodes) are combined, by a weighted sum with one
// weight per utility parent and combination, or by one expression per combination written over
// the utility nodes' identifiers. The node's value (KVR_mauExpectedUtility) evaluates it.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/base/int_array.h"
#include "core/network/definition_types.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/tables/object_matrix.h"
#include "expressions/expression.h"

namespace vorne {

// The cells of an expression table: a new cell is the constant 0.
struct ExpressionCells {
    static KVR_expressionPtr MakeDefault() { return std::make_unique<KVR_constant>(0.0); }
    static KVR_expressionPtr Clone(const KVR_expression& e) { return e.Clone(); }
};

}  // namespace vorne

class KVR_mau : public KVR_nodeDefinition {
  public:
    static constexpr int kType = kTypeMau;
    using ExpressionTable = ObjectMatrix<KVR_expression, vorne::ExpressionCells>;

    KVR_mau(int handle, KVR_network* net);
    KVR_mau(const KVR_mau& other);
    ~KVR_mau() override;

    int CleanUp(int deep) override;
    // Always ready and consistent: the definition has no rule of its own to break.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "MAU"; }

    // Decision parents (17) and utility parents (8, 520); any other type -2. -42 for weights
    // or expressions that would outgrow the engine's tables; a refusal changes nothing.
    int AddParent(int parent) override;
    int RemoveParent(int parent) override;
    // New weights along a decision parent are 1.0; new expressions copy the table's first one.
    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    int ReorderParents(const KVR_intArray& order) override;
    void ParentIdChanged(int parent, const char* oldId, const char* newId) override;
    int GetSize() override;
    int CopyFrom(KVR_nodeDefinition* src) override;
    int RebuildFromParents() override;
    int ConvertFrom(KVR_nodeDefinition* src) override;
    int RemoveInvalidParents() override;

    // The weights, as a utility table hands out its utilities.
    int GetDefinitionItems(KVR_doubleArray** out) override;
    int GetDefinitionMatrix(KVR_Dmatrix** out) override;
    // Only a table of the weights' shape is taken (-2 otherwise).
    int SetDefinitionMatrix(const KVR_Dmatrix& m) override;
    // One number per weight in table order (-2 otherwise, the weights kept); no event.
    int SetDefinitionItems(const KVR_doubleArray& items) override;
    // The weights belong to their node's parents: nothing is copied.
    void CopyTableTo(KVR_nodeDefinition*) override {}

    // out becomes a table of the expression shape for the current parents (the decision
    // parents' outcome counts in parent order, [1] without any), every cell the constant 0.
    int MakeExpressionTable(ExpressionTable& out) const;
    // Defines the node by the table's expressions (a copy; the caller keeps its table), or by
    // its weights again for none. -2 "Wrong matrix dimensions" for a table of another shape;
    // -1 "Invalid expression at index %d: " and the reason for the first cell naming itself, a
    // node outside the allowed utility nodes or an unknown identifier, or holding a
    // distribution. On success the utility parents are exactly the nodes that the expressions
    // name, in ascending byte order of their identifiers, each with the weight 1.0. Any
    // failure leaves expressions, weights and parents as they were; the message goes to the
    // caller only.
    int SetExpressions(const ExpressionTable* table, std::string* message);
    // None while the node is defined by its weights.
    const ExpressionTable* GetExpressions() const { return expressions_.get(); }

    // Decision parents first, one dimension each in parent order; then, with utility parents,
    // one dimension of one weight per utility parent in parent order.
    const KVR_Dmatrix& GetWeights() const { return weights_; }
    // The parents that own a part of the weights, in parent order: the decision parents with
    // a dimension, the utility parents with a weight. A parent that never entered the weights
    // (one kept from before a type change of this node) is in neither list.
    const KVR_intArray& GetDecisionParents() const { return decisions_; }
    const KVR_intArray& GetUtilityParents() const { return utilities_; }

  private:
    // The conversion without its closing checks and event.
    int ConvertContent(KVR_nodeDefinition* src);
    // Takes over the weights, parent lists and expressions of another multi-attribute
    // definition, or the weights of any other definition of the same type and shape.
    int TakeTablesOf(KVR_nodeDefinition* src);

    // Where parent p goes in list (recorded parents in parent order): the recorded parents
    // before it in the network's parent list.
    int InsertionPosition(const KVR_intArray& list, int p) const;
    int AddDecisionParent(int p);
    int AddUtilityParent(int p);
    int RemoveDecisionParent(int pos);
    int RemoveUtilityParent(int pos);
    // Edits weights and expressions in step: each operation is tried on a copy of the weights
    // and planned for the expressions, and only when both succeed are both tables changed.
    template <class WeightsOp, class ExpressionsOp>
    int EditTables(WeightsOp weightsOp, ExpressionsOp expressionsOp);
    template <class WeightsOp>
    int EditWeights(WeightsOp weightsOp);
    // After an edit that could not be carried out in place: the weights of the parent lists'
    // shape, all 1.0, and a fresh expression table (when there is one) of constants 0.
    void ResetTables();
    // The sizes of the expression table for the recorded decision parents.
    KVR_intArray ExpressionSizes() const;
    // Utility parents that no expression names lose their arcs.
    void RecheckExpressions();
    // Every expression naming id becomes the sum of the other identifiers it names.
    void DropFromExpressions(const std::string& id);

    // What SetExpressions changes, kept until the network has taken every new arc.
    struct Saved {
        KVR_intArray parents;  // the network's parent list
        KVR_Dmatrix weights;
        KVR_intArray decisions;
        KVR_intArray utilities;
        std::unique_ptr<ExpressionTable> expressions;
    };
    // The last step of SetExpressions: the utility parents become the referenced nodes, and
    // the table the node's expressions. When the network refuses an arc, everything goes back.
    int TakeExpressions(std::unique_ptr<ExpressionTable> table,
                        const std::set<std::string>& referenced);
    void Restore(Saved& saved, const KVR_intArray& removed, const KVR_intArray& added);

    KVR_Dmatrix weights_;
    std::unique_ptr<ExpressionTable> expressions_;
    KVR_intArray decisions_;
    KVR_intArray utilities_;
    // Set while Restore puts arcs back: the tables are restored whole afterwards, so the
    // callbacks of those arcs change nothing (and take arcs the definition would refuse).
    bool restoring_ = false;
};
