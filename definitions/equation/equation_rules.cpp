#include "definitions/equation/equation_rules.h"

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/values/node_value.h"

namespace vorne {

const char* const kEquationParentMessage =
    "Only KVR_equation or KVR_equationSCC can be the parents.";

std::string NodeIdOf(const KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    const char* id = node ? node->GetId() : nullptr;
    return id ? id : "";
}

bool IsEquationParent(const KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    return node && IsEquationType(node->GetType());
}

int AcceptEquationParent(const KVR_network* net, int h) {
    if (IsEquationParent(net, h)) return kNoError;
    return KVR_errorLog::Instance()->ReportError(kOutOfRange, kEquationParentMessage);
}

std::vector<std::string> ParentIds(KVR_network* net, int h, int except) {
    std::vector<std::string> ids;
    if (!net) return ids;
    const KVR_intArray& parents = *net->GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i)
        if (parents[i] != except) ids.push_back(NodeIdOf(net, parents[i]));
    return ids;
}

namespace {

void ClearValid(KVR_network* net, int h) {
    KVR_node* node = net->GetNode(h);
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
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
