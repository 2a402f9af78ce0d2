/*
 * Checks how BuildNodeRecord and its helpers turn a node of an engine network into the info array,
 * parent names, numbers and strengths that Java receives. The fixture's tests put TableDouble in
 * place of the CPT and truth-table definitions, so that outcomes and items can be written straight
 * into a node; the last two tests build their networks without those doubles. Messages on stderr
 * are compared word for word, so each capture starts just before the calls it covers and is read
 * right after them.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "bridge/node_record.h"
#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/network/type_factory.h"
#include "core/node/ci_definition.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/records/node_info.h"
#include "definitions/ci/noisy_max.h"
#include "tests/bridge/engine_double/table_double.h"
#include "tests/support/list_builders.h"
#include "tests/support/test_types.h"

namespace {

using vorne_test::Ints;
using vorne_test::Items;
using vorne_test::MakeTable;
using vorne_test::Strings;
using vorne_test::TableDouble;

constexpr int kMain = KVR_network::kMainSubmodel;

// Puts a maker for one type code into the process-wide type factory and, on leaving scope,
// registers again the maker and copier that RegisterDefinition handed back through its last two
// arguments. Copying is deleted because a second destructor would register the old pair once more,
// perhaps over a newer one.
class ScopedDefinition {
  public:
    ScopedDefinition(int code, KVR_definitionMaker make) : code_(code) {
        KVR_typeFactory::RegisterDefinition(code, make, nullptr, &make_, &copy_);
    }
    ~ScopedDefinition() { KVR_typeFactory::RegisterDefinition(code_, make_, copy_); }
    ScopedDefinition(const ScopedDefinition&) = delete;
    ScopedDefinition& operator=(const ScopedDefinition&) = delete;

  private:
    int code_;
    KVR_definitionMaker make_ = nullptr;
    KVR_definitionCopier copy_ = nullptr;
};

// The order of the members matters. They are built from the top and destroyed from the bottom, so
// the network goes first, while the doubles are still registered, and the doubles are taken back
// before types_ ends.
class NodeRecordTest : public testing::Test {
  protected:
    vorne_test::ScopedTestTypes types_;
    ScopedDefinition cpt_{18, &MakeTable<18>};
    ScopedDefinition truthTable_{20, &MakeTable<20>};
    KVR_network net_;

    // A node of a table type with the given outcomes and items.
    int AddTable(int type, const char* id, std::vector<const char*> outcomes,
                 std::vector<double> items) {
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this method returns the handle.
        int h = net_.AddNode(type, id);
        EXPECT_GE(h, 0) << id;
        // The cast holds only for types 18 and 20, the two codes for which the fixture registers
        // TableDouble.
        auto* table = static_cast<TableDouble*>(net_.GetNode(h)->GetDefinition());
        for (const char* o : outcomes) table->AddOutcome(o);
        // Items are appended as given, with no check against the number of outcomes, so a test may
        // fill a table larger than the node's own outcomes before it has parents.
        for (double x : items) table->Items().Add(x);
        return h;
    }

    KVR_node& Node(int h) { return *net_.GetNode(h); }
};

TEST_F(NodeRecordTest, InfoArrayCarriesLayoutRoleFlagsAndSubmodel) {
    int a = AddTable(18, "A", {"a0", "a1"}, {0.5, 0.5});
    Node(a).GetInfo()->GetScreenInfo().GetPosition().Set(10, 20, 30, 40);
    KVR_extraDefinition& extra = *Node(a).GetExtraDefinition();
    extra.troubleType = 1;
    extra.mandatory = 1;
    // Indexes 0 to 3 hold the screen position, 4 the Java type, 5 the trouble type, 6 MANDATORY, 7
    // RANKED, 8 the default outcome or -1, and 9 the submodel.
    EXPECT_EQ(BuildNodeInfo(Node(a), kJavaCpt),
              (std::vector<int>{10, 20, 30, 40, 0, 1, 1, 0, -1, kMain, 0}));

    // RANKED goes to index 7, after MANDATORY; the default outcome only when SETASDEFAULT.
    extra.mandatory = 0;
    extra.ranked = 1;
    extra.setAsDefault = 1;
    int sub = net_.GetSubmodelHandler()->AddSubmodel(kMain, "Part");
    ASSERT_EQ(Node(a).SetSubmodel(sub), 0);
    // The node is still a CPT, yet index 4 becomes 2: the Java type comes from the argument and
    // not from the node's definition.
    std::vector<int> info = BuildNodeInfo(Node(a), kJavaTruthTable);
    EXPECT_EQ(info, (std::vector<int>{10, 20, 30, 40, 2, 1, 0, 1, 0, sub, 0}));
    EXPECT_EQ(info.size(), static_cast<size_t>(kNodeInfoFixedLength));
}

TEST_F(NodeRecordTest, UnknownTroubleTypeIsAuxiliaryWithTwoWarnings) {
    int a = AddTable(18, "A", {"a0", "a1"}, {0.5, 0.5});
    Node(a).GetExtraDefinition()->troubleType = 7;
    testing::internal::CaptureStderr();
    std::vector<int> info = BuildNodeInfo(Node(a), kJavaCpt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "C++ warning: encountered unknown KVR_extraDefinition::troubleType 7\n"
              "C++ defaulting to type 'auxiliary'.\n");
    // Index 5 carries the replacement 2, so Java never sees the 7 stored in the node.
    EXPECT_EQ(info[5], 2);

    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckDiagnosisType(5), 2);
    EXPECT_EQ(CheckDiagnosisType(-1), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "C++ warning: encountered unknown diagnosis type 5\n"
              "C++ defaulting to type 'auxiliary'.\n"
              "C++ warning: encountered unknown diagnosis type -1\n"
              "C++ defaulting to type 'auxiliary'.\n");
    // The known values 0, 1 and 2 pass through both checks unchanged.
    for (int n : {0, 1, 2}) {
        EXPECT_EQ(CheckDiagnosisType(n), n);
        EXPECT_EQ(CheckTroubleType(n), n);
    }
}

TEST_F(NodeRecordTest, OnlyCptNoisyMaxAndTruthTableHaveJavaCodes) {
    struct Case {
        int type;
        int javaType;
    };
    const Case cases[] = {{18, 0},   {146, 1},  {20, 2}, {17, -1}, {8, -1},
                          {520, -1}, {274, -1}, {4, -1}, {0, -1}};
    // JavaNodeTypeOf works on a bare type code, so this half needs no node; UnsupportedTypeName
    // below reads a definition, so there each name needs a real node of its type.
    for (const Case& c : cases) EXPECT_EQ(JavaNodeTypeOf(c.type), c.javaType) << c.type;

    struct Name {
        int type;
        const char* name;
    };
    const Name names[] = {{17, "LIST"}, {8, "TABLE"}, {4, "EQUATION"}};
    for (const Name& n : names) {
        int h = net_.AddNode(n.type, (std::string("N") + n.name).c_str());
        ASSERT_GE(h, 0);
        EXPECT_EQ(UnsupportedTypeName(*Node(h).GetDefinition()), n.name);
        net_.DeleteNode(h);
    }
}

TEST_F(NodeRecordTest, RecordNamesParentsInParentOrderAndSharesTheTable) {
    int b = AddTable(18, "B", {"b0", "b1"}, {0.5, 0.5});
    int a = AddTable(18, "A", {"a0", "a1"}, {0.5, 0.5});
    // TableDouble's AddParent leaves the items alone, so all 2 x 2 x 2 = 8 cells can be filled
    // here, before the two arcs exist.
    int c = AddTable(18, "C", {"yes", "no"}, {0.1, 0.9, 0.2, 0.8, 0.3, 0.7, 0.4, 0.6});
    // B was created first but its arc comes second. The expected order A, B therefore follows the
    // arcs and not the creation of the nodes.
    ASSERT_EQ(net_.AddArc(a, c), 0);
    ASSERT_EQ(net_.AddArc(b, c), 0);

    NodeRecord record;
    ASSERT_TRUE(BuildNodeRecord(net_, c, record));
    ASSERT_EQ(record.parentIds->NumItems(), 2);
    EXPECT_STREQ((*record.parentIds)[0], "A");
    EXPECT_STREQ((*record.parentIds)[1], "B");
    ASSERT_EQ(record.numberCount, 8);
    EXPECT_EQ(record.numbers[0], 0.1);
    EXPECT_EQ(record.numbers[7], 0.6);
    EXPECT_FALSE(record.hasStrengths);
    EXPECT_EQ(record.info[4], kJavaCpt);

    int decision = net_.AddNode(17, "D");
    // A type without a Java code and a handle without a node are both answered with false, which
    // callers must check before they read the record.
    EXPECT_FALSE(BuildNodeRecord(net_, decision, record));
    EXPECT_FALSE(BuildNodeRecord(net_, 999, record));
}

TEST_F(NodeRecordTest, NoisyMaxNumbersAreTheParameterTable) {
    int h = net_.AddNode(146, "Effect");
    ASSERT_GE(h, 0);
    auto& ci = static_cast<KVR_ciDefinition&>(*Node(h).GetDefinition());
    ci.AddOutcome("present");
    ci.AddOutcome("absent");
    // One column of two outcomes, 1 x 2 = 2 cells, is the whole parameter table of this node
    // without parents.
    int sizes[2] = {1, 2};
    ASSERT_EQ(ci.GetParameters()->Setup(sizes, 2), 0);
    ci.GetParameters()->GetItems()[0] = 0.25;
    ci.GetParameters()->GetItems()[1] = 0.75;
    NodeRecord record;
    ASSERT_TRUE(BuildNodeRecord(net_, h, record));
    EXPECT_EQ(record.info[4], kJavaNoisyMax);
    // The flag is set for the node's type even when there is nothing to list, so an empty
    // strengths list doesn't mean that the node has none by nature.
    EXPECT_TRUE(record.hasStrengths);
    EXPECT_TRUE(record.strengths.empty());  // a node without parents
    ASSERT_EQ(record.numberCount, 2);
    EXPECT_EQ(record.numbers[0], 0.25);
    EXPECT_EQ(record.numbers[1], 0.75);
}

TEST_F(NodeRecordTest, NodeIdListStopsAtTheFirstBadHandle) {
    int a = AddTable(18, "A", {"x"}, {1.0});
    int b = AddTable(18, "B", {"x"}, {1.0});
    KVR_intArray handles;
    for (int h : {a, b}) handles.Add(h);
    auto ids = MakeNodeIDList(net_, handles);
    ASSERT_EQ(ids->NumItems(), 2);
    EXPECT_STREQ((*ids)[1], "B");

    KVR_intArray bad;
    // The bad handle stands in the middle on purpose: the list keeps its full length of three, but
    // the slot of the valid b after it stays null as well, since filling ends at 77.
    for (int h : {a, 77, b}) bad.Add(h);
    testing::internal::CaptureStderr();
    ids = MakeNodeIDList(net_, bad);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "C++ error: MakeNodeIDList() called on bad KVR_intArray, either contains invalid "
              "node handles or not initialized to the right length.\n");
    ASSERT_EQ(ids->NumItems(), 3);
    EXPECT_STREQ((*ids)[0], "A");
    EXPECT_EQ((*ids)[1], nullptr);
    EXPECT_EQ((*ids)[2], nullptr);
    // Building the list leaves the caller's handles as they were.
    EXPECT_EQ(Items(handles), (std::vector<int>{a, b}));
}

}  // namespace

namespace {

// With the engine's own CPT: Java gets every cell of the table, parents first, the node's own
// outcomes fastest.
TEST(NodeRecordOfEngineCpt, NumbersAreEveryCellOfTheTable) {
    KVR_network net;
    int a = net.AddNode(18, "A");
    int c = net.AddNode(18, "C");
    ASSERT_GE(a, 0);
    ASSERT_GE(c, 0);
    KVR_stringArray two;
    two.Add("s0");
    two.Add("s1");
    ASSERT_EQ(net.GetNode(a)->GetDefinition()->SetNumberOfOutcomes(two), 0);
    ASSERT_EQ(net.GetNode(c)->GetDefinition()->SetNumberOfOutcomes(two), 0);
    // The arc comes before the numbers because the parent is what makes C's table 2 x 2 = 4 cells:
    // 0.1 and 0.9 for A in s0, then 0.3 and 0.7 for A in s1.
    ASSERT_EQ(net.AddArc(a, c), 0);
    KVR_doubleArray numbers;
    for (double x : {0.1, 0.9, 0.3, 0.7}) numbers.Add(x);
    ASSERT_EQ(net.GetNode(c)->GetDefinition()->SetDefinitionItems(numbers), 0);

    NodeRecord record;
    ASSERT_TRUE(BuildNodeRecord(net, c, record));
    ASSERT_EQ(record.numberCount, 4);
    EXPECT_EQ(std::vector<double>(record.numbers, record.numbers + 4),
              (std::vector<double>{0.1, 0.9, 0.3, 0.7}));
    ASSERT_EQ(record.parentIds->NumItems(), 1);
    EXPECT_STREQ((*record.parentIds)[0], "A");
}

}  // namespace

namespace {

// Parents A (two outcomes, order 1, 0) and B (three, order 0, 1, 2) give 1, 0, 0, 1, 2; a
// parent list naming no node is reported, and the orders still come from the definition.
TEST(NodeRecordOfEngineNoisyMax, StrengthsFollowEachOtherInParentOrder) {
    KVR_network net;
    int a = net.AddNode(18, "A");
    int b = net.AddNode(18, "B");
    int e = net.AddNode(146, "E");
    ASSERT_EQ(net.GetNode(a)->GetDefinition()->SetNumberOfOutcomes(Strings({"a0", "a1"})), 0);
    ASSERT_EQ(net.GetNode(b)->GetDefinition()->SetNumberOfOutcomes(Strings({"b0", "b1", "b2"})), 0);
    auto& noisyMax = static_cast<KVR_noisyMAX&>(*net.GetNode(e)->GetDefinition());
    ASSERT_EQ(noisyMax.SetNumberOfOutcomes(Strings({"yes", "no"})), 0);
    ASSERT_EQ(net.AddArc(a, e), 0);
    ASSERT_EQ(net.AddArc(b, e), 0);
    // Parent 0 is A, whose arc was added first. Only its order is reversed; B keeps the 0, 1, 2 it
    // got when its arc was added.
    ASSERT_EQ(noisyMax.SetParentOutcomeStrengths(0, Ints({1, 0})), 0);

    NodeRecord record;
    ASSERT_TRUE(BuildNodeRecord(net, e, record));
    EXPECT_TRUE(record.hasStrengths);
    EXPECT_EQ(record.strengths, (std::vector<int>{1, 0, 0, 1, 2}));
    // One column for each parent outcome, 2 + 3, and one more, times the two outcomes of E: 12
    // numbers.
    EXPECT_EQ(record.numberCount, (2 + 3 + 1) * 2);

    testing::internal::CaptureStderr();
    // Two bad handles give a single message, and the third entry adds nothing to the result, since
    // the definition has two parents.
    std::vector<int> strengths = ConcatenateStrengths(net, noisyMax, Ints({a, 99, 98}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "C++ error: MakeStrengthsArray() called on bad KVR_intArray, either contains "
              "invalid node handles or not initialized to the right length.\n");
    EXPECT_EQ(strengths, (std::vector<int>{1, 0, 0, 1, 2}));
}

}  // namespace
