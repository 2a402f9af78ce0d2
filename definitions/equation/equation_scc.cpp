/*
 * Keeps one equation over the node, its parents and a set of coupled names, and decides which
 * texts may replace it. SetEquation runs ValidateEquation first, so a name must already be a
 * parent or have gone through SetSccVariables before a text uses it. Adding a parent extends the
 * right side, while removing one discards the equation for a plain sum.
 */
#include "definitions/equation/equation_scc.h"

#include <vector>

#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "definitions/equation/equation_rules.h"

KVR_equationSCC::KVR_equationSCC(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
    equation_.SetDefaultForm(OwnId(), {});
}

KVR_equationSCC::KVR_equationSCC(const KVR_equationSCC& other)
    : KVR_nodeDefinition(other), equation_(other.equation_), sccVariables_(other.sccVariables_) {}

std::string KVR_equationSCC::OwnId() const {
    return NodeIdOf(GetNetwork(), GetHandle());
}

int KVR_equationSCC::AddParent(int parent) {
    if (int status = vorne::AcceptEquationParent(GetNetwork(), GetHandle(), parent, equation_))
        return status;
    equation_.AddVariableToRight(NodeIdOf(GetNetwork(), parent));
    return kNoError;
}

int KVR_equationSCC::RemoveParent(int parent) {
    // Built as a tree, so that identifiers the parser would not read back (auxiliary ones)
    // still give an equation.
    std::vector<std::string> terms(sccVariables_.begin(), sccVariables_.end());
    // With coupled names a and b and parents p and q, removing q gives node = a + b + p; with no
    // terms left the form is node = 0.
    for (std::string& id : vorne::ParentIds(GetNetwork(), GetHandle(), parent))
        terms.push_back(std::move(id));
    // Too many coupled names for one sum: the former equation stays, as for a refused text.
    if (!vorne::DefaultFormFits(terms.size()))
        return KVR_errorLog::Instance()->ReportError(kOutOfRange, vorne::kTooDeepMessage);
    equation_.SetDefaultForm(OwnId(), terms);
    vorne::InvalidateDependentValues(GetNetwork(), GetHandle());
    return kNoError;
}

void KVR_equationSCC::ParentIdChanged(int, const char* oldId, const char* newId) {
    if (!oldId || !newId) return;
    equation_.RenameVariable(oldId, newId);
    // The new name joins the coupled set only if the old one was in it; otherwise renaming an
    // ordinary parent would turn it into a coupled variable.
    if (sccVariables_.erase(oldId)) sccVariables_.insert(newId);
}

bool KVR_equationSCC::ValidateEquation(const std::string& text, std::string& message) {
    if (text.empty()) {
        message = "Equation cannot be empty.";
        return false;
    }
    // Parsed into a local object, so a refused text never touches equation_.
    KVR_equationSides sides;
    if (sides.Parse(text) != kNoError) {
        message = "Equation syntax error";
        return false;
    }
    std::vector<std::string> names;
    sides.CollectVariables(names);
    std::vector<std::string> parents = vorne::ParentIds(GetNetwork(), GetHandle(), -1);
    std::set<std::string> allowed(parents.begin(), parents.end());
    // The node's own name may stand on either side: for node x with parent p, x = p + x * 0.5
    // passes, while x = p + z is refused unless z is coupled.
    allowed.insert(OwnId());
    allowed.insert(sccVariables_.begin(), sccVariables_.end());
    for (const std::string& name : names) {
        if (!allowed.count(name)) {
            message = "Equation contains a variable (" + name +
                      ") which is not ID of this node, one of its parents, or one of its scc "
                      "varaibles.";
            return false;
        }
    }
    return true;
}

int KVR_equationSCC::SetEquation(const std::string& text, std::string* errorText) {
    std::string ownMessage;
    std::string& message = errorText ? *errorText : ownMessage;
    if (!ValidateEquation(text, message))
        return KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());
    // Reached only with a text that has already parsed once; a refusal returns earlier and leaves
    // the valid flags as they were.
    int status = equation_.Parse(text);
    vorne::InvalidateDependentValues(GetNetwork(), GetHandle());
    return status;
}

int KVR_equationSCC::SetSccVariables(const std::set<std::string>& names) {
    for (const std::string& name : names)
        if (!IsValidIdentifier(name.c_str())) return kIllegalIdentifier;
    sccVariables_ = names;
    return kNoError;
}
