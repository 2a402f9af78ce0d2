// KVR_equationSCC: the definition of a simultaneous-equation node, one equation of a strongly
// connected set of equations that depend on each other in a cycle, so that the equation solver
// solves the set as a whole. The equation is implicit (by default node = 0) and may use only
// the node's own identifier, its parents' and the names of its coupled variables (the other
// nodes of its set). It has no range and no intervals, and setting it leaves the arcs alone.
#pragma once

#include <set>
#include <string>

#include "core/network/definition_types.h"
#include "core/node/node_definition.h"
#include "expressions/equation_sides.h"

class KVR_equationSCC : public KVR_nodeDefinition {
  public:
    static constexpr int kType = kTypeEquationScc;

    KVR_equationSCC(int handle, KVR_network* net);
    // The equation and the coupled names, so that copied and unrolled networks keep the node.
    KVR_equationSCC(const KVR_equationSCC& other);

    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "EQUATION_SCC"; }
    // As the equation definition's: only equation and simultaneous-equation parents, no more
    // than an expression may nest levels (-2, logged); the parent's identifier is added to the
    // right side.
    int AddParent(int parent) override;
    // The equation becomes node = the coupled names + the other parents; the former is lost.
    // -2, logged, with the former kept, when there are more terms than an expression may nest
    // levels.
    int RemoveParent(int parent) override;
    // Renames the variable in the equation and among the coupled names.
    void ParentIdChanged(int parent, const char* oldId, const char* newId) override;

    // True when the text is an equation over the node, its parents and its coupled names;
    // message the reason of a refusal.
    bool ValidateEquation(const std::string& text, std::string& message);
    // 0; -2 after logging the reason, with the equation unchanged.
    int SetEquation(const std::string& text, std::string* errorText = nullptr);
    // -30 when a name is not an identifier, with nothing changed.
    int SetSccVariables(const std::set<std::string>& names);

    const KVR_equationSides& GetEquation() const { return equation_; }
    const std::set<std::string>& GetSccVariables() const { return sccVariables_; }

  private:
    std::string OwnId() const;

    KVR_equationSides equation_;
    std::set<std::string> sccVariables_;
};
