// The rules that the equation and the simultaneous-equation definitions share: which nodes
// may be their parents, the identifiers they build default equations from, and the values a
// changed equation makes stale.
#pragma once

#include <string>
#include <vector>

class KVR_network;
class KVR_nodeDefinition;

namespace vorne {

extern const char* const kEquationParentMessage;

// The identifier of node h of net, "" when there is none.
std::string NodeIdOf(const KVR_network* net, int h);
// True when node h may be the parent of an equation node (type 4 or 1028).
bool IsEquationParent(const KVR_network* net, int h);
// kNoError for an equation parent; otherwise kOutOfRange after logging why.
int AcceptEquationParent(const KVR_network* net, int h);
// The identifiers of the parents of node h in parent order, without the one of except.
std::vector<std::string> ParentIds(KVR_network* net, int h, int except);
// Clears the valid flag of the value of node h and of every descendant's value.
void InvalidateDependentValues(KVR_network* net, int h);

}  // namespace vorne
