// vorne::OutcomeSet: the outcome identifiers of a definition that keeps its own (a CPT or truth
// table, a decision list, a causal-independence definition) and the outcome operations on them.
// Each class's override forwards to the set, which edits what the class keeps per outcome in
// step with the identifiers and sends KVR_nodeDefinition's notifications, so that cases,
// children, cost tables and the extra definition follow every class's edits the same way.
#pragma once

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/node/node_definition.h"

namespace vorne {

// What a definition keeps per outcome besides the identifiers: a table's own dimension, a
// column of parameters, a list of numbers. The set edits it before the identifiers and puts it
// back when they refuse, so the two never part. Each answers kNoError, or a failure that left
// the data as it was.
class OutcomeData {
  public:
    virtual ~OutcomeData() = default;
    virtual int Insert(int pos) = 0;
    virtual int Remove(int pos) = 0;
    // New outcome k is old outcome order[k]; order is a permutation of the outcomes.
    virtual int Reorder(const KVR_intArray& order) = 0;
};

// Where the classes part ways in the outcome operations. The choices are the classes' own,
// kept as they grew, and gathered here so that the differences stay in sight.
struct OutcomeRules {
    // The base of the identifiers the set numbers ("State0", "Choice1", ...).
    const char* generatedName;
    // SetCount: a count below fewestCount is refused with kOutOfRange, or raised to it.
    int fewestCount;
    bool raiseToFewest;
    // kNoError when count outcomes fit the definition's tables, else the refusal; null when
    // nothing limits the count. SetCount asks it, SetNames only when checkNamedCount.
    int (*fitsTables)(const KVR_nodeDefinition& owner, int count);
    bool checkNamedCount;
    // SetNames: the count set first (the owner's SetNumberOfOutcomes), then the names given
    // through its RenameOutcomes; otherwise a repaired copy of the names is taken whole.
    bool namesAfterCount;
    // RenameAll: exactly one name per outcome, asked of no readiness; otherwise at least one
    // per outcome (surplus names unused), the definition and the names ready.
    bool renameExactly;
};

class OutcomeSet {
  public:
    explicit OutcomeSet(const OutcomeRules& rules) : rules_(&rules) {}

    KVR_idArray& Ids() { return ids_; }
    const KVR_idArray& Ids() const { return ids_; }
    int Count() const { return ids_.NumItems(); }
    // Generated outcomes are appended until there are count (a rebuild keeps two at least).
    int FillTo(int count);

    // The outcome operations of KVR_nodeDefinition for owner, the definition holding this set;
    // data is what it keeps per outcome (null: nothing). Add goes through the owner's
    // InsertOutcome, SetNames through its SetNumberOfOutcomes and RenameOutcomes, so that a
    // subclass's additions to those run whichever way an edit arrives.
    int Add(KVR_nodeDefinition& owner, const char* name);
    int Insert(KVR_nodeDefinition& owner, OutcomeData* data, int pos, const char* name);
    // Two outcomes stay at least.
    int Remove(KVR_nodeDefinition& owner, OutcomeData* data, int pos);
    int Rename(KVR_nodeDefinition& owner, int pos, const char* name);
    int RenameAll(KVR_nodeDefinition& owner, const KVR_stringArray& names);
    int Reorder(KVR_nodeDefinition& owner, OutcomeData* data, const KVR_intArray& order);
    // A node with children keeps its count (their tables are indexed by it): kNodeHasChildren.
    int SetCount(KVR_nodeDefinition& owner, int n);
    int SetNames(KVR_nodeDefinition& owner, const KVR_stringArray& names);

  private:
    // The owner takes ids whole: it is cleaned up, given them and rebuilt over its parents,
    // then its node's cost table and extra definition follow and event 256 goes out.
    int Adopt(KVR_nodeDefinition& owner, KVR_idArray& ids);
    int RenameInPlace(KVR_nodeDefinition& owner, const KVR_stringArray& names);

    KVR_idArray ids_;
    const OutcomeRules* rules_;
};

// out becomes a copy of names, repaired and numbered (KVR_idArray::FixIds) when they are not
// valid, unique identifiers. kOutOfRange when no repair gives a consistent list; out is then
// not to be used.
int CopyRepairedIds(const KVR_stringArray& names, KVR_idArray& out);

// ids renamed after names, one per id (surplus names are not used): each name itself, or
// numbered when it is taken or no identifier (KVR_idArray::AddUnique). kNotReady for names
// that are not ready, kOutOfRange for fewer names than ids; on failure ids are as they were.
int RenameIds(KVR_idArray& ids, const KVR_stringArray& names);

// out becomes base + 0 .. base + (n-1).
int GenerateIds(const char* base, int n, KVR_idArray& out);

// The definition's node has children in the network.
bool HasChildren(const KVR_nodeDefinition& definition);

}  // namespace vorne
