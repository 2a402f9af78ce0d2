/*
 * Takes a submodel handler through its life: attaching it to a network, then adding, finding,
 * moving, copying and clearing submodels, with the tree checked through handles and parent links.
 * A handler needs Init or SetNetwork before it accepts additions or walks. One fixture supplies an
 * attached handler over a network without nodes, and a second builds a small tree on top of it for
 * the tests of walks, moves and copies. The handler in these fixtures is a separate object from
 * the network's own, which is used where nodes and submodels must compete for identifiers. The
 * largest tests fill the table to its limit and build a very deep chain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"

namespace {

// Handles count up from this one in table order: the first submodel added gets kMain + 1, and
// kMain + 30 or kMain + 40 lies outside a small table.
constexpr int kMain = KVR_submodelHandler::kMainSubmodel;

// With no items the two pointers are equal and the result is an empty vector.
std::vector<int> ItemsOf(const KVR_intArray& a) {
    return std::vector<int>(a.Items(), a.Items() + a.NumItems());
}

// A handler attached to a network without nodes.
struct SubmodelTree : ::testing::Test {
    void SetUp() override { ASSERT_EQ(handler.Init(&network), 0); }
    // Declared before the handler so that it is destroyed after it; the handler is given its
    // address in SetUp.
    KVR_network network;
    KVR_submodelHandler handler;
};

TEST(SubmodelHandlerLife, NewHandlerHasOnlyTheMainSubmodelAndWaitsForANetwork) {
    KVR_submodelHandler handler;
    EXPECT_FALSE(handler.IsReady());
    EXPECT_EQ(handler.GetNumberOfEntries(), 1);
    ASSERT_NE(handler.GetSubmodel(kMain), nullptr);
    EXPECT_STREQ(handler.GetSubmodel(kMain)->GetId(), "Sub0");
    EXPECT_EQ(handler.GetParent(kMain), KVR_submodelHandler::kNoParent);
    EXPECT_EQ(handler.AddSubmodel(kMain, nullptr), kNotReady);
    // Without a network this call answers kOutOfRange, while the step to the next submodel answers
    // kNotReady.
    EXPECT_EQ(handler.GetFirstSubmodel(), kOutOfRange);
    EXPECT_EQ(handler.GetNextSubmodel(kMain), kNotReady);
    EXPECT_EQ(handler.IdExists("Sub0"), kNotReady);
    KVR_intArray nodes;
    EXPECT_EQ(handler.GetNodesInSubmodel(kMain, nodes), kNotReady);

    KVR_network network;
    // Init is not needed here: giving the network is enough, since the handler already has its
    // table with the main submodel.
    handler.SetNetwork(&network);
    EXPECT_TRUE(handler.IsReady());
    // CleanUp drops the entry table with the main submodel in it, so the count falls to 0. Clear,
    // in contrast, keeps the table.
    handler.CleanUp(1);
    EXPECT_FALSE(handler.IsReady());
    EXPECT_EQ(handler.GetNumberOfEntries(), 0);
    EXPECT_EQ(handler.GetSubmodel(kMain), nullptr);
    EXPECT_EQ(handler.Clear(), kNotReady);  // no entry table left to hold a main submodel
}

TEST_F(SubmodelTree, DefaultLooksOfMainSubmodelNewSubmodelsAndNewNodes) {
    const KVR_submodel* main = handler.GetSubmodel(kMain);
    const KVR_screenInfo& look = main->GetScreenInfo();
    EXPECT_EQ(look.GetPosition(), KVR_rectangle(0, 0, 76, 36));
    EXPECT_EQ(look.GetColor(), 0xF7F6E5);
    EXPECT_EQ(look.GetSelColor(), 0xBBBBBB);
    EXPECT_EQ(look.GetFont(), 1);
    EXPECT_EQ(look.GetFontColor(), 0);
    EXPECT_EQ(look.GetBorderThickness(), 3);
    EXPECT_EQ(look.GetBorderColor(), 0xBB0000);
    EXPECT_EQ(look.GetArcFlags(), 3);
    EXPECT_EQ(main->GetBackgroundColor(), 0xFFFFFF);

    const KVR_screenInfo& node = handler.GetDefaultNodeScreenInfo();
    EXPECT_EQ(node.GetBorderThickness(), 1);
    EXPECT_EQ(node.GetPosition(), KVR_rectangle(0, 0, 76, 36));
    EXPECT_EQ(node.GetColor(), 0xF7F6E5);

    // A new node keeps what it has and takes the rest from the default look.
    KVR_screenInfo ownLook;
    // The zero in third place counts as not set, so merging fills in 76 from the default and keeps
    // 10, 20 and 50.
    ownLook.GetPosition().Set(10, 20, 0, 50);
    ownLook.SetFont(7);
    ownLook.MergeUnset(node);
    EXPECT_EQ(ownLook.GetPosition(), KVR_rectangle(10, 20, 76, 50));
    EXPECT_EQ(ownLook.GetFont(), 7);
    EXPECT_EQ(ownLook.GetBorderThickness(), 1);

    int sub = handler.AddSubmodel(kMain, nullptr);
    const KVR_screenInfo& subLook = handler.GetSubmodel(sub)->GetScreenInfo();
    EXPECT_EQ(subLook.GetBorderThickness(), 3);
    EXPECT_EQ(subLook.GetPosition(), KVR_rectangle(0, 0, 76, 36));
    // A new submodel takes the default look but no background colour of its own, whereas the main
    // one starts with 0xFFFFFF.
    EXPECT_EQ(handler.GetSubmodel(sub)->GetBackgroundColor(), KVR_screenInfo::kUnset);

    // Fetched again because the AddSubmodel above may have grown the table; the pointer taken at
    // the start is not relied on.
    main = handler.GetSubmodel(kMain);
    // The flags start as 4 | 8 = 12 and end as 11: SetDefaultScreen takes out 4, puts in 1 and 2
    // and leaves 8 alone.
    handler.GetSubmodel(kMain)->GetScreenInfo().SetArcFlags(4 | 8);
    handler.SetDefaultScreen();
    EXPECT_EQ(main->GetScreenInfo().GetArcFlags(), 1 | 2 | 8);  // bit 2 cleared, others kept
}

TEST_F(SubmodelTree, AddingNamesNumbersAndGrowsTheTable) {
    EXPECT_EQ(handler.AddSubmodel(kMain, nullptr), kMain + 1);
    EXPECT_EQ(handler.AddSubmodel(kMain, nullptr), kMain + 2);
    EXPECT_STREQ(handler.GetSubmodel(kMain + 1)->GetId(), "Sub1");
    EXPECT_STREQ(handler.GetSubmodel(kMain + 2)->GetHeader().GetName(), "Sub2");
    // The table starts with one entry, for the main submodel, and grows by ten when it is full: 1,
    // 11, 21.
    EXPECT_EQ(handler.GetNumberOfEntries(), 11);

    // The given identifier sits at index 3. The next default name, for index 4, would be "Sub4" as
    // well, so the numbering moves on to "Sub5".
    EXPECT_EQ(handler.AddSubmodel(kMain, "Sub4"), kMain + 3);
    EXPECT_STREQ(handler.GetSubmodel(handler.AddSubmodel(kMain, nullptr))->GetId(), "Sub5");
    EXPECT_EQ(handler.AddSubmodel(kMain, "Sub1"), kOutOfRange);  // taken
    EXPECT_EQ(handler.AddSubmodel(kMain + 30, "Free"), kOutOfRange);
    EXPECT_EQ(handler.AddSubmodel(-2, "Free"), kOutOfRange);

    int before = KVR_errorLog::Instance()->GetNumberOfMessages();
    // An illegal identifier does not stop the addition. The submodel is made with the text as its
    // name and a null identifier, and one message goes to the log.
    int illegal = handler.AddSubmodel(kMain + 1, "9 lives");
    ASSERT_GE(illegal, kMain);
    EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), before + 1);
    EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(), "Illegal identifier");
    EXPECT_EQ(handler.GetSubmodel(illegal)->GetId(), nullptr);
    EXPECT_STREQ(handler.GetSubmodel(illegal)->GetHeader().GetName(), "9 lives");
    EXPECT_EQ(handler.GetParent(illegal), kMain + 1);

    // Indices 0 to 5 are in use by now, since the refused additions took none. These six take 6 to
    // 11, and index 11 does not fit a table of 11 entries.
    for (int i = 0; i < 6; ++i) handler.AddSubmodel(kMain, nullptr);  // the sixth grows it
    EXPECT_EQ(handler.GetNumberOfEntries(), 21);
    // The result is a table index and not a handle, hence 12 without kMain.
    EXPECT_EQ(handler.FindFreeEntry(), 12);
    EXPECT_EQ(handler.FindSubmodel("Sub4"), kMain + 3);
    // The search minds upper and lower case, and a null identifier is answered as not found.
    EXPECT_EQ(handler.FindSubmodel("sub4"), kOutOfRange);
    EXPECT_EQ(handler.FindSubmodel(nullptr), kOutOfRange);
    EXPECT_EQ(handler.IdExists("Sub5"), 1);
    EXPECT_EQ(handler.IdExists("Nope"), 0);
    char id[KVR_submodelHandler::kDefaultIdBufferSize];
    handler.MakeDefaultId(id, 4);
    EXPECT_STREQ(id, "Sub12");  // Sub4 .. Sub11 are taken
}

// main -> P, Q; P -> S; Q -> R, with R made before S so that index order differs from the
// breadth-first order.
struct SmallTree : SubmodelTree {
    // The base set-up has to run first, since AddSubmodel refuses to work without a network. The
    // handles come out as P = kMain + 1, Q = kMain + 2, R = kMain + 3 and S = kMain + 4, so s + 1
    // is a free entry within the table.
    void SetUp() override {
        SubmodelTree::SetUp();
        p = handler.AddSubmodel(kMain, "P");
        q = handler.AddSubmodel(kMain, "Q");
        r = handler.AddSubmodel(q, "R");
        s = handler.AddSubmodel(p, "S");
    }
    int p = 0, q = 0, r = 0, s = 0;
};

TEST_F(SmallTree, WalksInBreadthFirstAndIndexOrder) {
    KVR_intArray all;
    all.Add(999);  // emptied first
    EXPECT_EQ(handler.GetAllSubmodels(all), 0);
    // The walk goes level by level, and within a level by parent: S comes before R because its
    // parent P comes before Q, although R has the lower index.
    EXPECT_EQ(ItemsOf(all), (std::vector<int>{kMain, p, q, s, r}));

    KVR_intArray children;
    EXPECT_EQ(handler.GetChildSubmodels(kMain, children), 2);
    // R has no children, and the array still holds P and Q from the call before. This function
    // does not empty its output here, unlike GetAllSubmodels.
    EXPECT_EQ(handler.GetChildSubmodels(r, children), 0);
    EXPECT_EQ(ItemsOf(children), (std::vector<int>{p, q}));
    EXPECT_EQ(handler.GetChildSubmodels(kMain + 40, children), kOutOfRange);

    EXPECT_EQ(handler.GetFirstSubmodel(), kMain);
    EXPECT_EQ(handler.GetNextSubmodel(kMain), p);
    // S has the highest index in use, so the walk in index order ends with it.
    EXPECT_EQ(handler.GetNextSubmodel(s), kOutOfRange);
    EXPECT_EQ(handler.GetNextSubmodel(s + 1), kOutOfRange);  // a free entry
    EXPECT_EQ(handler.GetParent(s + 1), kOutOfRange);
    EXPECT_EQ(handler.GetParent(s), p);
}

// The result is 1 when the first submodel lies below the second at any distance: R reaches main
// through Q. A submodel is not its own descendant, and a free entry gives -2. The function takes
// table indices, so the handles go through IndexOf first.
TEST_F(SmallTree, DescendantTestFollowsTheParentChain) {
    using I = KVR_submodelHandler;
    struct Case {
        int i, j, expected;
    };
    const Case cases[] = {
        {s, p, 1}, {p, s, 0}, {s, q, 0}, {s, s, 0}, {kMain, p, 0}, {r, kMain, 1}, {s, s + 1, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handler.IsDescendant(I::IndexOf(c.i), I::IndexOf(c.j)), c.expected)
            << c.i << " " << c.j;
}

TEST_F(SmallTree, MovesRefusedForMainSelfAndOwnSubtree) {
    struct Case {
        int moved, newParent;
    };
    // In order: the main submodel cannot move, a submodel cannot go under itself or under its own
    // child, and neither the target nor the moved entry may be free.
    const Case refused[] = {{kMain, p}, {p, p}, {p, s}, {p, s + 1}, {s + 1, p}};
    for (const Case& c : refused) {
        EXPECT_EQ(handler.MoveSubmodel(c.moved, c.newParent), kOutOfRange);
    }
    // A refused move must leave the parent links as they were.
    EXPECT_EQ(handler.GetParent(p), kMain);
    EXPECT_EQ(handler.GetParent(s), p);

    EXPECT_EQ(handler.MoveSubmodel(q, s), 0);  // Q with its child R goes under S
    KVR_intArray all;
    handler.GetAllSubmodels(all);
    // The tree is now the single chain main, P, S, Q, R, so the walk follows it downwards. R keeps
    // Q as its parent and gets below P through Q and S.
    EXPECT_EQ(ItemsOf(all), (std::vector<int>{kMain, p, s, q, r}));
    EXPECT_EQ(
        handler.IsDescendant(KVR_submodelHandler::IndexOf(r), KVR_submodelHandler::IndexOf(p)), 1);
}

TEST_F(SmallTree, ClearKeepsTheTableAndMakesAFreshMainSubmodel) {
    // The main submodel is renamed so that finding "Sub0" after Clear shows it was made anew and
    // not merely kept.
    handler.GetSubmodel(kMain)->GetHeader().SetId("Unnamed");
    int entries = handler.GetNumberOfEntries();
    EXPECT_EQ(handler.Clear(), 0);
    EXPECT_TRUE(handler.IsReady());
    EXPECT_EQ(handler.GetNumberOfEntries(), entries);
    EXPECT_STREQ(handler.GetSubmodel(kMain)->GetId(), "Sub0");
    EXPECT_EQ(handler.GetSubmodel(p), nullptr);
    EXPECT_EQ(handler.GetNextSubmodel(kMain), kOutOfRange);
    // The freed entries are used again from the start, so the next submodel gets the handle P had
    // before.
    EXPECT_EQ(handler.AddSubmodel(kMain, nullptr), kMain + 1);
}

TEST_F(SmallTree, CopyTakesTreeAndNodeLookButNotTextBoxes) {
    KVR_submodel* source = handler.GetSubmodel(s);
    source->GetHeader().SetComment("inner");
    source->GetWindowPosition().Set(1, 2, 300, 200);
    source->SetBackgroundColor(0x123456);
    source->GetTextBoxes().AddTextBox(KVR_rectangle(1, 1, 1, 1), "note");
    handler.GetDefaultNodeScreenInfo().SetFont(9);

    KVR_submodelHandler copy;
    // The copy gets a submodel look of its own before copying. CopyFrom replaces the default look
    // for nodes, font 9, but leaves this one at font 4.
    copy.GetDefaultSubmodelScreenInfo().SetFont(4);
    EXPECT_EQ(copy.CopyFrom(handler), 0);
    EXPECT_FALSE(copy.IsReady());  // until the owning network gives itself
    KVR_network other;
    copy.SetNetwork(&other);
    EXPECT_TRUE(copy.IsReady());
    EXPECT_EQ(copy.GetNumberOfEntries(), handler.GetNumberOfEntries());
    EXPECT_EQ(copy.GetDefaultNodeScreenInfo().GetFont(), 9);
    EXPECT_EQ(copy.GetDefaultSubmodelScreenInfo().GetFont(), 4);

    KVR_intArray mine, theirs;
    handler.GetAllSubmodels(mine);
    copy.GetAllSubmodels(theirs);
    EXPECT_EQ(ItemsOf(mine), ItemsOf(theirs));
    const KVR_submodel* copied = copy.GetSubmodel(s);
    // The copy holds its own submodel object under the same handle, so later changes to one tree
    // do not reach the other.
    ASSERT_NE(copied, source);
    EXPECT_STREQ(copied->GetId(), "S");
    EXPECT_STREQ(copied->GetHeader().GetComment(), "inner");
    EXPECT_EQ(copied->GetWindowPosition(), KVR_rectangle(1, 2, 300, 200));
    EXPECT_EQ(copied->GetBackgroundColor(), 0x123456);
    EXPECT_EQ(copied->GetScreenInfo().GetBorderThickness(), 3);
    EXPECT_EQ(copied->GetTextBoxes().GetNumberOfBoxes(), 0);

    KVR_submodelHandler unready;
    // A source without a network is refused, and the target stays attached as it was.
    EXPECT_EQ(copy.CopyFrom(unready), kNotReady);
    EXPECT_TRUE(copy.IsReady());
}

TEST_F(SmallTree, NodesOfASubmodelFromANetworkWithoutNodes) {
    // Which nodes a submodel holds is covered with real nodes by the network's own tests.
    KVR_intArray nodes;
    EXPECT_EQ(handler.GetNodesInSubmodel(kMain, nodes), 0);
    // The entry s + 1 is free, so it is refused and nothing is added to the array.
    EXPECT_EQ(handler.GetNodesInSubmodel(s + 1, nodes), kOutOfRange);
    EXPECT_EQ(nodes.NumItems(), 0);
}

}  // namespace

namespace {

// The main submodel holds index 0, so kHandleBit - 1 additions bring the index up to kHandleBit -
// 1, where the handle is 0x7fff. The next addition must fail and leave its identifier out of the
// lookup.
TEST(SubmodelHandles, TheTableStopsBeforeHandlesWouldRepeat) {
    KVR_network network;
    KVR_submodelHandler handler;
    ASSERT_EQ(handler.Init(&network), 0);
    int last = 0;
    for (int i = 1; i < KVR_submodelHandler::kHandleBit; ++i)
        last = handler.AddSubmodel(kMain, ("S" + std::to_string(i)).c_str());
    EXPECT_EQ(last, 0x7fff);
    EXPECT_EQ(handler.AddSubmodel(kMain, "OneTooMany"), kOutOfRange);
    EXPECT_EQ(handler.FindSubmodel("OneTooMany"), kOutOfRange);
}

}  // namespace

namespace {

TEST_F(SmallTree, LookupsFollowIdentifierChangesAndCopies) {
    // Changed through the submodel's own header: the handler hears of it.
    ASSERT_EQ(handler.GetSubmodel(r)->GetHeader().SetId("Renamed"), 0);
    EXPECT_EQ(handler.FindSubmodel("R"), kOutOfRange);
    EXPECT_EQ(handler.FindSubmodel("Renamed"), r);
    // Cleaned up behind its back: the stale entry is noticed.
    handler.GetSubmodel(s)->GetHeader().CleanUp(0);
    // The submodel keeps its entry and loses just its identifier, so "S" can be given again, but
    // the new submodel lands in the next free entry, s + 1.
    EXPECT_EQ(handler.FindSubmodel("S"), kOutOfRange);
    EXPECT_EQ(handler.AddSubmodel(kMain, "S"), s + 1);

    KVR_submodelHandler copy;
    ASSERT_EQ(copy.CopyFrom(handler), 0);
    copy.SetNetwork(&network);
    EXPECT_EQ(copy.FindSubmodel("Renamed"), r);
    // The copy has to listen to its own headers: this change must show up in its lookup and leave
    // that of the original as it is.
    ASSERT_EQ(copy.GetSubmodel(p)->GetHeader().SetId("Moved"), 0);
    EXPECT_EQ(copy.FindSubmodel("Moved"), p);
    EXPECT_EQ(handler.FindSubmodel("P"), p);  // the original keeps its own
    EXPECT_EQ(handler.FindSubmodel("Moved"), kOutOfRange);
}

TEST_F(SmallTree, TheNetworksOwnIdentifierIsApartFromTheOtherSubmodels) {
    handler.GetSubmodel(kMain)->GetHeader().SetId("asia");
    EXPECT_EQ(handler.IdExists("asia"), 1);  // still no second submodel of that name
    EXPECT_EQ(handler.AddSubmodel(kMain, "asia"), kOutOfRange);
    // NamesOtherSubmodel leaves the main submodel out, so "asia" gives false here although
    // IdExists gives 1.
    EXPECT_FALSE(handler.NamesOtherSubmodel("asia"));
    EXPECT_TRUE(handler.NamesOtherSubmodel("P"));
    EXPECT_FALSE(handler.NamesOtherSubmodel("nobody"));
}

TEST(SubmodelIdentifiers, ShareOneNameSpaceWithNodesFromBothSides) {
    KVR_network net;
    // The network's own handler is needed here, because the test adds nodes and submodels to the
    // same network and expects each refusal to take both into account.
    KVR_submodelHandler& handler = *net.GetSubmodelHandler();
    ASSERT_GE(net.AddNode(0, "Rain"), 0);
    const int p = handler.AddSubmodel(kMain, "P");
    ASSERT_GE(p, 0);
    EXPECT_EQ(handler.AddSubmodel(kMain, "Rain"), kOutOfRange);
    // Through the header as well: neither a node's nor another submodel's identifier.
    EXPECT_EQ(handler.GetSubmodel(p)->GetHeader().SetId("Rain"), kIllegalIdentifier);
    ASSERT_GE(handler.AddSubmodel(kMain, "Q"), 0);
    EXPECT_EQ(handler.GetSubmodel(p)->GetHeader().SetId("Q"), kIllegalIdentifier);
    // The two refused changes must leave the former identifier in place.
    EXPECT_STREQ(handler.GetSubmodel(p)->GetId(), "P");
    // The network's own identifier may be a node's, not another submodel's.
    EXPECT_EQ(net.Header()->SetId("Rain"), kNoError);
    EXPECT_EQ(net.Header()->SetId("Q"), kIllegalIdentifier);
}

TEST_F(SubmodelTree, ManySubmodelsAreAddedAndMovedByIdentifier) {
    // This has to stay below kHandleBit, since the main submodel takes one of the entries.
    constexpr int kCount = 16000;
    int previous = kMain;
    for (int i = 0; i < kCount; ++i) {
        const int h = handler.AddSubmodel(kMain, ("S" + std::to_string(i)).c_str());
        ASSERT_GE(h, 0) << i;
        // Each submodel is added under main and then hung below the one before it, which builds a
        // chain 16000 deep. Lookups by identifier and checks of the parent chain have to cope with
        // that size, so costs per call add up quickly here.
        ASSERT_EQ(handler.MoveSubmodel(h, previous), 0) << i;
        previous = h;
    }
    // S0 was the first addition, so it has the handle right after main and S15999 ends up at kMain
    // + 16000.
    EXPECT_EQ(handler.FindSubmodel("S0"), kMain + 1);
    EXPECT_EQ(handler.GetParent(handler.FindSubmodel("S15999")), handler.FindSubmodel("S15998"));
    // The deepest one cannot take in its own ancestor.
    EXPECT_EQ(handler.MoveSubmodel(handler.FindSubmodel("S0"), previous), kOutOfRange);
}

}  // namespace
