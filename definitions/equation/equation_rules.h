// The rules that the equation and the simultaneous-equation definitions share: which nodes
// may be their parents, the identifiers they build default equations from, and the values a
// changed equation makes stale.
#pragma once

#include <string>
#include <vector>

class KVR_equationSides;
class KVR_network;

namespace vorne {

extern const char* const kEquationParentMessage;

// True when node h may be the parent of an equation node (type 4 or 1028).
bool IsEquationParent(const KVR_network* net, int h);
// kNoError when the equation of node child can take the new parent h (already in child's
// parent list): h is an equation node, and the sum of parents that AddParent grows on the right
// side, like the default form over all parents, stays within the nesting bound that every
// expression keeps, so that no walk over it runs out of stack. Otherwise kOutOfRange after
// logging why.
int AcceptEquationParent(KVR_network* net, int child, int h, const KVR_equationSides& equation);
// True when a default form over that many terms stays within the nesting bound.
bool DefaultFormFits(size_t terms);
extern const char* const kTooDeepMessage;
// The identifiers of the parents of node h in parent order, without the one of except.
std::vector<std::string> ParentIds(KVR_network* net, int h, int except);
// Clears the valid flag of the value of node h and of every descendant's value.
void InvalidateDependentValues(KVR_network* net, int h);

}  // namespace vorne
