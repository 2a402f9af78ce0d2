// What the unrolling of a temporal network shares with its callers: the parent entries of a
// slice definition, the marker of a slice copy that could not be made, and the bounds on the
// size of an unrolled network.
#pragma once

#include "core/base/limits.h"

// One parent of a slice definition: the owner's node it stands for and the order at which it
// acts (0 for the static part, parents within the same slice).
struct KVR_sliceParent {
    int node;
    int order;
};

// A handle-vector entry whose copy could not be made; it names no node.
constexpr int kNoSliceCopy = -2;

// The bounds on the size of an unrolled network (core/base/limits.h).
constexpr int kMaxUnrolledNodes = vorne::kMaxUnrolledNodes;
constexpr long long kMaxUnrolledCells = vorne::kMaxUnrolledCells;
