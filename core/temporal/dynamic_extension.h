// KVR_dynamicExtension: the temporal part of a network, made on first use: the number of time
// slices, the temporal arcs with one temporal definition per plate node and order, and the
// drawing of the plate. The network tells it of every edit so that it keeps in step.
//
// This is what the network core needs of it: the slice count, the temporal-type rules and the
// entry points of the network's edits. The temporal definitions, kept in a private network,
// come with the temporal extension itself.
#pragma once

#include "core/records/rectangle.h"

class KVR_intArray;
class KVR_network;
class KVR_nodeDefinition;

class KVR_dynamicExtension {
  public:
    static constexpr int kDefaultSlices = 10;

    explicit KVR_dynamicExtension(KVR_network* owner);
    KVR_dynamicExtension(KVR_network* owner, const KVR_dynamicExtension& other);
    KVR_dynamicExtension(const KVR_dynamicExtension&) = delete;
    KVR_dynamicExtension& operator=(const KVR_dynamicExtension&) = delete;

    int AddTemporalArc(int parent, int child, int order);
    bool HasTemporalArc(int parent, int child, int order) const;
    int GetTemporalOrders(int node, KVR_intArray& out) const;
    int GetTemporalParents(int node, int order, KVR_intArray& out) const;
    KVR_nodeDefinition* GetTemporalDefinition(int node, int order) const;
    // -4 for n < 1 (the count is kept).
    int SetNumberOfSlices(int n);
    int GetNumberOfSlices() const { return slices_; }
    // Whether node may take the temporal type newType (its old type still stored): -2 when
    // its arcs forbid it, -4 for a type outside 0..3.
    int ValidateDynamicType(int node, int newType);

    // The belief update of a network with plate nodes: unrolled into slices, updated as a
    // copy, the values copied back. -51 until the unrolling is built.
    int UpdateBeliefs();

    void OnArcAdded(int parent, int child);
    void OnArcRemoved(int parent, int child);
    void OnNodeDeleted(int node);
    void OnDefinitionTypeChanged(int node);
    void OnOutcomeInserted(int node, int pos);
    void OnOutcomeRemoved(int node, int pos);

    // The plate as the model editor draws it; the engine only keeps it. The rectangle is
    // taken only from a ready source (-567 otherwise); the widths are stored in any case.
    int SetPlateLayout(const KVR_rectangle& rect, int leftWidth, int rightWidth);
    void GetPlateLayout(KVR_rectangle& rect, int& leftWidth, int& rightWidth) const;

    KVR_network* GetOwner() const { return owner_; }

  private:
    bool IsPlateNode(int node) const;

    KVR_network* owner_;
    int slices_ = kDefaultSlices;
    KVR_rectangle plate_{320, 170, 600, 300};
    int leftWidth_ = 120;
    int rightWidth_ = 120;
};
