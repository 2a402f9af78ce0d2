// Nodes: the type table and its factories, type changes with their order of calls,
// submodel membership, the default look and node copies.
#include <string>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/network/type_factory.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/records/screen_info.h"
#include "tests/support/test_types.h"

using namespace vorne_test;

namespace {

constexpr int kCpt = 18;
constexpr int kList = 17;
constexpr int kEquation = 4;
constexpr int kNoisyAdder = 274;  // its class is taken out where a test needs a type without one

TEST(TypeTable, KeywordsAreComparedExactly) {
    struct Case {
        const char* keyword;
        int code;
    };
    const Case cases[] = {
        {"CPT", 18},
        {"TRUTHTABLE", 20},
        {"LIST", 17},
        {"TABLE", 8},
        {"NOISY_MAX", 146},
        {"NOISY_ADDER", 274},
        {"MAU", 520},
        {"CAST", 50},
        {"DEMORGAN", 82},
        {"DCHILDHPARENT", 2064},
        {"DISTRIBUTION", 4098},
        {"HEQUATION", 4100},
        {"cpt", kOutOfRange},
        {"EQUATION", kOutOfRange},
        {"EQUATION_SCC", kOutOfRange},
        {"", kOutOfRange},
        {nullptr, kOutOfRange},
    };
    // Lower case is refused, and so are null and the empty string. A null keyword must not be
    // streamed into the message, hence the replacement text.
    for (const Case& k : cases)
        EXPECT_EQ(k.code, KVR_node::TypeFromName(k.keyword)) << (k.keyword ? k.keyword : "null");
    // The two directions do not mirror each other: code 1028 has a name, yet TypeFromName refuses
    // that same name in the table above. A name from TypeName is therefore not sure to lead back
    // to its code.
    EXPECT_STREQ("EQUATION_SCC", KVR_typeFactory::TypeName(1028));
    EXPECT_EQ(nullptr, KVR_typeFactory::TypeName(99));
}

TEST(TypeTable, EveryCodeKnowsItsValueType) {
    struct Case {
        int code, valueType;
    };
    // Many codes share a value type; 18, 20, 146 and 2064 all give 3, for example. The value type
    // therefore cannot tell which definition a node has.
    const Case cases[] = {{18, 3}, {20, 3}, {17, 6}, {8, 4},    {146, 3},  {274, 3},  {520, 7},
                          {50, 3}, {82, 3}, {4, 8},  {1028, 8}, {2064, 3}, {4098, 9}, {4100, 9}};
    for (const Case& k : cases) {
        const KVR_definitionType* row = KVR_typeFactory::FindDefinitionType(k.code);
        // Has to stop the test on null, since the next check reads through the pointer.
        ASSERT_NE(nullptr, row) << k.code;
        EXPECT_EQ(k.valueType, row->valueType) << k.code;
    }
    EXPECT_EQ(nullptr, KVR_typeFactory::FindDefinitionType(1));
    // Code 1 has no row in the type table, and registering it does not add one but is refused.
    EXPECT_EQ(kOutOfRange, KVR_typeFactory::RegisterDefinition(1, nullptr, nullptr));
}

class NodeTest : public ::testing::Test {
  protected:
    KVR_node* Node(int h) { return net.GetNode(h); }
    ScopedTestTypes types;
    // Built after types and destroyed before it, so the class is taken out once the test types are
    // in place. net comes last and is destroyed first, while both are still there.
    ScopedUnbuiltType adderTakenOut{kNoisyAdder};
    RecordingNetwork net;
};

TEST_F(NodeTest, FactoriesAnswerClearlyForCodesWithoutAClass) {
    int h = net.AddNode(kCpt, "n");
    KVR_node* node = Node(h);
    // A failed CreateValue leaves the node with no value at all, so callers must not count on the
    // earlier value after an error.
    EXPECT_EQ(kOutOfRange, node->CreateValue(1));
    EXPECT_EQ(nullptr, node->GetValue());
    EXPECT_EQ(0, node->CreateValue(2064));
    ASSERT_NE(nullptr, node->GetValue());
    EXPECT_EQ(3, node->GetValue()->GetType());
    EXPECT_EQ(0, node->CreateValue(4100));
    ASSERT_NE(nullptr, node->GetValue());
    EXPECT_EQ(9, node->GetValue()->GetType());
    // The two failures differ. A code that is in the type table but has no class gives
    // kWrongNodeType, while 99 is not in the table and gives kOutOfRange.
    EXPECT_EQ(kWrongNodeType, node->CreateDefinition(kNoisyAdder));
    EXPECT_EQ(nullptr, node->GetDefinition());
    EXPECT_EQ(kOutOfRange, node->CreateDefinition(99));
    // Code 0 is accepted and leaves a node of type 0, which is then found not ready.
    EXPECT_EQ(0, node->CreateDefinition(0));
    EXPECT_EQ(0, node->GetType());
    // The comma runs CheckReadiness first and then tests IsReady, so the answer read is the one
    // just worked out.
    EXPECT_FALSE((node->CheckReadiness(0), node->IsReady()));
    // Definition and value are made separately, and the readiness check comes after both are back.
    ASSERT_EQ(0, node->CreateDefinition(kCpt));
    ASSERT_EQ(0, node->CreateValue(kCpt));
    EXPECT_NE(nullptr, node->GetExtraDefinition());
    EXPECT_TRUE((node->CheckReadiness(1), node->IsReady()));
}

TEST_F(NodeTest, ChangingToTheSameTypeKeepsTheDefinition) {
    int h = net.AddNode(kCpt, "n");
    KVR_nodeDefinition* before = Node(h)->GetDefinition();
    Journal().clear();
    EXPECT_EQ(0, Node(h)->ChangeType(kCpt));
    // Compares addresses: the very same object has to remain, so pointers to it stay valid. The
    // empty journal shows that nothing was converted and nobody was told.
    EXPECT_EQ(before, Node(h)->GetDefinition());
    EXPECT_TRUE(Journal().empty());
}

TEST_F(NodeTest, ATypeChangeConvertsThenDropsInvalidParentsThenTellsTheNetwork) {
    int parent = net.AddNode(kCpt, "parent");
    int h = net.AddNode(kCpt, "n");
    int child = net.AddNode(kCpt, "child");
    net.AddArc(parent, h);
    net.AddArc(h, child);
    Journal().clear();

    // The handles are parent 0, n 1 and child 2. The new definition first converts from the old
    // one of type 18 and the value copies from the old value of type 3. Then the node checks its
    // own parents, the child checks its parents, and the network hears of it last, with the old
    // type as the second number.
    EXPECT_EQ(0, Node(h)->ChangeType(kList));
    EXPECT_EQ(kList, Node(h)->GetType());
    EXPECT_EQ(6, Node(h)->GetValue()->GetType());
    EXPECT_EQ((std::vector<std::string>{"ConvertFrom(1,18)", "ValueCopyFrom(1,3)",
                                        "RemoveInvalidParents(1)", "RemoveInvalidParents(2)",
                                        "OnDefinitionTypeChanged(1,18)"}),
              Journal());
    // A list node may still have and be a discrete parent, so the two checks for invalid parents
    // leave both arcs in place.
    EXPECT_EQ(1, net.NumberOfParents(h));
    EXPECT_EQ(1, net.NumberOfChildren(h));
}

TEST_F(NodeTest, ChildrenDropAParentThatTurnedContinuous) {
    int a = net.AddNode(kCpt, "a");
    int b = net.AddNode(kCpt, "b");
    int c = net.AddNode(kCpt, "c");
    net.AddArc(a, b);
    net.AddArc(a, c);
    Journal().clear();
    // The arcs go one by one while the children are visited: b loses its arc before c is asked.
    // The list of children shrinks during the walk, and c must still be reached.
    EXPECT_EQ(0, Node(a)->ChangeType(kEquation));
    EXPECT_EQ(0, net.NumberOfChildren(a));
    EXPECT_EQ(0, net.NumberOfParents(b));
    EXPECT_EQ(0, net.NumberOfParents(c));
    // For each child the order is the check, the removal of the parent from its definition, and
    // then the report of the lost arc. The network hears of the new type after both arcs are gone.
    EXPECT_EQ((std::vector<std::string>{"ConvertFrom(0,18)", "ValueCopyFrom(0,3)",
                                        "RemoveInvalidParents(0)", "RemoveInvalidParents(1)",
                                        "RemoveParent(1,0)", "OnArcRemoved(0,1)",
                                        "RemoveInvalidParents(2)", "RemoveParent(2,0)",
                                        "OnArcRemoved(0,2)", "OnDefinitionTypeChanged(0,18)"}),
              Journal());
}

TEST_F(NodeTest, ATypeWithoutClassLeavesANodeTheNetworkDrops) {
    int a = net.AddNode(kCpt, "a");
    int b = net.AddNode(kCpt, "b");
    int c = net.AddNode(kCpt, "c");
    net.AddArc(a, b);
    net.AddArc(b, c);
    // The change reports success although no class can be built for the type, so the status alone
    // does not mean that the node has a definition. Callers have to look at the definition or at
    // IsReady.
    EXPECT_EQ(0, Node(b)->ChangeTypeByName("NOISY_ADDER"));
    EXPECT_EQ(nullptr, Node(b)->GetDefinition());
    EXPECT_FALSE(Node(b)->IsReady());
    // An unknown keyword is not an error here either. It turns the node into type 0 with no value.
    EXPECT_EQ(0, Node(c)->ChangeTypeByName("no such keyword"));
    EXPECT_EQ(0, Node(c)->GetType());
    EXPECT_EQ(nullptr, Node(c)->GetValue());
    // This call removes the nodes that are not ready, b and c, together with their arcs. Before it
    // they still count as nodes of the network, and afterwards a is the one left.
    net.CheckReadiness(0);
    EXPECT_EQ(1, net.GetNumberOfNodes());
    EXPECT_EQ(0, net.NumberOfChildren(a));
    ExpectArcListsAgree(net);
}

TEST_F(NodeTest, SubmodelMembership) {
    int h = net.AddNode(kCpt, "n");
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    int part = handler->AddSubmodel(KVR_network::kMainSubmodel, "Part");
    int gone = handler->AddSubmodel(KVR_network::kMainSubmodel, "Gone");
    EXPECT_EQ(16384, Node(h)->GetSubmodel());
    EXPECT_EQ(0, Node(h)->SetSubmodelById("Part"));
    EXPECT_EQ(part, Node(h)->GetSubmodel());

    int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
    EXPECT_EQ(kOutOfRange, Node(h)->SetSubmodelById(nullptr));
    // A null id is refused without a message, so the count stays the same. An unknown name, tested
    // next, does log one.
    EXPECT_EQ(logged, KVR_errorLog::Instance()->GetNumberOfMessages());
    EXPECT_EQ(kIllegalIdentifier, Node(h)->SetSubmodelById("Nowhere"));
    EXPECT_STREQ("Unknown submodel", KVR_errorLog::Instance()->GetLastMessage());

    handler->Clear();  // frees every entry but the main submodel
    // The handle of a freed submodel is refused and the node keeps the value it had. That value is
    // part, whose entry was freed as well, so Clear by itself does not move nodes to another
    // submodel.
    EXPECT_EQ(kOutOfRange, Node(h)->SetSubmodel(gone));
    EXPECT_EQ(part, Node(h)->GetSubmodel());
    EXPECT_EQ(kOutOfRange, Node(h)->SetSubmodel(-1));
    EXPECT_EQ(0, Node(h)->SetSubmodel(KVR_network::kMainSubmodel));
}

TEST_F(NodeTest, ANewNodeTakesTheDefaultLookWhereItHasNone) {
    // The reference points into the node's own info, so it is good only as long as the node
    // exists.
    KVR_screenInfo& screen = Node(net.AddNode(kCpt, "n"))->GetInfo()->GetScreenInfo();
    EXPECT_EQ(76, screen.GetPosition().GetWidth());
    EXPECT_EQ(36, screen.GetPosition().GetHeight());
    EXPECT_EQ(0, screen.GetPosition().GetCenterX());
    EXPECT_EQ(1, screen.GetBorderThickness());
    EXPECT_EQ(0xF7F6E5, screen.GetColor());
    EXPECT_EQ(0xBB0000, screen.GetBorderColor());
}

TEST_F(NodeTest, ANodeCopyTakesEverythingButTheDocumentation) {
    int h = net.AddNode(kCpt, "n");
    KVR_node* node = Node(h);
    // Sets something in each part of the node, so that a part left out of the copy shows up below.
    node->Header()->SetComment("note");
    node->GetInfo()->GetUserProperties().AddProperty("p", "1");
    node->GetInfo()->GetDocumentation().AddDocument("doc", "d.txt");
    node->GetInfo()->GetScreenInfo().SetFont(9);
    node->GetExtraDefinition()->troubleType = KVR_extraDefinition::kTarget;

    KVR_node copy(*node);
    EXPECT_TRUE(copy.IsReady());
    EXPECT_EQ(h, copy.GetHandle());
    EXPECT_EQ(&net, copy.GetNetwork());
    EXPECT_STREQ("n", copy.GetId());
    EXPECT_STREQ("note", copy.Header()->GetComment());
    // The copied header has to name the copy as its owner. Keeping the source there would leave it
    // pointing at a node that may be freed first.
    EXPECT_EQ(&copy, copy.Header()->GetOwner());
    // The result is the index of the property, so 0 means found as the first one.
    EXPECT_EQ(0, copy.GetInfo()->GetUserProperties().FindProperty("p"));
    EXPECT_EQ(0, copy.GetInfo()->GetDocumentation().GetNumberOfDocuments());
    EXPECT_EQ(9, copy.GetInfo()->GetScreenInfo().GetFont());
    EXPECT_EQ(KVR_extraDefinition::kTarget, copy.GetExtraDefinition()->troubleType);
    // The copy has a definition object of its own. Sharing one would make two nodes responsible
    // for the same object.
    EXPECT_NE(node->GetDefinition(), copy.GetDefinition());
    EXPECT_EQ(kCpt, copy.GetType());

    // A node without a network has no entry to refer to. It can still be copied, and the copy
    // answers with handle -1 and null info, so GetInfo needs a check on such nodes.
    KVR_node empty(kCpt, 0, nullptr);
    EXPECT_FALSE(empty.IsReady());
    KVR_node fromEmpty(empty);
    EXPECT_EQ(-1, fromEmpty.GetHandle());
    EXPECT_EQ(nullptr, fromEmpty.GetInfo());
    EXPECT_EQ(kOutOfRange, copy.SetNetwork(nullptr));
}

}  // namespace
