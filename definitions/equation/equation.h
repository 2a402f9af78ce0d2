// KVR_equation: the definition of an equation node, a continuous node whose value an equation
// over its parents gives (y = 2*x + Normal(0, 1)). It keeps the equation, the node's range and
// optionally named intervals that split the range; from those, Discretize samples the node's
// table of interval probabilities given its parents' intervals, which the discretised
// inference copies into a CPT. Setting the equation's text also sets the node's parents: every
// other identifier in it, each of which must be an equation or simultaneous-equation node.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/network/definition_types.h"
#include "core/node/interval_definition.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "expressions/equation_sides.h"

// One interval of the node's range: it ends just below upperBound (the last one at the upper
// bound itself, included).
struct KVR_discInterval {
    std::string id;
    double upperBound = 0.0;
};

class KVR_equation : public KVR_nodeDefinition, public vorne::IntervalDefinition {
  public:
    static constexpr int kType = kTypeEquation;

    // The equation "node = 0", the range [-1, 1], no intervals.
    KVR_equation(int handle, KVR_network* net);
    KVR_equation(const KVR_equation& other);

    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "EQUATION"; }
    // Only equation and simultaneous-equation nodes are taken, and no more parents than an
    // expression may nest levels (-2, logged, otherwise); the parent's identifier is added to
    // the right side.
    int AddParent(int parent) override;
    // The equation becomes node = the sum of the other parents; the former text is lost.
    int RemoveParent(int parent) override;
    // Renames the variable on both sides (for the node's own identifier too).
    void ParentIdChanged(int parent, const char* oldId, const char* newId) override;
    // -567 for a source that is not ready, -2 unless it is an equation; takes over the
    // equation, the range, the intervals and the table.
    int ConvertFrom(KVR_nodeDefinition* src) override;
    KVR_idArray* GetOutcomesNames() override { return nullptr; }

    // Validates the text (ValidateExpression), then rewires the node's arcs to the names in
    // it and keeps it. 0; -2 after logging the reason, with arcs and equation unchanged.
    int SetEquation(const std::string& text, int* errorPosition = nullptr,
                    std::string* errorText = nullptr);
    // True when the text is an equation over existing nodes, none of them a descendant of
    // this one and each other one an equation or simultaneous-equation node. names gets the
    // distinct identifiers of the text; message the reason of a refusal.
    bool ValidateExpression(const std::string& text, std::vector<std::string>& names,
                            std::string& message, int* errorPosition = nullptr);
    // A change of either bound drops the discretised tables of this node and of its children,
    // which are built over this range. The last interval keeps ending at the upper bound.
    void SetBounds(double lower, double upper);
    // At least two intervals with distinct valid identifiers (-30) and bounds increasing
    // strictly inside the range (-4; the last bound is not read: it becomes the upper bound);
    // -2 for fewer than two. Drops the discretised tables of this node and of its children.
    int SetDiscIntervals(const std::vector<KVR_discInterval>& intervals);
    // The range of interval i: from the bound before it (the lower bound for the first) to its
    // own. -51 without intervals, -2 for i outside them.
    int GetInterval(int i, double* lo, double* hi) const;
    // Samples the table of interval probabilities, one column per configuration of the
    // intervals of the parents that have them (parents without intervals are drawn from their
    // whole range). seed 0 takes the time; sampleLists, when given, gets the accepted values
    // of each configuration. -2 without intervals, for a parent that is not an equation node
    // and for an equation that cannot be solved for the node; -42 for a table too large. A
    // failure keeps no table.
    int Discretize(unsigned seed, std::vector<std::vector<float>>* sampleLists = nullptr);

    const KVR_equationSides& GetEquation() const { return equation_; }
    double GetLowerBound() const { return lower_; }
    double GetUpperBound() const { return upper_; }
    const std::vector<KVR_discInterval>& GetDiscIntervals() const { return intervals_; }
    int NumberOfIntervals() const override { return static_cast<int>(intervals_.size()); }
    // The interval a value falls into: the first whose bound lies above it, the last for the
    // upper bound itself; -1 outside the range (NaN too).
    int IntervalOf(double v) const;
    // The table of the last Discretize, null when there is none.
    const KVR_Dmatrix* GetDiscretizedTable() const { return table_.get(); }
    void DropDiscretizedTable() { table_.reset(); }

  private:
    int ConvertContent(KVR_nodeDefinition* src);
    void SetDefaultEquation(int exceptParent);
    std::string OwnId() const;
    // Drops the discretised tables of this node and of its equation children.
    void DropTablesBuiltOverRange();

    KVR_equationSides equation_;
    double lower_ = -1.0;
    double upper_ = 1.0;
    std::vector<KVR_discInterval> intervals_;
    std::unique_ptr<KVR_Dmatrix> table_;
};
