/*
 * Exercises the string list, the identifier list built on it, and the free functions for node
 * identifiers. The string list owns a copy of each text and separates allocated slots from the
 * item count, so slots past the count can be read and written. The identifier list adds rules for
 * valid and unique texts, with ways to bring unchecked texts in and then check or repair them.
 * Long identifier lists must give the same answers as short ones after each kind of edit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/identifier.h"
#include "core/base/status_codes.h"
#include "tests/support/list_builders.h"

namespace {

using vorne_test::Ints;

// Reads just the items within the count. A null slot is shown as "<null>", because a std::string
// cannot be built from a null pointer and an empty text must stay distinguishable.
std::vector<std::string> TextsOf(const KVR_stringArray& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.NumItems(); ++i) out.push_back(list[i] ? list[i] : "<null>");
    return out;
}

using Texts = std::vector<std::string>;

TEST(StringArrayGrowth, GrowsByStepAndKeepsOwnCopies) {
    KVR_stringArray list;
    EXPECT_TRUE(list.IsReady());
    EXPECT_EQ(list.GetSize(), 0);
    char text[] = "alpha";
    EXPECT_EQ(list.Add(text), 0);
    text[0] = 'X';  // the list holds its own copy
    EXPECT_STREQ(list[0], "alpha");
    EXPECT_EQ(list.GetSize(), 10);
    // The first add allocated one step of 10 slots. The eleventh item needs a second step, which
    // gives 20: growth here is by addition, not by doubling.
    for (int i = 1; i <= 10; ++i) list.Add(std::to_string(i).c_str());
    EXPECT_EQ(list.GetSize(), 20);
    EXPECT_EQ(list.NumItems(), 11);
    EXPECT_STREQ(list[10], "10");

    KVR_stringArray stepped(3, 4);
    EXPECT_EQ(stepped.GetSize(), 3);
    EXPECT_EQ(stepped.NumItems(), 0);
    EXPECT_EQ(stepped[2], nullptr);
    // Three slots are allocated but none is in use, so three adds fit and the fourth grows the
    // list by its own step, 3 + 4 = 7.
    for (int i = 0; i < 4; ++i) stepped.Add("s");
    EXPECT_EQ(stepped.GetSize(), 7);
}

TEST(StringArrayEdits, InsertDeleteAndSlotsBeyondTheCount) {
    KVR_stringArray list;
    list.Add("a");
    list.Add("c");
    EXPECT_EQ(list.Insert(1, "b"), 0);
    EXPECT_EQ(list.Insert(3, "d"), 0);  // at numItems appends
    EXPECT_EQ(list.Insert(5, "x"), kOutOfRange);
    EXPECT_EQ(TextsOf(list), (Texts{"a", "b", "c", "d"}));

    EXPECT_EQ(list.Delete(0), 0);
    EXPECT_EQ(TextsOf(list), (Texts{"b", "c", "d"}));
    EXPECT_EQ(list[3], nullptr);  // the freed last slot is empty
    EXPECT_EQ(list.Delete(3), kOutOfRange);

    KVR_stringArray empty;
    EXPECT_EQ(empty.Delete(0), kOutOfRange);

    KVR_stringArray sized(5, 10);
    sized.Add("first");
    EXPECT_EQ(sized.SetString(3, "far"), 0);  // any allocated slot, numItems unchanged
    EXPECT_EQ(sized.NumItems(), 1);
    EXPECT_STREQ(sized[3], "far");
    EXPECT_EQ(sized.SetString(5, "out"), kOutOfRange);
    // Reading outside the allocation gives null on both sides instead of touching memory.
    EXPECT_EQ(sized[-1], nullptr);
    EXPECT_EQ(sized[5], nullptr);
    EXPECT_EQ(sized.SetString(0, nullptr), 0);  // null empties the slot
    EXPECT_EQ(sized[0], nullptr);
}

TEST(StringArraySearch, SkipsNullSlotsAndMatchesExactly) {
    KVR_stringArray list(4, 10);
    list.SetString(1, "Rain");
    // The count now covers slot 0, which is still null, so a search has to step over it to find
    // slot 1.
    list.SetNumberOfItems(2);
    EXPECT_EQ(list.FindPosition("Rain"), 1);
    EXPECT_EQ(list.FindPosition("rain"), kOutOfRange);
    EXPECT_EQ(list.FindPosition(nullptr), kOutOfRange);
    EXPECT_TRUE(list.IsInList("Rain"));
    EXPECT_FALSE(list.IsInList(nullptr));
    EXPECT_EQ(KVR_stringArray().FindPosition("x"), kOutOfRange);

    list.SetNumberOfItems(-1);
    EXPECT_EQ(list.NumItems(), 4);
    list.SetNumberOfItems(9);
    EXPECT_EQ(list.NumItems(), 4);
}

TEST(StringArraySizing, SetSizeFlushAndCopy) {
    KVR_stringArray list;
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(list.SetSize(list.GetSize()), 0);  // same size keeps the strings
    EXPECT_EQ(list.NumItems(), 0);
    EXPECT_STREQ(list[1], "b");
    EXPECT_EQ(list.SetSize(-1), kOutOfRange);
    // Changing to a different size, unlike the same size above, drops the strings.
    EXPECT_EQ(list.SetSize(3), 0);
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list[1], nullptr);

    KVR_stringArray source(12, 5);
    source.Add("x");
    // Slot 11 lies beyond the count of 1. The copy must carry it over too, since copying covers
    // the allocated slots.
    source.SetString(11, "last");
    KVR_stringArray copy(source);
    EXPECT_EQ(copy.GetSize(), 12);
    EXPECT_EQ(copy.GetGrowBy(), 5);
    EXPECT_EQ(copy.NumItems(), 1);
    EXPECT_STREQ(copy[11], "last");
    EXPECT_NE(copy[0], source[0]);  // deep
    // Assigning a list to itself must not free the texts before they are copied.
    EXPECT_EQ(copy.Assign(copy), 0);
    EXPECT_STREQ(copy[0], "x");

    // Flushing empties slots past the count as well, but keeps the allocation.
    source.Flush();
    EXPECT_EQ(source.NumItems(), 0);
    EXPECT_EQ(source.GetSize(), 12);
    EXPECT_EQ(source[11], nullptr);

    // Cleaning up gives the slots back and resets the growth step from 5 to the default of 10. The
    // list stays usable.
    copy.CleanUp(0);
    EXPECT_EQ(copy.GetSize(), 0);
    EXPECT_EQ(copy.GetGrowBy(), 10);
    EXPECT_TRUE(copy.IsReady());
}

TEST(StringArrayChangeOrder, GathersAndRefusesNonBijections) {
    struct Case {
        std::initializer_list<int> perm;
        int status;
        Texts expected;
    };
    // Item i of the result is the old item perm[i], so {2, 0, 1} starts with "c". A repeated index
    // or a short order is refused with the list unchanged.
    const Case cases[] = {
        {{2, 0, 1}, 0, {"c", "a", "b"}},
        {{0, 0, 1}, kOutOfRange, {"a", "b", "c"}},
        {{0, 1}, kOutOfRange, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        KVR_stringArray list;
        for (const char* s : {"a", "b", "c"}) list.Add(s);
        EXPECT_EQ(list.ChangeOrder(Ints(c.perm)), c.status);
        EXPECT_EQ(TextsOf(list), c.expected);
    }
}

TEST(IdArrayRule, AcceptsOnlyUniqueIdentifiers) {
    KVR_idArray ids;
    struct Case {
        const char* text;
        int valid;
    };
    // A valid identifier starts with a letter and goes on with letters, digits or underscores.
    // Bytes outside ASCII are refused even where a locale would call them letters.
    const Case cases[] = {{"a_1", 1},   {"_a", 0},  {"1a", 0},        {"", 0},
                          {nullptr, 0}, {"a b", 0}, {"\xe9t\xe9", 0}, {"Z9", 1}};
    for (const Case& c : cases) EXPECT_EQ(ids.IsValidId(c.text), c.valid) << c.text;

    EXPECT_EQ(ids.Add("State0"), 0);
    EXPECT_EQ(ids.Add("State1"), 0);
    EXPECT_EQ(ids.Add("State0"), kOutOfRange);
    EXPECT_EQ(ids.Insert(0, "9x"), kOutOfRange);
    EXPECT_EQ(ids.NumItems(), 2);
    EXPECT_EQ(ids.SetString(0, "State0"), 0);  // its own position does not count
    EXPECT_EQ(ids.SetString(0, "State1"), kOutOfRange);
    EXPECT_STREQ(ids[0], "State0");
    EXPECT_EQ(ids.AddEmpty(), 0);  // no test at all
    EXPECT_STREQ(ids[2], "");

    KVR_idArray withEmpty(true);
    // With empty texts allowed, they are exempt from the uniqueness rule too, so two of them can
    // stand side by side.
    EXPECT_EQ(withEmpty.Add(""), 0);
    EXPECT_EQ(withEmpty.Add(""), 0);
    EXPECT_EQ(withEmpty.NumItems(), 2);
    KVR_idArray copy(withEmpty);
    EXPECT_TRUE(copy.AllowsEmpty());
}

TEST(IdArrayConsistency, EveryItemValidAgainstTheOthers) {
    KVR_stringArray raw;
    raw.Add("a");
    raw.Add("a");
    KVR_idArray ids;
    EXPECT_EQ(ids.AssignStrings(raw), 0);  // copied without tests
    ids.CheckConsistency(0);
    EXPECT_FALSE(ids.IsConsistent());
    // The check runs again after this edit, before the verdict is read.
    ids.SetString(1, "b");
    ids.CheckConsistency(0);
    EXPECT_TRUE(ids.IsConsistent());
}

TEST(IdArrayRepair, MakeValidIdPrefixesAndReplaces) {
    struct Case {
        const char* in;
        int status;
        const char* out;
    };
    // A bad character becomes an underscore, and an x goes in front if the text does not start
    // with a letter. "@aux" needs both: "_aux", then "x_aux".
    const Case cases[] = {
        {"9a", 0, "x9a"}, {"a-b", 0, "a_b"}, {"@aux", 0, "x_aux"}, {"ok", 0, "ok"}, {"", -2, ""},
    };
    for (const Case& c : cases) {
        // The repair works in place and can lengthen the text by one character, so the buffer
        // needs room to spare.
        char buffer[32];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(KVR_idArray::MakeValidId(buffer), c.status) << c.in;
        EXPECT_STREQ(buffer, c.out);
    }
    EXPECT_EQ(KVR_idArray::MakeValidId(static_cast<char*>(nullptr)), kOutOfRange);

    std::string longest(KVR_idArray::kMaxIdLength, 'a');
    EXPECT_EQ(KVR_idArray::MakeValidId(longest), 0);
    // This text has just the permitted length, but it starts with a digit.
    std::string tooLong = "1" + std::string(KVR_idArray::kMaxIdLength - 1, 'a');
    EXPECT_EQ(KVR_idArray::MakeValidId(tooLong), kOutOfRange);  // the 'x' would not fit
    EXPECT_EQ(tooLong[0], '1');
}

TEST(IdArrayNumbering, MakeUniqueIdCountsFromStart) {
    KVR_idArray ids;
    ids.Add("State");
    ids.Add("State0");
    struct Case {
        const char* base;
        int start;
        const char* expected;
    };
    // A start of 0 or more always appends a number, while a negative start first tries the bare
    // base and then numbers from 0. "State" and "State0" are taken, so both ways reach "State1".
    // The base is repaired before numbering: "9 lives" with 5 gives "x9_lives5".
    const Case cases[] = {
        {"State", 0, "State1"},           {"State", -1, "State1"}, {"Other", -1, "Other"},
        {"Other", 0, "Other0"},           {nullptr, -1, "x"},      {"9 lives", 5, "x9_lives5"},
        {"State", -2000000000, "State1"},
    };
    for (const Case& c : cases) {
        char out[KVR_idArray::kMaxIdLength + 1];
        EXPECT_EQ(ids.MakeUniqueId(c.base, c.start, out), 0) << c.base;
        EXPECT_STREQ(out, c.expected);
    }
    std::string huge(KVR_idArray::kMaxIdLength, 'a');
    std::string out;
    EXPECT_EQ(ids.MakeUniqueId(huge.c_str(), 0, out), kOutOfRange);  // no room for a number

    EXPECT_EQ(ids.AddUnique("State", 0), 0);
    EXPECT_STREQ(ids[2], "State1");
    // "State", "State0" and the "State1" just added are taken, so the next free number is 2.
    EXPECT_EQ(ids.InsertUnique("State", 0, 0), 0);
    EXPECT_STREQ(ids[0], "State2");
    EXPECT_EQ(ids.InsertUnique("State", 0, 9), kOutOfRange);
}

TEST(IdArrayFixIds, RepairsThenNumbersAndRestoresOnFailure) {
    struct Case {
        Texts in;
        int status;
        Texts out;
    };
    const std::string tooLong = "1" + std::string(KVR_idArray::kMaxIdLength, 'a');
    // Later repeats are numbered from 2 in list order. In the second row the third "b" finds "b2"
    // given out and takes "b3", and the original "b2" then clashes and becomes "b22". An empty
    // text is numbered on the base "x". If one text cannot be repaired, the whole list goes back
    // to what it was.
    const Case cases[] = {
        {{"a", "a", "1x"}, 0, {"a", "a2", "x1x"}},
        {{"b", "b", "b", "b2"}, 0, {"b", "b2", "b3", "b22"}},
        {{"", "x y"}, 0, {"x2", "x_y"}},
        {{"ok", tooLong}, kOutOfRange, {"ok", tooLong}},
    };
    for (const Case& c : cases) {
        KVR_stringArray raw;
        for (const std::string& s : c.in) raw.Add(s.c_str());
        KVR_idArray ids;
        ids.AssignStrings(raw);
        EXPECT_EQ(ids.FixIds(), c.status);
        EXPECT_EQ(TextsOf(ids), c.out);
    }
}

TEST(IdArrayFixIds, ManyDuplicatesAreNumberedInOrder) {
    KVR_stringArray raw;
    for (int i = 0; i < 1000; ++i) raw.Add("a");
    KVR_idArray ids;
    ids.AssignStrings(raw);
    EXPECT_EQ(ids.FixIds(), 0);
    EXPECT_STREQ(ids[0], "a");
    EXPECT_STREQ(ids[1], "a2");
    // The first "a" keeps its name, so the item at position i carries the number i + 1.
    EXPECT_STREQ(ids[999], "a1000");
    ids.CheckConsistency(0);
    EXPECT_TRUE(ids.IsConsistent());
}

TEST(NodeIdentifiers, AtSignMarksAuxiliaryNodes) {
    struct Case {
        const char* text;
        int valid;
    };
    // After a leading at sign anything goes, even nothing. Without one the usual identifier rule
    // holds.
    const Case cases[] = {{"@x-y!", 1}, {"@", 1},   {"x-y", 0}, {"", 0},
                          {nullptr, 0}, {"a_1", 1}, {"_a", 0}};
    for (const Case& c : cases) EXPECT_EQ(IsValidIdentifier(c.text), c.valid) << c.text;

    struct Repair {
        const char* in;
        const char* out;
    };
    // A bad first character is replaced here, not prefixed: "9a" becomes "xa", where MakeValidId
    // gives "x9a". The text therefore keeps its length.
    const Repair repairs[] = {{"@aux", "xaux"}, {"9a", "xa"}, {"a-b!", "a_b_"}, {"ok", "ok"}};
    for (const Repair& r : repairs) {
        char buffer[16];
        std::strcpy(buffer, r.in);
        EXPECT_EQ(MakeValidIdentifier(buffer), 0);
        EXPECT_STREQ(buffer, r.out);
    }
    char empty[1] = "";
    EXPECT_EQ(MakeValidIdentifier(empty), kOutOfRange);
    EXPECT_EQ(MakeValidIdentifier(nullptr), kOutOfRange);
}

}  // namespace

namespace {

// Long identifier lists answer through an index of their texts; every edit must keep its
// answers those of a plain search.
TEST(IdArrayLongLists, AnswersFollowEveryEdit) {
    KVR_idArray ids;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(ids.Add(("s" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(ids.Add("s42"), kOutOfRange);
    EXPECT_EQ(ids.FindPosition("s42"), 42);
    EXPECT_EQ(ids.FindPosition("s100"), kOutOfRange);

    ASSERT_EQ(ids.Delete(0), 0);  // positions move down
    EXPECT_EQ(ids.FindPosition("s42"), 41);
    EXPECT_EQ(ids.FindPosition("s0"), kOutOfRange);
    // The deleted text can be used again and goes to the end, so its old position must be
    // forgotten.
    EXPECT_EQ(ids.Add("s0"), 0);

    ASSERT_EQ(ids.Insert(0, "first"), 0);  // positions move up
    EXPECT_EQ(ids.FindPosition("s42"), 42);
    EXPECT_EQ(ids.FindPosition("first"), 0);

    // After the delete and the insert, slot 5 holds "s5" again, which is the text this call frees.
    ASSERT_EQ(ids.SetString(5, "renamed"), 0);  // the old text is free again
    EXPECT_EQ(ids.FindPosition("renamed"), 5);
    EXPECT_EQ(ids.IsValidId("s5"), 1);
    EXPECT_EQ(ids.SetString(6, "renamed"), kOutOfRange);
    EXPECT_EQ(ids.IsValidIdAt("renamed", 5), 1);  // its own slot does not count

    ids.SetNumberOfItems(20);  // items beyond the count are no longer in the list
    // "s42" sat at position 42, beyond the new count of 20, so adding it again is no repeat and
    // puts it at position 20.
    EXPECT_EQ(ids.FindPosition("s42"), kOutOfRange);
    EXPECT_EQ(ids.Add("s42"), 0);

    KVR_idArray copy(ids);
    EXPECT_EQ(copy.FindPosition("s42"), 20);
    ids.CheckConsistency(0);
    EXPECT_TRUE(ids.IsConsistent());
    ASSERT_EQ(ids.AssignStrings(KVR_stringArray(ids)), 0);
    // The qualified call bypasses the identifier rules that ids.SetString would apply.
    ids.KVR_stringArray::SetString(3, "s42");  // a repeat put in behind the list's back
    ids.CheckConsistency(0);
    EXPECT_FALSE(ids.IsConsistent());
    // Positions 3 and 20 both hold the text now, and the lower one is the answer, as in a search
    // from the front.
    EXPECT_EQ(ids.FindPosition("s42"), 3);
}

}  // namespace
