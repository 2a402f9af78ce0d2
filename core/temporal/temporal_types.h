// The temporal type of a node: where it stands relative to the time slices of the network.
#pragma once

constexpr int kTemporalNormal = 0;    // outside the plate
constexpr int kTemporalAnchor = 1;    // before the first slice, parent of plate nodes
constexpr int kTemporalTerminal = 2;  // after the last slice, child of plate nodes
constexpr int kTemporalPlate = 3;     // repeated in every slice
