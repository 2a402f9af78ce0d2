/*
 * Holds the checks and helpers behind equation nodes, as free functions without state that work on
 * the network passed in. KVR_equationSCC::AddParent asks AcceptEquationParent before its right
 * side grows, while RemoveParent builds its terms with ParentIds and tests them with
 * DefaultFormFits. Once an equation has been replaced, InvalidateDependentValues marks the values
 * that depend on it as stale.
 */
#include "definitions/equation/equation_rules.h"

#include <climits>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_part.h"
#include "core/values/node_value.h"
#include "expressions/equation_sides.h"
#include "expressions/simplify.h"

namespace vorne {

const char* const kEquationParentMessage =
    "Only KVR_equation or KVR_equationSCC can be the parents.";

bool IsEquationParent(const KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    return node && IsEquationType(node->GetType());
}

const char* const kTooDeepMessage = "Expression nested too deeply";

bool DefaultFormFits(size_t terms) {
    // n terms summed from the left nest n - 1 levels deep.
    return terms <= static_cast<size_t>(kMaxExpressionNesting);
}

int AcceptEquationParent(KVR_network* net, int child, int h, const KVR_equationSides& equation) {
    KVR_errorLog* log = KVR_errorLog::Instance();
    if (!IsEquationParent(net, h)) return log->ReportError(kOutOfRange, kEquationParentMessage);
    long nodes = 0;
    int depth = 0;
    if (equation.GetRight()) MeasureTree(*equation.GetRight(), LONG_MAX, nodes, depth);
    int parents = net->NumberOfParents(child);
    // Two shapes are checked because either can be the deeper one: the sum over all parents, and
    // the present right side with one more level for the new term. A right side already at the
    // bound is thus refused even with few parents. A negative parent count becomes 0, as the cast
    // would turn it into a huge number.
    if (!DefaultFormFits(parents > 0 ? static_cast<size_t>(parents) : 0) ||
        depth + 1 > kMaxExpressionNesting)
        return log->ReportError(kOutOfRange, kTooDeepMessage);
    return kNoError;
}

std::vector<std::string> ParentIds(KVR_network* net, int h, int except) {
    std::vector<std::string> ids;
    if (!net) return ids;
    const KVR_intArray& parents = *net->GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i)
        if (parents[i] != except) ids.push_back(KVR_nodePart::NodeIdOf(net, parents[i]));
    return ids;
}

namespace {

void ClearValid(KVR_network* net, int h) {
    KVR_node* node = net->GetNode(h);
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
    // Only the valid bit is cleared; the other flags stay.
    if (value) value->SetValueFlags(value->GetValueFlags() & ~KVR_nodeValue::kValid);
}

}  // namespace

void InvalidateDependentValues(KVR_network* net, int h) {
    if (!net || !net->IsValidNodeHandle(h)) return;
    ClearValid(net, h);
    KVR_intArray descendants;
    net->GetDescendants(h, descendants);
    for (int i = 0; i < descendants.NumItems(); ++i) ClearValid(net, descendants[i]);
}

}  // namespace vorne
