// NetworkView: how the hybrid sampler and its sample nodes read a network: node counts and
// settings, definition types, outcome counts, bounds, evidence, neighbours and the elements
// of hybrid definitions, all by node handle. It holds only the network. A handle outside the
// node table or of a free entry answers a neutral value (an empty list, null, -2 or -1), so
// that no caller reads outside the table whatever handle it asks about.
#pragma once

#include <string>

#include "core/base/int_array.h"

class HelementTable;
class KVR_Helement;
class KVR_network;
class KVR_node;

class NetworkView {
  public:
    explicit NetworkView(KVR_network* network) : network_(network) {}

    KVR_network* GetNetwork() const { return network_; }
    // The number of nodes in the network (free entries not counted).
    int GetNumberOfNodes() const;
    // One past the largest occupied handle: the length of tables indexed by handle.
    int GetHandleLimit() const;
    // The occupied handles, each after its parents (the network's topological order).
    const KVR_intArray& GetTopologicalOrder() const;
    // The network setting numsamples.
    int GetNumberOfSamples() const;
    // Appends the handles whose value has evidence or propagated evidence, in handle order.
    int GetEvidenceNodes(KVR_intArray& out) const;
    // The definition's outcome count; 0 for none.
    int GetNumberOfOutcomes(int h) const;
    // The element table of the node's hybrid definition; null for any other definition.
    HelementTable* GetDefinitionData(int h) const;
    // The definition type code; kTypeNone (0) without a definition.
    int GetDefinitionType(int h) const;
    // The value has evidence or propagated evidence (flags 1 or 4).
    bool HasEvidence(int h) const;
    // The hybrid definition's bounds: 0, or -2 and nothing written without one.
    int GetLowerBound(int h, double* out) const;
    int GetUpperBound(int h, double* out) const;
    // The evidence outcome of a discrete node with evidence: 0, else -1 and nothing written.
    int GetDiscreteEvidence(int h, int* out) const;
    // The evidence value of a continuous node with evidence: 0, else -1 and nothing written.
    int GetContinuousEvidence(int h, double* out) const;
    // The network's parent and child lists (normal arcs); an empty list for no node.
    const KVR_intArray& GetParents(int h) const;
    const KVR_intArray& GetChildren(int h) const;
    // The element of the hybrid definition selected by one pointer per table dimension; 0,
    // or -2 with out as it was when the configuration lies outside the table.
    int GetElementByCoordinates(int h, const int* const* coordinates, KVR_Helement** out) const;
    // The same by a list of coordinates; -2 and out null outside the table.
    int GetElement(int h, const KVR_intArray& coordinates, KVR_Helement** out) const;
    // The node, or null for a handle outside the table or a free entry.
    KVR_node* GetNode(int h) const;
    // The element at flat position index of the hybrid definition's table, or null.
    KVR_Helement* GetElementByIndex(int h, int index) const;
    // A copy of the node's identifier; empty for no node.
    std::string GetNodeId(int h) const;

  private:
    KVR_network* network_;
    KVR_intArray empty_;
};
