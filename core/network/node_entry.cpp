/*
 * Copies, swaps, resets and empties one graph node's record; Assign copies the arc lists, flags
 * and dynamicType but leaves node alone, while Swap exchanges node too.
 */
#include "core/network/node_entry.h"

#include <utility>

#include "core/node/node.h"

KVR_nodeEntry::KVR_nodeEntry() {
    SetFlags(kConsistent);
    SetReady();
}

KVR_nodeEntry::~KVR_nodeEntry() = default;

int KVR_nodeEntry::Assign(const KVR_nodeEntry& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    int status = parents.Assign(other.parents);
    if (!status) status = children.Assign(other.children);
    if (!status) status = costParents.Assign(other.costParents);
    if (!status) status = costChildren.Assign(other.costChildren);
    // A failed list copy stops the later ones: lists already copied stay replaced, but flags and
    // dynamicType keep their old values.
    if (status) return status;
    flags = other.flags;
    dynamicType = other.dynamicType;
    return 0;
}

void KVR_nodeEntry::Swap(KVR_nodeEntry& other) {
    std::swap(node, other.node);
    std::swap(dynamicType, other.dynamicType);
    std::swap(flags, other.flags);
    parents.Swap(other.parents);
    children.Swap(other.children);
    costParents.Swap(other.costParents);
    costChildren.Swap(other.costChildren);
}

int KVR_nodeEntry::CleanUp(int deep) {
    // With deep zero the lists keep their arcs; node and dynamicType survive either way.
    if (deep) {
        parents.CleanUp();
        children.CleanUp();
        costParents.CleanUp();
        costChildren.CleanUp();
    }
    flags = 0;
    SetReady();
    return 0;
}

// Unlike CleanUp, this also gives up the node and zeroes dynamicType.
void KVR_nodeEntry::Release() {
    node.reset();
    parents.Flush();
    children.Flush();
    costParents.Flush();
    costChildren.Flush();
    flags = 0;
    dynamicType = 0;
}
