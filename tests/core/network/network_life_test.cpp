// The network object: defaults, settings and their checks, readiness and consistency,
// clearing, cleaning up and deep copies.
#include <string>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/epis_params.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/network/type_factory.h"
#include "core/node/node.h"
#include "tests/support/test_types.h"

using namespace vorne_test;

namespace {

// Nodes of this type count as ready once the test types are registered: in the readiness test they
// stay while the untyped and unbuilt nodes go.
constexpr int kCpt = 18;
constexpr int kNoisyAdder = 274;  // its class is taken out where a test needs a type without one
// The copy test registers this type for a moment with a maker and a null copier, so that a node of
// it can be built but not duplicated.
constexpr int kSimultaneous = 1028;

// The log is one instance shared by the whole process, so read this straight after the call under
// test, before another call logs something newer.
std::string LastMessage() {
    return KVR_errorLog::Instance()->GetLastMessage();
}

TEST(NetworkDefaults, ANewNetwork) {
    KVR_network net;
    EXPECT_TRUE(net.IsReady());
    EXPECT_EQ(0, net.GetNumberOfNodes());
    EXPECT_EQ(50, net.GetCapacity());
    EXPECT_EQ(50, net.GetGrowBy());
    ASSERT_NE(nullptr, net.Header());
    EXPECT_STREQ("Unnamed", net.Header()->GetId());
    EXPECT_STREQ("Unnamed", net.Header()->GetName());
    EXPECT_EQ(0, net.GetDefaultAlgorithm());
    EXPECT_EQ(0, net.GetIdAlgorithm());
    EXPECT_EQ(14, net.GetContinuousAlgorithm());
    EXPECT_EQ(1000, net.GetNumSamples());
    EXPECT_EQ(10000, net.GetDiscSamples());
    EXPECT_EQ(0, net.GetDiscretize());
    EXPECT_EQ(1, net.GetDiscAvoidZero());
    EXPECT_EQ(3, net.GetRelevanceFlags());
    EXPECT_EQ(463, net.GetChangeEventMask());
    EXPECT_EQ(0, net.GetLoadFlags());
    EXPECT_EQ(3, net.GetShowAs());
    EXPECT_EQ(0, net.GetNoisyMaxRelevance());
    EXPECT_TRUE(net.GetEpisParams() == KVR_episParams());
    EXPECT_EQ(nullptr, net.FindDynamicExtension());
    EXPECT_EQ(0, net.GetNumberOfSlices());
    EXPECT_EQ(0, net.GetNumberOfCases());
    EXPECT_EQ(KVR_errorLog::Instance(), net.GetErrorLog());
    EXPECT_EQ(KVR_errorLog::Instance(), KVR_network::GetErrorLog());

    // These defaults have to satisfy the ordering SetEpisParams checks: 5 < 8 < 20 for the state
    // counts, and 0.006 >= 0.0001 >= 0.00005 for the first three eps values.
    KVR_episParams p;
    EXPECT_EQ(5, p.proplen);
    EXPECT_EQ(5, p.numstates1);
    EXPECT_EQ(8, p.numstates2);
    EXPECT_EQ(20, p.numstates3);
    EXPECT_EQ(0.006, p.eps1);
    EXPECT_EQ(0.0001, p.eps2);
    EXPECT_EQ(0.00005, p.eps3);
    EXPECT_EQ(0.00005, p.eps4);
}

TEST(NetworkDefaults, InitFallsBackToTheDefaultSizes) {
    KVR_network net;
    // Neither 0 nor a negative number is an error: both are replaced by 50 and the call still
    // returns 0.
    EXPECT_EQ(0, net.Init(0, -5));
    EXPECT_EQ(50, net.GetCapacity());
    EXPECT_EQ(50, net.GetGrowBy());
    EXPECT_EQ(0, net.Init(7, 3));
    EXPECT_EQ(7, net.GetCapacity());
    EXPECT_EQ(3, net.GetGrowBy());
    // Type 0 needs no registered definition, yet such a node still takes a table entry. The eighth
    // node does not fit into 7 entries, so the table grows once by its step of 3, to 10.
    for (int i = 0; i < 8; ++i) net.AddNode(0, nullptr);
    EXPECT_EQ(10, net.GetCapacity());
}

TEST(NetworkSettings, AlgorithmCodesOutsideTheirRangeAreIgnored) {
    struct Case {
        int code;
        int bnAfter;
        int continuousAfter;
    };
    // A refused code leaves the default standing, which is 0 for the first setter and 14 for the
    // second. The rows sit at the edges: 12 is taken by the first setter and refused by the
    // second, 13 the other way round, and 16 is taken by the second while 17 is refused by both.
    const Case cases[] = {{5, 5, 14},  {12, 12, 14}, {13, 0, 13}, {-1, 0, 14},
                          {16, 0, 16}, {17, 0, 14},  {0, 0, 14}};
    for (const Case& k : cases) {
        KVR_network net;
        net.SetDefaultAlgorithm(k.code);
        net.SetContinuousAlgorithm(k.code);
        EXPECT_EQ(k.bnAfter, net.GetDefaultAlgorithm()) << k.code;
        EXPECT_EQ(k.continuousAfter, net.GetContinuousAlgorithm()) << k.code;
    }
}

TEST(NetworkSettings, EpisParametersMustBeOrdered) {
    struct Case {
        const char* what;
        KVR_episParams p;
        int expected;
    };
    // Starts from the defaults and changes one field, so that a row which is refused can be
    // refused for that field alone.
    auto with = [](auto change) {
        KVR_episParams p;
        change(p);
        return p;
    };
    // The rows spell out the rules: proplen must be at least 1, the three state counts must rise
    // strictly, and eps1, eps2, eps3 may not rise but may be equal. For example numstates2 = 5
    // fails because numstates1 is 5 too, while eps2 = 0.006 passes beside eps1 = 0.006; eps2 =
    // 0.01 is too large.
    const Case cases[] = {
        {"defaults", KVR_episParams(), 0},
        {"proplen 0", with([](KVR_episParams& p) { p.proplen = 0; }), kOutOfRange},
        {"proplen 1", with([](KVR_episParams& p) { p.proplen = 1; }), 0},
        {"numstates 5 5 20", with([](KVR_episParams& p) { p.numstates2 = 5; }), kOutOfRange},
        {"numstates 5 20 20", with([](KVR_episParams& p) { p.numstates2 = 20; }), kOutOfRange},
        {"eps2 = eps1", with([](KVR_episParams& p) { p.eps2 = p.eps1; }), 0},
        {"eps2 > eps1", with([](KVR_episParams& p) { p.eps2 = 0.01; }), kOutOfRange},
        {"eps3 > eps2", with([](KVR_episParams& p) { p.eps3 = 0.001; }), kOutOfRange},
        {"eps4 anything", with([](KVR_episParams& p) { p.eps4 = 7.0; }), 0},
    };
    for (const Case& k : cases) {
        KVR_network net;
        // Taken before the call, because a refused set must leave the old parameters whole rather
        // than store some of the new fields.
        KVR_episParams before = net.GetEpisParams();
        EXPECT_EQ(k.expected, net.SetEpisParams(k.p)) << k.what;
        EXPECT_TRUE(net.GetEpisParams() == (k.expected == 0 ? k.p : before)) << k.what;
    }
    KVR_episParams a, b;
    EXPECT_TRUE(a == b);
    // eps4 is free of the ordering rules but still counts when two sets are compared.
    b.eps4 = 0.1;
    EXPECT_FALSE(a == b);
}

// Members are constructed in the order they are declared and destroyed in reverse, so the noisy
// adder is taken out after the test types are in place, and that scope ends before theirs does.
// Swapping the two members would change this.
class NetworkLifeTest : public ::testing::Test {
  protected:
    ScopedTestTypes types;
    ScopedUnbuiltType adderTakenOut{kNoisyAdder};
};

TEST_F(NetworkLifeTest, ReadinessDeletesNodesThatAreNotReadyWithTheirArcs) {
    KVR_network net;
    int a = net.AddNode(kCpt, "a");
    int untyped = net.AddNode(0, "untyped");
    int unbuilt = net.AddNode(kNoisyAdder, "unbuilt");  // logged, kept
    // The failed build is reported in the log and not through AddNode's result, so the check reads
    // the code of the newest message, at index count - 1.
    EXPECT_EQ(kWrongNodeType, KVR_errorLog::Instance()->GetCode(
                                  KVR_errorLog::Instance()->GetNumberOfMessages() - 1));
    int b = net.AddNode(kCpt, "b");
    net.AddArc(a, b);
    net.AddCostArc(a, untyped);
    EXPECT_EQ(4, net.GetNumberOfNodes());
    EXPECT_FALSE(net.GetNode(untyped)->IsReady());
    EXPECT_FALSE(net.GetNode(unbuilt)->IsReady());

    // This call changes the network: of the four nodes the two that are not ready are deleted, and
    // what remains counts as ready.
    net.CheckReadiness(1);
    EXPECT_TRUE(net.IsReady());
    EXPECT_EQ(2, net.GetNumberOfNodes());
    EXPECT_EQ(nullptr, net.GetNode(untyped));
    EXPECT_EQ(nullptr, net.GetNode(unbuilt));
    // The deleted node may not linger in a's list of cost children, while the normal arc between
    // the two ready nodes has to survive.
    EXPECT_EQ(0, net.NumberOfChildren(a, KVR_network::kCostArc));
    EXPECT_EQ(1, net.NumberOfParents(b));
    ExpectArcListsAgree(net);
}

TEST_F(NetworkLifeTest, ConsistencyNamesTheFirstInconsistentNodeOnly) {
    KVR_network net;
    net.AddNode(kCpt, "fine");
    net.AddNode(kCpt, "first");
    net.AddNode(kCpt, "second");
    // A new network hands out 0, 1, 2, so these handles stand for "first" and "second". The list
    // lives outside the network and has to be emptied again before the test ends.
    InconsistentHandles() = {1, 2};
    // The count before the call is also the index the next message will get, which the code check
    // below relies on. Two bad nodes must add one message, not two.
    int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
    EXPECT_EQ(kNotConsistent, net.CheckConsistency(1));
    EXPECT_FALSE(net.IsConsistent());
    EXPECT_EQ(logged + 1, KVR_errorLog::Instance()->GetNumberOfMessages());
    EXPECT_EQ("ERROR: Node [first] is not consistent. Inference may not be correct", LastMessage());
    EXPECT_EQ(kNotConsistent, KVR_errorLog::Instance()->GetCode(logged));

    // With the list empty the same network passes, which shows that the verdict is worked out
    // again on each check and an earlier failure does not stick.
    InconsistentHandles().clear();
    EXPECT_EQ(0, net.CheckConsistency(1));
    EXPECT_TRUE(net.IsConsistent());

    // A very long identifier is not cut.
    std::string longId(3000, 'x');
    net.GetNode(0)->SetId(longId.c_str());
    InconsistentHandles() = {0};
    net.CheckConsistency(1);
    EXPECT_NE(std::string::npos, LastMessage().find("[" + longId.substr(0, 1000)));
    InconsistentHandles().clear();
}

TEST_F(NetworkLifeTest, ClearKeepsRecordsAndSettings) {
    KVR_network net;
    net.GetUserProperties().AddProperty("owner", "me");
    net.SetDefaultAlgorithm(4);
    net.SetNumSamples(55);
    net.SetDiscSamples(77);
    net.GetSubmodelHandler()->AddSubmodel(KVR_network::kMainSubmodel, "Sub");
    int a = net.AddNode(kCpt, "a");
    net.SetTarget(a);
    net.SetNumberOfSlices(4);
    net.AddCase("case");

    // Clear sorts state into two groups. The default algorithm and the user properties stay;
    // nodes, targets, cases, submodels and the temporal extension go, and both sample counts
    // return to 1000 and 10000 from the 55 and 77 set above.
    EXPECT_EQ(0, net.Clear());
    EXPECT_EQ(0, net.GetNumberOfNodes());
    EXPECT_EQ(0, net.GetNumberOfTargets());
    EXPECT_EQ(nullptr, net.GetNode(a));
    EXPECT_EQ(kOutOfRange, net.FindNode("a"));
    // A result of 0 rather than kOutOfRange shows that the new node exists and has not inherited
    // the target mark set before the clearing.
    EXPECT_EQ(0, net.IsTarget(net.AddNode(kCpt, "again")));
    EXPECT_EQ(1000, net.GetNumSamples());
    EXPECT_EQ(10000, net.GetDiscSamples());
    EXPECT_EQ(4, net.GetDefaultAlgorithm());
    EXPECT_EQ(0, net.GetUserProperties().FindProperty("owner"));
    EXPECT_EQ(nullptr, net.FindDynamicExtension());
    EXPECT_EQ(0, net.GetNumberOfCases());
    // The network's identifier is that of its main submodel. Clear makes a new one under a
    // generated identifier, so it reads "Sub0" here and not "Unnamed" as in a new network.
    EXPECT_STREQ("Sub0", net.Header()->GetId());
    EXPECT_EQ(kOutOfRange, net.GetSubmodelHandler()->FindSubmodel("Sub"));
}

TEST_F(NetworkLifeTest, DeepCleanUpLeavesNoSubmodelUntilInit) {
    KVR_network net;
    net.AddNode(kCpt, "a");
    net.SetNumSamples(5);
    net.SetDefaultAlgorithm(3);
    // Deeper than Clear: the table shrinks to capacity 0 and the main submodel is gone, so
    // Header() returns null until Init runs. The default algorithm survives this as well.
    EXPECT_EQ(0, net.CleanUp(1));
    EXPECT_EQ(0, net.GetCapacity());
    EXPECT_EQ(0, net.GetNumberOfNodes());
    EXPECT_EQ(nullptr, net.Header());
    EXPECT_EQ(1000, net.GetNumSamples());
    EXPECT_EQ(3, net.GetDefaultAlgorithm());
    EXPECT_EQ(0, net.AddNode(kCpt, "b"));  // the table grows from nothing
    // Init drops the node just added and brings back a main submodel, this time as "Unnamed".
    EXPECT_EQ(0, net.Init(0, 0));
    EXPECT_STREQ("Unnamed", net.Header()->GetId());
    EXPECT_EQ(0, net.GetNumberOfNodes());
}

TEST_F(NetworkLifeTest, ExtensionAndCasesAreMadeOnFirstUse) {
    KVR_network net;
    int a = net.AddNode(kCpt, "a");
    EXPECT_EQ(0, net.GetNumberOfSlices());
    // The refused count still creates the extension, so the slice count moves from 0 (no
    // extension) to the extension's own default of 10. Asking for the count, as above, creates
    // nothing.
    EXPECT_EQ(kInconsistentNumbers, net.SetNumberOfSlices(0));
    ASSERT_NE(nullptr, net.FindDynamicExtension());
    EXPECT_EQ(10, net.GetNumberOfSlices());
    EXPECT_EQ(0, net.SetNumberOfSlices(3));
    EXPECT_EQ(3, net.GetNumberOfSlices());
    KVR_intArray orders;
    EXPECT_EQ(kOutOfRange, net.GetTemporalOrders(a, orders));  // not a plate node

    // Case names must be non-empty and unique, and they are compared with regard to case: "ONE" is
    // accepted beside "one". A refused name returns null and adds nothing, so the count ends at 2.
    ASSERT_NE(nullptr, net.AddCase("one"));
    EXPECT_EQ(nullptr, net.AddCase("one"));
    EXPECT_EQ(nullptr, net.AddCase(""));
    EXPECT_NE(nullptr, net.AddCase("ONE"));
    EXPECT_EQ(2, net.GetNumberOfCases());
    EXPECT_STREQ("ONE", net.GetCase(1)->GetName());
    EXPECT_EQ(nullptr, net.GetCase(2));
}

// ---- copies ----

class NetworkCopyTest : public NetworkLifeTest {
  protected:
    // a -> b -> c, a cost arc c => a, a node in a submodel, a target, a plate node.
    void SetUp() override {
        a = source.AddNode(kCpt, "a");
        b = source.AddNode(kCpt, "b");
        c = source.AddNode(kCpt, "c");
        source.AddArc(a, b);
        source.AddArc(b, c);
        // Together with a -> b -> c this closes a loop, which is allowed because cost arcs are not
        // tested for cycles.
        source.AddCostArc(c, a);
        sub = source.GetSubmodelHandler()->AddSubmodel(KVR_network::kMainSubmodel, "Part");
        source.GetNode(b)->SetSubmodel(sub);
        source.SetTarget(c);
        // This works because c has no normal child: a node of type 3 may not have a normal child
        // of type 0 or 1.
        source.SetDynamicType(c, 3);
        source.GetUserProperties().AddProperty("k", "v");
        source.GetDocumentation().AddDocument("manual", "m.pdf");
        // The settings below differ from a new network's defaults (7 against 0, 321 against 1000,
        // 1 against 3), so a field left out of the copy shows up as a failed check.
        source.SetDefaultAlgorithm(7);
        source.SetNumSamples(321);
        source.SetRelevanceFlags(1);
        source.SetShowAs(1);
        source.SetNumberOfSlices(6);
        source.AddCase("saved");
    }
    KVR_network source;
    int a = -1, b = -1, c = -1, sub = -1;
};

TEST_F(NetworkCopyTest, ACopyIsDeepAndKeepsTheHandles) {
    KVR_network copy;
    ASSERT_EQ(0, copy.CopyFrom(source, false));
    EXPECT_TRUE(copy.IsReady());
    EXPECT_EQ(3, copy.GetNumberOfNodes());
    // The handles are the same in both networks, but the node objects differ, and the links back
    // from node, definition and header must lead into the copy. One link left on the source would
    // dangle once the source is destroyed.
    for (int h : {a, b, c}) {
        KVR_node* node = copy.GetNode(h);
        ASSERT_NE(nullptr, node);
        EXPECT_NE(source.GetNode(h), node);
        EXPECT_EQ(&copy, node->GetNetwork());
        EXPECT_EQ(&copy, node->GetDefinition()->GetNetwork());
        EXPECT_EQ(h, node->GetDefinition()->GetHandle());
        EXPECT_STREQ(source.GetNode(h)->GetId(), node->GetId());
        EXPECT_EQ(h, copy.FindNode(node->GetId()));
        EXPECT_EQ(node, node->Header()->GetOwner());
    }
    EXPECT_EQ((std::vector<int>{b}), Items(*copy.GetChildren(a)));
    EXPECT_EQ((std::vector<int>{c}), Items(*copy.GetParents(a, KVR_network::kCostArc)));
    EXPECT_EQ(sub, copy.GetNode(b)->GetSubmodel());
    EXPECT_NE(nullptr, copy.GetSubmodelHandler()->GetSubmodel(sub));
    EXPECT_EQ(&copy, copy.GetSubmodelHandler()->GetNetwork());
    EXPECT_EQ(1, copy.IsTarget(c));
    EXPECT_EQ(1, copy.GetNumberOfTargets());
    EXPECT_EQ(3, copy.GetDynamicType(c));
    EXPECT_EQ(6, copy.GetNumberOfSlices());
    EXPECT_EQ(7, copy.GetDefaultAlgorithm());
    EXPECT_EQ(321, copy.GetNumSamples());
    EXPECT_EQ(1, copy.GetRelevanceFlags());
    EXPECT_EQ(1, copy.GetShowAs());
    EXPECT_EQ(0, copy.GetUserProperties().FindProperty("k"));
    EXPECT_EQ(0, copy.GetDocumentation().GetNumberOfDocuments());
    ASSERT_EQ(1, copy.GetNumberOfCases());
    // A copied case also refers back to its network, so it has to be attached to the copy.
    EXPECT_EQ(&copy, copy.GetCase(0)->GetNetwork());

    // The two networks share nothing from here on.
    copy.DeleteNode(b);
    // The copy has just lost b and now renames a. The source must still hold the arc a -> b and
    // still find "a", so neither arc lists nor the identifier index may be shared.
    copy.GetNode(a)->SetId("renamed");
    EXPECT_EQ(1, source.NumberOfChildren(a));
    EXPECT_STREQ("a", source.GetNode(a)->GetId());
    EXPECT_EQ(a, source.FindNode("a"));
    ExpectArcListsAgree(source);
    ExpectArcListsAgree(copy);
}

TEST_F(NetworkCopyTest, APlainCopyHasNoTemporalPart) {
    KVR_network copy;
    // The second argument leaves the temporal part out: c loses its type 3 and the 6 slices are
    // not carried over, although the source has both.
    ASSERT_EQ(0, copy.CopyFrom(source, true));
    for (int h : {a, b, c}) EXPECT_EQ(0, copy.GetDynamicType(h));
    EXPECT_EQ(nullptr, copy.FindDynamicExtension());
    EXPECT_EQ(0, copy.GetNumberOfSlices());
}

TEST_F(NetworkCopyTest, TheCopyConstructorAndSelfCopy) {
    KVR_network copy(source);
    EXPECT_EQ(3, copy.GetNumberOfNodes());
    EXPECT_EQ(c, copy.FindNode("c"));
    // Copying a network onto itself must change nothing. A copy that emptied its target before
    // reading the source would lose all three nodes here.
    EXPECT_EQ(0, source.CopyFrom(source, false));
    EXPECT_EQ(3, source.GetNumberOfNodes());
    ExpectArcListsAgree(source);
}

TEST_F(NetworkCopyTest, ANodeWithoutCopyIsDroppedWithItsArcs) {
    // A simultaneous-equation definition has a maker but no copy.
    KVR_definitionMaker oldMake = nullptr;
    KVR_definitionCopier oldCopy = nullptr;
    // The last two arguments receive the maker and copier registered so far, which are put back
    // after the copy because the factory is shared by all networks.
    KVR_typeFactory::RegisterDefinition(kSimultaneous, &MakeDefinitionOf<TestDefinition<1028>>,
                                        nullptr, &oldMake, &oldCopy);
    int scc = source.AddNode(kSimultaneous, "scc");
    ASSERT_EQ(0, source.AddArc(a, scc));
    ASSERT_EQ(0, source.AddArc(scc, c));
    ASSERT_EQ(0, source.AddCostArc(b, scc));

    KVR_network copy;
    // Leaving a node out is not a failure, so the result is still 0. The copy ends with 3 nodes
    // against the source's 4.
    EXPECT_EQ(0, copy.CopyFrom(source, false));
    KVR_typeFactory::RegisterDefinition(kSimultaneous, oldMake, oldCopy);
    EXPECT_EQ(nullptr, copy.GetNode(scc));
    EXPECT_EQ(3, copy.GetNumberOfNodes());
    EXPECT_EQ(kOutOfRange, copy.FindNode("scc"));
    // In the source a has the children b and scc, and c has the parents b and scc. Both lists must
    // close up around the missing node and keep b.
    EXPECT_EQ((std::vector<int>{b}), Items(*copy.GetChildren(a)));
    EXPECT_EQ((std::vector<int>{b}), Items(*copy.GetParents(c)));
    ExpectArcListsAgree(copy);
    ExpectArcListsAgree(source);
    EXPECT_EQ(4, source.GetNumberOfNodes());
}

}  // namespace
