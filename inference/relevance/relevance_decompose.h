// RelevanceDecompose: the network reduced for its current targets and split into the
// independent components that the exact and sampling algorithms solve one by one.
#pragma once

#include <memory>

#include "inference/relevance/relevance_component.h"

class KVR_network;

// Null when the network has no nodes, and when it cannot be decomposed (*status, when given,
// says why: -42 for a network whose largest handle or a component whose record count passes
// 32,767, -568 for a table out of step with its node's parents; nothing is written then).
// Otherwise the components, possibly none: the nodes whose outcome evidence forces, and the
// components of a single observed record, are solved on the way (one-hot valid values). A
// network without targets is decomposed as if every node were one.
std::unique_ptr<RelevanceComponentList> RelevanceDecompose(KVR_network& network, bool absorbRoots,
                                                           bool absorbEvidence,
                                                           int* status = nullptr);
