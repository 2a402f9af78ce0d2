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
// them (their lines are at most about 10300 characters, and a longer text is refused on
// writing rather than cut); a file beyond is refused with a logged error rather than read in
// pieces that would split a token.
constexpr size_t kMaxLineLength = size_t(1) << 24;
constexpr size_t kMaxTokenLength = size_t(1) << 20;

// Nodes of a format that gives only their number (Ergo). Every node needs its state count and
// its parent count in the file, two tokens of at least one character and a separator each, so
// a file of n bytes holds at most n / 4 nodes; a larger count is refused before any node is
// made, so a few bytes cannot ask for millions of them.
constexpr long long kMinBytesPerCountedNode = 4;

// Outcomes declared only by their number (Ergo state counts, KI discrete counts). Each becomes a generated name
// that nothing in the file pays for, so one file may declare a floor plus so many per byte in
// all; models have a handful of states per node, far below either.
constexpr long long kCountedOutcomesFloor = 1 << 12;
constexpr long long kCountedOutcomesPerByte = 64;

// Submodels besides the main one. A submodel handle is its index with bit 0x4000 set, so past
// 0x3fff entries handles would name other submodels (0x4000 itself is the main submodel's).
constexpr int kMaxSubmodels = 0x3fff;

// Outcomes a file may declare by count ahead of their items (KI's discrete [ n ]): the count
// alone makes n generated outcome names before any item is read, so a few bytes could ask for
// millions. Models in use have a few dozen states per node.
constexpr int kMaxDeclaredOutcomes = 1 << 16;

// Identifiers that the repair and numbering routines form (from the ids of a file among
// others) are at most this long.
constexpr int kMaxIdLength = 1023;

// The noisy-MAX fitting search. Each pass lowers the distance strictly or halves the step, so
// the search ends; these caps only keep a table whose distance shrinks by ever smaller
// amounts, or one so large that every pass is long, from holding the caller for good. The
// work cap counts derived-table cells.
constexpr int kMaxFitPasses = 100000;
constexpr long long kMaxFitCells = 1LL << 31;

// Cells of one table of owned objects (the expressions of a multi-attribute utility node, one
// per decision combination). Each cell is an object on the heap of some tens of bytes at the
// least, where a table of doubles spends 8 bytes a cell, so the bound sits well below
// kMaxTableCells; no model has a million decision combinations.
constexpr int kMaxObjectCells = 1 << 22;

// An unrolled temporal network. The number of slices comes from model files and is bounded
// only below, so unrolling is refused (-42) before anything is built when the result would
// hold more nodes, or more definition and value cells in its slice copies, than these.
constexpr int kMaxUnrolledNodes = 1000000;
constexpr long long kMaxUnrolledCells = 1LL << 27;

// Expression texts (equations of model files). A text nested deeper than this is refused:
// each parenthesis, call, unary minus, conditional and operator node on a path from the root
// counts one level, which keeps the recursive walks over every tree the parser accepts well
// inside a thread's stack. Simplifying to a fixed point stops after so many passes, or once
// the tree passes so many nodes or that depth, far above what an equation of a model needs,
// so that a product of many sums stops long before memory or the stack runs out.
constexpr int kMaxExpressionNesting = 1000;
constexpr int kMaxSimplifyRounds = 10000;
constexpr long kMaxSimplifiedTreeNodes = 100000;

// Open elements of one XML document. Each open element keeps a frame of some 150 bytes in the
// reader, so without a bound a file of nested tags would grow memory by the level; no model
// document comes near ten levels.
constexpr size_t kMaxXmlNesting = 10000;

// Warnings one XML parse logs; later ones only set the ignored flag, since the error log is
// kept for the process and a file of unknown elements would otherwise fill it (the log keeps
// only its most recent messages besides, see below).
constexpr int kMaxXmlWarnings = 100;

// Messages the process-wide error log keeps, the most recent ones. A host that reads untrusted
// files for days would otherwise grow by every bad line it ever saw; at the longest message
// (2043 characters) the log stays near 2 MB, and far more messages than anyone reads back.
constexpr int kMaxLoggedMessages = 1024;

// Messages one read of a model file may log; the rest are counted and reported in one closing
// line. A user acts on the first errors of a file, and a file with an error on every line must
// not push every earlier message (the ones of other reads) out of the log.
constexpr int kMaxMessagesPerRead = 200;

// Exact inference. A join tree's clique tables together may hold at most this many cells
// unless the caller gives another budget (2 GiB of doubles), and no one clique more than
// kMaxCliqueCells (8 GiB: past it the cell count of a table no longer fits the 32-bit cache
// of the triangulation) nor more than kMaxCliqueMembers members (the fixed room of a clique
// record). The clique tree has the same default budget over its clique and separator tables
// together, so that a component of a model file whose treewidth is large is refused before
// any table exists instead of taking tens of GiB.
constexpr unsigned kDefaultJoinTreeBudget = 0x10000000u;
constexpr unsigned kMaxCliqueCells = 0x40000000u;
constexpr int kMaxCliqueMembers = 30;
constexpr long long kCliqueTreeBudget = 268435456;

// Elimination graphs keep their edges as n rows of n 16-bit entries up to this many positions
// (8 MiB); a larger component keeps only the edges it has, since n squared would reach 2 GiB
// at the 32,768 positions a component may hold.
constexpr int kDenseAdjacencyLimit = 2048;

// Newton iterations of one coupled-equation component. A run that keeps missing the stop test
// (a file's equations need not have a solution) ends here with its last iterate; a run whose
// residuals stop being finite ends at once as a failure, so the cap only meets equations that
// wander. The Jacobian of a component is held whole, so it counts against kMaxTableCells.
constexpr int kMaxNewtonIterations = 1000000;

// Hybrid sampling. A draw that must fall inside a node's bounds tries this often and then
// weighs its sample 0, since a model may give a distribution whose mass lies outside them.
// A run draws samples until it has numsamples of weight other than 0 (and NaN), so evidence
// that no sample can meet would keep it forever: it gives up after kHybridAttemptsPerSample
// attempts per sample asked for, but never before kHybridMinAttempts, so that a small run on
// unlikely but possible evidence still gets its chance.
constexpr int kMaxBoundedDraws = 1000;
constexpr long long kHybridAttemptsPerSample = 100;
constexpr long long kHybridMinAttempts = 10000;

}  // namespace vorne
