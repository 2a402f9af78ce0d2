/*
 * Checks that an OutcomeSet applies the rules it is given and keeps its outcome identifiers in
 * step with the data a definition holds per outcome. SetOwner wraps one set and hands itself to
 * the set with each edit, while RecordingData plays the per-outcome data and logs the edits it
 * accepts. A test calls the owner, then compares the returned status, the names and the log. The
 * order of the log entries shows whether the data was touched at all, and whether an edit was
 * taken back.
 */
#include "core/node/outcome_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "tests/support/list_builders.h"

namespace vorne_test {
namespace {

using vorne::OutcomeRules;
using vorne::OutcomeSet;

// What a definition keeps per outcome: it writes each edit it is asked for into a log and
// refuses every edit while refuse is set.
class RecordingData : public vorne::OutcomeData {
  public:
    std::vector<std::string> log;
    bool refuse = false;
    int Insert(int pos) override { return Note("insert " + std::to_string(pos)); }
    int Remove(int pos) override { return Note("remove " + std::to_string(pos)); }
    // Writes the permutation in the order received, so an order of 2, 0, 1 is logged as "reorder 2
    // 0 1".
    int Reorder(const KVR_intArray& order) override {
        std::string line = "reorder";
        for (int i = 0; i < order.NumItems(); ++i) line += " " + std::to_string(order[i]);
        return Note(line);
    }

  private:
    // Refusal comes before the push, so a refused edit leaves no entry and the log holds accepted
    // edits only.
    int Note(const std::string& line) {
        if (refuse) return kOutOfMemory;
        log.push_back(line);
        return kNoError;
    }
};

// A definition outside any network that keeps its outcomes in a set with the given rules;
// every outcome operation forwards to the set, as the definition classes do.
class SetOwner : public KVR_nodeDefinition {
  public:
    explicit SetOwner(const OutcomeRules& rules) : KVR_nodeDefinition(0, nullptr), set(rules) {
        SetReady();
    }
    OutcomeSet set;
    RecordingData data;
    // Counts calls to RebuildFromParents, which lets a test tell a count that was taken from one
    // that was refused.
    int rebuilds = 0;

    int GetType() const override { return 18; }
    const char* GetTypeName() const override { return "CPT"; }
    int CheckReadiness(int) override { return 0; }
    int CleanUp(int deep) override {
        if (deep) set.Ids().CleanUp(1);
        return 0;
    }
    int RebuildFromParents() override { return ++rebuilds, 0; }
    // Add is given no data pointer, yet adding still reaches the data: the last test finds "insert
    // 2" in the log after AddOutcome.
    int AddOutcome(const char* name) override { return set.Add(*this, name); }
    int InsertOutcome(int pos, const char* name) override {
        return set.Insert(*this, &data, pos, name);
    }
    int RemoveOutcome(int pos) override { return set.Remove(*this, &data, pos); }
    int GetNumberOfOutcomes() override { return set.Count(); }
    int RenameOutcomes(const KVR_stringArray& names) override {
        return set.RenameAll(*this, names);
    }
    int ChangeOrderOfOutcomes(const KVR_intArray& order) override {
        return set.Reorder(*this, &data, order);
    }
    int SetNumberOfOutcomes(int n) override { return set.SetCount(*this, n); }
    int SetNumberOfOutcomes(const KVR_stringArray& names) override {
        return set.SetNames(*this, names);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < set.Ids().NumItems(); ++i) out.push_back(set.Ids()[i]);
        return out;
    }
};

// Plays a class's own size limit. It answers kOutOfMemory, so a test can tell this refusal from
// the kOutOfRange given for too few outcomes.
int CountUpToFour(const KVR_nodeDefinition&, int count) {
    return count > 4 ? kOutOfMemory : kNoError;
}

// The three ways the definition classes set their outcomes: a table's, a decision list's and
// a causal-independence definition's.
const OutcomeRules kTableRules = {"State", 1, false, &CountUpToFour, true, false, false};
// The third field is true only here: a count of -1 is raised to the smallest count, 2, where the
// other two rule sets refuse a count that is too low.
const OutcomeRules kListRules = {"Choice", 2, true, &CountUpToFour, false, false, false};
// With a null limit function a count of 5 is accepted. The last two flags are true only here, and
// only this set repairs illegal or repeated names and wants exactly one name per outcome when
// renaming.
const OutcomeRules kCiRules = {"State", 2, false, nullptr, false, true, true};

using Names = std::vector<std::string>;

TEST(OutcomeSet, CountsFollowEachClassRule) {
    struct Case {
        const OutcomeRules* rules;
        int n;
        int status;
        Names names;
    };
    // Each row starts from a, b, c. Asking a table for 3 outcomes keeps the size but still
    // replaces the names with State0 to State2; asking a list for -1 gives Choice0 and Choice1.
    const Case cases[] = {
        {&kTableRules, 0, kOutOfRange, {"a", "b", "c"}},
        {&kTableRules, 3, kNoError, {"State0", "State1", "State2"}},
        {&kTableRules, 5, kOutOfMemory, {"a", "b", "c"}},
        {&kListRules, -1, kNoError, {"Choice0", "Choice1"}},
        {&kListRules, 5, kOutOfMemory, {"a", "b", "c"}},
        {&kCiRules, 1, kOutOfRange, {"a", "b", "c"}},
        {&kCiRules, 5, kNoError, {"State0", "State1", "State2", "State3", "State4"}},
    };
    for (const Case& c : cases) {
        SetOwner owner(*c.rules);
        // The identifiers are written directly, not through the owner, so rebuilds is still 0 when
        // the count is set.
        ASSERT_EQ(kNoError, owner.set.Ids().AssignStrings(Strings({"a", "b", "c"})));
        EXPECT_EQ(c.status, owner.SetNumberOfOutcomes(c.n)) << c.rules->generatedName << c.n;
        EXPECT_EQ(c.names, owner.Names()) << c.rules->generatedName << c.n;
        // A refused count changes nothing; a taken one rebuilds the definition once.
        EXPECT_EQ(c.status == kNoError ? 1 : 0, owner.rebuilds);
    }
}

TEST(OutcomeSet, NamesAreRepairedWholeOrGivenAfterTheCount) {
    SetOwner table(kTableRules);
    EXPECT_EQ(kNoError, table.SetNumberOfOutcomes(Strings({"low", "high"})));
    EXPECT_EQ((Names{"low", "high"}), table.Names());
    // The table's limit is asked for named outcomes too; the list's is not.
    EXPECT_EQ(kOutOfMemory, table.SetNumberOfOutcomes(Strings({"a", "b", "c", "d", "e"})));
    SetOwner list(kListRules);
    EXPECT_EQ(kNoError, list.SetNumberOfOutcomes(Strings({"a", "b", "c", "d", "e"})));
    EXPECT_EQ(5, list.GetNumberOfOutcomes());

    SetOwner ci(kCiRules);
    // The second x is already taken and becomes x0; 9 cannot start an identifier and becomes x9.
    // The list is accepted as a whole instead of being refused for its bad entries.
    EXPECT_EQ(kNoError, ci.SetNumberOfOutcomes(Strings({"x", "x", "9"})));
    EXPECT_EQ((Names{"x", "x0", "x9"}), ci.Names());
    EXPECT_EQ(kOutOfRange, ci.SetNumberOfOutcomes(Strings({"only"})));
}

// Two names for three outcomes are refused under both rule sets and leave the old names standing.
// They differ on a fourth name: the table ignores it, the causal-independence rules refuse the
// list.
TEST(OutcomeSet, RenamingTakesOneNamePerOutcomeOrAtLeastOne) {
    SetOwner table(kTableRules);
    SetOwner ci(kCiRules);
    for (SetOwner* owner : {&table, &ci}) {
        ASSERT_EQ(kNoError, owner->SetNumberOfOutcomes(3));
        EXPECT_EQ(kOutOfRange, owner->RenameOutcomes(Strings({"a", "b"})));
        EXPECT_EQ((Names{"State0", "State1", "State2"}), owner->Names());
    }
    EXPECT_EQ(kNoError, table.RenameOutcomes(Strings({"a", "b", "c", "surplus"})));
    EXPECT_EQ((Names{"a", "b", "c"}), table.Names());
    EXPECT_EQ(kOutOfRange, ci.RenameOutcomes(Strings({"a", "b", "c", "surplus"})));
    EXPECT_EQ(kNoError, ci.RenameOutcomes(Strings({"a", "b", "c"})));
    EXPECT_EQ((Names{"a", "b", "c"}), ci.Names());
}

TEST(OutcomeSet, TheDataIsEditedFirstAndPutBackWhenTheIdsRefuse) {
    // A base too long for any identifier: a refused name cannot give way to a generated one.
    static const std::string longBase(KVR_idArray::kMaxIdLength + 1, 's');
    const OutcomeRules rules = {longBase.c_str(), 2, false, nullptr, false, false, false};
    SetOwner owner(rules);
    ASSERT_EQ(kNoError, owner.set.Ids().AssignStrings(Strings({"a", "b", "c"})));

    EXPECT_EQ(kNoError, owner.InsertOutcome(1, "d"));
    EXPECT_NE(kNoError, owner.InsertOutcome(0, "a"));  // taken
    EXPECT_EQ((Names{"a", "d", "b", "c"}), owner.Names());
    // The second insert reached the data before the identifiers turned down the taken name, so
    // "remove 0" follows "insert 0" to undo it. Without that step the data would hold five
    // outcomes and the set four.
    EXPECT_EQ((Names{"insert 1", "insert 0", "remove 0"}), owner.data.log);

    owner.data.refuse = true;
    EXPECT_EQ(kOutOfMemory, owner.InsertOutcome(0, "e"));
    EXPECT_EQ(kOutOfMemory, owner.RemoveOutcome(0));
    // A valid permutation of the four outcomes, so the refusal can only come from the data and not
    // from the argument check.
    EXPECT_EQ(kOutOfMemory, owner.ChangeOrderOfOutcomes(Ints({3, 2, 1, 0})));
    EXPECT_EQ((Names{"a", "d", "b", "c"}), owner.Names());
}

TEST(OutcomeSet, EditsCheckTheirArgumentsBeforeTheData) {
    SetOwner owner(kTableRules);
    ASSERT_EQ(kNoError, owner.set.Ids().AssignStrings(Strings({"a", "b", "c"})));
    owner.data.log.clear();
    // With three outcomes, position 3 would append; 4 is the first position out of range.
    EXPECT_EQ(kOutOfRange, owner.InsertOutcome(4, "x"));
    EXPECT_EQ(kOutOfRange, owner.RemoveOutcome(3));
    EXPECT_EQ(kOutOfRange, owner.ChangeOrderOfOutcomes(Ints({0, 0, 1})));
    EXPECT_EQ(kOutOfRange, owner.ChangeOrderOfOutcomes(Ints({1, 0})));
    EXPECT_TRUE(owner.data.log.empty());

    // Entry i names the old position that moves to i: old 2, 0, 1 turns a, b, c into c, a, b.
    EXPECT_EQ(kNoError, owner.ChangeOrderOfOutcomes(Ints({2, 0, 1})));
    EXPECT_EQ((Names{"c", "a", "b"}), owner.Names());
    EXPECT_EQ(kNoError, owner.RemoveOutcome(0));
    EXPECT_EQ(kOutOfRange, owner.RemoveOutcome(0));  // two stay
    // The name b is in use, so the new outcome at position 2 gets the rules' base name and its
    // number, State2.
    EXPECT_EQ(kNoError, owner.AddOutcome("b"));      // taken: a generated name
    EXPECT_EQ((Names{"a", "b", "State2"}), owner.Names());
    EXPECT_EQ((Names{"reorder 2 0 1", "remove 0", "insert 2"}), owner.data.log);
}

}  // namespace
}  // namespace vorne_test
