// What the unrolling of a temporal network shares with its callers: the parent entries of a
// slice definition, the marker of a slice copy that could not be made, and the bounds on the
// size of an unrolled network.
#pragma once

// One parent of a slice definition: the owner's node it stands for and the order at which it
// acts (0 for the static part, parents within the same slice).
struct KVR_sliceParent {
    int node;
    int order;
};

// A handle-vector entry whose copy could not be made; it names no node.
constexpr int kNoSliceCopy = -2;

// The number of slices comes from model files and is bounded only below, so an unrolled
// network is bounded here: it is refused (-42) before anything is built when it would hold
// more nodes, or more definition and value cells in its slice copies, than these.
constexpr int kMaxUnrolledNodes = 1000000;
constexpr long long kMaxUnrolledCells = 1LL << 27;
