// KVR_nodeEntry: one slot of a network's node table. It holds the node (none for a free slot),
// the node's arcs in both directions for normal and for cost arcs, its temporal type, a word of
// flags and walk marks, and the depth that KVR_network::ComputeDepths writes.
#pragma once

#include <memory>

#include "core/base/int_array.h"
#include "core/base/object.h"

class KVR_node;

class KVR_nodeEntry : public KVR_object {
  public:
    // Bits of the flags word. Only kTarget has a lasting meaning; the others are scratch marks
    // of the graph walks (inference uses 2, 4, 128, 256 and 0x200 for its own walks).
    static constexpr int kTarget = 1;
    static constexpr int kVisited = 2;
    static constexpr int kAncestor = 4;
    static constexpr int kDescendant = 8;
    static constexpr int kPlaced = 16;
    static constexpr int kOnPath = 32;
    static constexpr int kLeaf = 64;

    KVR_nodeEntry();
    KVR_nodeEntry(const KVR_nodeEntry&) = delete;
    ~KVR_nodeEntry() override;

    // Takes over the four arc lists, the flags word and the temporal type of a ready source.
    // The node is not taken: a node belongs to exactly one table, so an entry never points at
    // another table's node (the copying network makes its own node copies).
    int Assign(const KVR_nodeEntry& other);
    KVR_nodeEntry& operator=(const KVR_nodeEntry& other) {
        Assign(other);
        return *this;
    }

    // Exchanges node, temporal type, flags word and the four lists (not the depth).
    void Swap(KVR_nodeEntry& other);

    // Deep: the four lists are released. Always: the flags word becomes 0.
    int CleanUp(int deep) override;

    bool IsFree() const { return node == nullptr; }
    bool IsTarget() const { return (flags & kTarget) != 0; }

    // Frees the slot: the node is destroyed, the lists are emptied (their buffers kept), the
    // flags word and the temporal type become 0.
    void Release();

    std::unique_ptr<KVR_node> node;
    KVR_intArray parents;  // in the order of the parent dimensions of every definition table
    KVR_intArray children;
    KVR_intArray costParents;
    KVR_intArray costChildren;
    int dynamicType = 0;  // 0 normal, 1 anchor, 2 terminal, 3 plate
    int flags = 0;
    int depth = 0;
};
