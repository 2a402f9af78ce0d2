// The HBN conversion of an equation network that holds evidence on a node with parents, which
// the equation solver cannot use: every equation node is rebuilt in a private hybrid network
// (a DISTRIBUTION node when its right side is one distribution term, otherwise an HEQUATION
// node whose distribution terms move into auxiliary DISTRIBUTION parents), the evidence is set
// there, the hybrid sampler runs on it, and the weighted samples come back into the equation
// nodes' values.
#pragma once

#include <string>
#include <vector>

class KVR_distribution;
class KVR_expression;
class KVR_network;

namespace vorne {

// The bounds every auxiliary DISTRIBUTION node gets.
constexpr double kAuxiliaryLowerBound = -10.0;
constexpr double kAuxiliaryUpperBound = 10.0;

// The whole conversion, run and write-back. A node that cannot be converted answers its
// status after "Conversion to HBN failed for node " + identifier was logged; a failed hybrid
// update answers its status after "HBN algorithm failed."; both leave the source's values
// invalidated and write nothing. On success a node with evidence keeps it, a node the
// sampler fixed gets that value as propagated evidence, and every other node whose copy the
// sampler wrote gets the copy's weighted samples.
int HbnUpdate(KVR_network& network);

// Fills copy (a new network) from source: one node per source node in source's topological
// order plus the auxiliary nodes, the arcs, the evidence, and source's continuous algorithm
// code; map gets one entry per source handle up to the last, the copy's handle or -1. A node
// that is no type-4 equation, or whose equation cannot be solved for the node or for one of
// its variables, logs the conversion message and answers its status (-2); copy is then
// incomplete. Nothing of source is changed.
int BuildHbnNetwork(KVR_network& source, KVR_network& copy, std::vector<int>& map);

// The HEQUATION node identifier = right in copy, each distribution term of right replaced by
// the variable of a new auxiliary DISTRIBUTION parent (its name from MakeUniqueAuxiliaryName
// over counter and source) whose own parents are the copies of the source nodes its arguments
// name. The element keeps, besides the text, the equation solved for each of its other
// variables. The handle, or a negative status: -2 when a solved form does not exist or a text
// does not parse (nodes already added stay in copy).
int ConvertNodeToHbn(KVR_network& copy, const std::string& identifier, const KVR_expression& right,
                     KVR_network& source, int& counter, double lower, double upper);

// A DISTRIBUTION node of that identifier whose element draws term without the term's own
// sign, with the bounds given. The handle, or the negative status of the node's creation.
int AddAuxiliaryDistributionNode(KVR_network& copy, const std::string& identifier,
                                 const KVR_distribution& term, double lower, double upper);

// name := the next identifier of the sequence c, d, ..., p, ab, bb, ... (counter + 1 spelled
// in base 16 with the letters a to p, lowest digit first) that source uses for no node or
// submodel; counter is left at the number spelled.
void MakeUniqueAuxiliaryName(std::string& name, int& counter, const KVR_network& source);

}  // namespace vorne
