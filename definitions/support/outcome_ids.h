// What the definitions with outcomes share when they take a new set of outcomes: turning
// names from outside (a reader's, another definition's) into a valid id list, and bringing
// the node's other per-outcome parts along.
#pragma once

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"

// out becomes a copy of names, repaired and numbered (KVR_idArray::FixIds) when they are not
// valid, unique identifiers. kOutOfRange when no repair gives a consistent list; out is then
// not to be used.
inline int CopyRepairedIds(const KVR_stringArray& names, KVR_idArray& out) {
    int status = out.AssignStrings(names);
    if (status) return status;
    out.CheckConsistency(1);
    if (out.IsConsistent()) return 0;
    if (out.FixIds() == 0) out.CheckConsistency(1);
    return out.IsConsistent() ? 0 : kOutOfRange;
}

// After a definition took a new set of outcomes: the node's observation cost table and extra
// definition are rebuilt for them (each failure returned) and event 256 is sent.
inline int FollowNewOutcomes(KVR_nodeDefinition& definition) {
    int status;
    if (KVR_node* node = definition.GetNode()) {
        if (node->GetCost() && (status = node->GetCost()->Reinit()) != 0) return status;
        if (node->GetExtraDefinition() && (status = node->GetExtraDefinition()->Reinit()) != 0)
            return status;
    }
    if (KVR_network* net = definition.GetNetwork())
        net->OnNodeChanged(definition.GetHandle(), KVR_network::kEventStructureChanged);
    return 0;
}

// ids renamed after names, one per id (surplus names are not used): each name itself, or
// numbered when it is taken or no identifier (KVR_idArray::AddUnique). -567 for names that
// are not ready, -2 for fewer names than ids; on failure ids are as they were.
inline int RenameIds(KVR_idArray& ids, const KVR_stringArray& names) {
    if (!names.IsReady()) return kNotReady;
    int n = ids.NumItems();
    if (names.NumItems() < n) return kOutOfRange;
    KVR_idArray renamed;
    for (int i = 0; i < n; ++i)
        if (int status = renamed.AddUnique(names[i], -1)) return status;
    return ids.Assign(renamed);
}

// out becomes base + 0 .. base + (n-1).
inline int GenerateIds(const char* base, int n, KVR_idArray& out) {
    out.CleanUp(1);
    for (int i = 0; i < n; ++i)
        if (int status = out.AddUnique(base, i)) return status;
    return 0;
}

// A node with children keeps its outcome count: their tables are indexed by it.
inline bool HasChildren(const KVR_nodeDefinition& definition) {
    KVR_network* net = definition.GetNetwork();
    return net && net->NumberOfChildren(definition.GetHandle()) > 0;
}
