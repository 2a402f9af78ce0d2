// Every bound that a model file can push against, each with its reason. A model file is
// outside input: a few of its lines can declare tables of any size, texts of any length and
// any number of submodels, so each resource a read spends is capped here, once, and the
// classes that spend it refer to these names.
//
// No text reader recurses along the input (the text readers' recursion follows their fixed
// grammar, brace skipping counts depth in a long long, graph walks keep their own stacks), so
// a deeply nested text file costs time, never stack. The XML reader keeps a frame per open
// element and has a bound of its own below.
#pragma once

#include <cstddef>

namespace vorne {

// Cells of one table: 2^27 doubles are 1 GiB, and every flat index into such a table fits an
// int. A shape change past it answers kOutOfMemory and leaves the table as it was.
constexpr int kMaxTableCells = 1 << 27;

// The cells that all tables of one read may take together: a floor, which leaves room for the
// default tables of a file that gives no numbers, plus so many per byte of the file. A table
// read from a file has its numbers in it, a few bytes each, so an honest file of n bytes
// describes far fewer than 16 n cells; a file of a few bytes that declares gigabytes of tables
// is what stays out.
constexpr long long kReadBudgetFloorCells = 1LL << 24;
constexpr long long kReadBudgetCellsPerByte = 16;

// One line (16 MiB) and one token (1 MiB) of a text model file. The writers never come near
// them (their lines are at most about 10300 characters, their texts 10210); a file beyond is
// refused with a logged error rather than read in pieces that would split a token.
constexpr size_t kMaxLineLength = size_t(1) << 24;
constexpr size_t kMaxTokenLength = size_t(1) << 20;

// Nodes of a format that gives only their number (Ergo). Every node needs its state count and
// its parent count in the file, two tokens of at least one character and a separator each, so
// a file of n bytes holds at most n / 4 nodes; a larger count is refused before any node is
// made, so a few bytes cannot ask for millions of them.
constexpr long long kMinBytesPerCountedNode = 4;

// Outcomes declared only by their number (Ergo state counts). Each becomes a generated name
// that nothing in the file pays for, so one file may declare a floor plus so many per byte in
// all; models have a handful of states per node, far below either.
constexpr long long kCountedOutcomesFloor = 1 << 12;
constexpr long long kCountedOutcomesPerByte = 64;

// Submodels besides the main one. A submodel handle is its index with bit 0x4000 set, so past
// 0x3fff entries handles would name other submodels (0x4000 itself is the main submodel's).
constexpr int kMaxSubmodels = 0x3fff;

// Identifiers that the repair and numbering routines form (from the ids of a file among
// others) are at most this long.
constexpr int kMaxIdLength = 1023;

// The noisy-MAX fitting search. Each pass lowers the distance strictly or halves the step, so
// the search ends; these caps only keep a table whose distance shrinks by ever smaller
// amounts, or one so large that every pass is long, from holding the caller for good. The
// work cap counts derived-table cells.
constexpr int kMaxFitPasses = 100000;
constexpr long long kMaxFitCells = 1LL << 31;

// Open elements of one XML document. Each open element keeps a frame of some 150 bytes in the
// reader, so without a bound a file of nested tags would grow memory by the level; no model
// document comes near ten levels.
constexpr size_t kMaxXmlNesting = 10000;

// Warnings one XML parse logs; later ones only set the ignored flag, since the error log is
// kept for the process and a file of unknown elements would otherwise fill it.
constexpr int kMaxXmlWarnings = 100;

}  // namespace vorne
