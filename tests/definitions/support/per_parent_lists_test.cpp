/*
 * Checks that lists holding one entry per parent gain, lose and reorder their entries together or
 * not at all. ParentLists owns three such lists and passes them to the vorne helpers in a single
 * call, with the refusing list last, so the other two come before it when it fails.
 * ExpectUnchanged compares all three with their starting contents, so a test must bring the lists
 * back to that state before it provokes a refusal.
 */
#include "definitions/support/per_parent_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "tests/support/list_builders.h"

namespace vorne_test {
namespace {

// A list that refuses every insertion and reorder while refusing is set, as a list does when
// it cannot grow.
class RefusingList : public KVR_doubleArray {
  public:
    bool refusing = false;
    // The refusal returns before the base call, so a refused list keeps its items.
    int Insert(int pos, double v) {
        return refusing ? kOutOfMemory : KVR_doubleArray::Insert(pos, v);
    }
    int ChangeOrder(const KVR_intArray& order) {
        return refusing ? kOutOfMemory : KVR_doubleArray::ChangeOrder(order);
    }
};

// Copies NumItems() elements, so spare capacity behind the items is not compared.
template <class List>
std::vector<double> Items(const List& list) {
    return std::vector<double>(list.Items(), list.Items() + list.NumItems());
}

// Three parents' entries: kinds, weights with a leak weight after them, and a third list.
struct ParentLists {
    KVR_intArray kinds = Ints({2, 0, 3});
    KVR_doubleArray weights = Doubles({0.1, 0.2, 0.3, 9.0});
    RefusingList third;
    ParentLists() {
        for (double v : {1.0, 2.0, 3.0}) third.Add(v);
    }
    int Insert(int pos) {
        // The 1 after the weight counts the trailing leak weight. Position 3 therefore appends to
        // kinds and third but lands before 9.0 in weights.
        return vorne::InsertParentEntry(pos, vorne::ParentEntry(kinds, 7),
                                        vorne::ParentEntry(weights, 0.5, 1),
                                        vorne::ParentEntry(third, 4.0));
    }
    int Reorder(const KVR_intArray& order) {
        return vorne::ReorderParentEntries(order, kinds, vorne::KeepingLast(weights, 1), third);
    }
    void ExpectUnchanged() const {
        EXPECT_EQ((std::vector<double>{2, 0, 3}), Items(kinds));
        EXPECT_EQ((std::vector<double>{0.1, 0.2, 0.3, 9.0}), Items(weights));
        EXPECT_EQ((std::vector<double>{1, 2, 3}), Items(third));
    }
};

TEST(PerParentLists, AnEntryGoesInEveryListOrInNone) {
    ParentLists lists;
    EXPECT_EQ(kNoError, lists.Insert(3));  // after the last parent, before the leak weight
    EXPECT_EQ((std::vector<double>{2, 0, 3, 7}), Items(lists.kinds));
    EXPECT_EQ((std::vector<double>{0.1, 0.2, 0.3, 0.5, 9.0}), Items(lists.weights));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), Items(lists.third));
    vorne::RemoveParentEntry(3, lists.kinds, lists.weights, lists.third);
    lists.ExpectUnchanged();

    // The last list refuses after the others took their entries: they give them back.
    lists.third.refusing = true;
    EXPECT_EQ(kOutOfMemory, lists.Insert(1));
    lists.ExpectUnchanged();
    lists.third.refusing = false;
    // Three parents allow positions 0 to 3. Position 4 would still fit inside weights, but behind
    // its leak weight.
    for (int pos : {-1, 4}) {
        EXPECT_EQ(kOutOfRange, lists.Insert(pos)) << pos;
        lists.ExpectUnchanged();
    }
}

TEST(PerParentLists, AReorderMovesEveryListOrNone) {
    ParentLists lists;
    // Each entry names an old position: {2, 0, 1} turns kinds {2, 0, 3} into {3, 2, 0}, while 9.0
    // stays last.
    EXPECT_EQ(kNoError, lists.Reorder(Ints({2, 0, 1})));
    EXPECT_EQ((std::vector<double>{3, 2, 0}), Items(lists.kinds));
    EXPECT_EQ((std::vector<double>{0.3, 0.1, 0.2, 9.0}), Items(lists.weights));
    EXPECT_EQ((std::vector<double>{3, 1, 2}), Items(lists.third));
    // The inverse order, which restores the starting contents.
    EXPECT_EQ(kNoError, lists.Reorder(Ints({1, 2, 0})));
    lists.ExpectUnchanged();

    lists.third.refusing = true;
    EXPECT_EQ(kOutOfMemory, lists.Reorder(Ints({2, 0, 1})));
    lists.ExpectUnchanged();
    lists.third.refusing = false;
    EXPECT_EQ(kOutOfRange, lists.Reorder(Ints({1, 0})));
    lists.ExpectUnchanged();
}

}  // namespace
}  // namespace vorne_test
