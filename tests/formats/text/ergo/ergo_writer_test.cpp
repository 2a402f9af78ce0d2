/*
 * Builds small networks, writes them as Ergo text and checks the exact layout, the refusals and
 * what the reader makes of the result. Add, SetCenter and BuildLawn make the networks, and Table
 * copies a node's numbers out for comparison. Handles may differ between a network and its copy,
 * because the writer puts parents ahead of children, so nodes are matched by identifier. Outcomes
 * and arcs have to be set before a node's numbers, since they fix the size of its table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/tables/dmatrix.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

using vorne_test::Doubles;
using vorne_test::Strings;

// The parents must already be in the network, because they are found by identifier, and their
// order in the list becomes the order of the table's dimensions. Faults are checked with EXPECT,
// as a function that returns a value cannot use ASSERT; the handle is returned in any case.
int Add(KVR_network& net, int type, const char* id, std::initializer_list<const char*> outcomes,
        std::initializer_list<const char*> parents) {
    const int h = net.AddNode(type, id);
    EXPECT_GE(h, 0) << id;
    net.GetNode(h)->GetDefinition()->SetNumberOfOutcomes(Strings(outcomes));
    for (const char* p : parents) EXPECT_EQ(net.AddArc(net.FindNode(p), h), 0) << id;
    return h;
}

void SetCenter(KVR_network& net, int h, int x, int y) {
    KVR_rectangle& position = net.GetNode(h)->GetInfo()->GetScreenInfo().GetPosition();
    position.SetCenterX(x);
    position.SetCenterY(y);
}

// Answers an empty vector when the definition gives an error or no matrix, so callers compare
// sizes before they compare cells.
std::vector<double> Table(KVR_network& net, int h) {
    KVR_Dmatrix* m = nullptr;
    std::vector<double> out;
    if (net.GetNode(h)->GetDefinition()->GetDefinitionMatrix(&m) || !m) return out;
    for (int i = 0; i < m->GetNumberOfItems(); ++i) out.push_back(m->GetItems()[i]);
    return out;
}

bool FileExists(const std::string& path) {
    // Opening for reading does not create the file, so the check cannot bring about what it looks
    // for.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Children first, so that the topological order of the writer has work to do.
void BuildLawn(KVR_network& net) {
    // Wet gets its outcomes and arcs further down, once its parents exist.
    net.AddNode(kTypeCpt, "Wet");
    const int rain = Add(net, kTypeCpt, "Rain", {"no", "yes"}, {});
    net.GetNode(rain)->GetDefinition()->SetDefinitionItems(Doubles({0.3, 0.7}));
    const int sprinkler = Add(net, kTypeTruthTable, "Sprinkler", {"off", "on"}, {"Rain"});
    // One outcome for each state of Rain: "no" gives "on" and "yes" gives "off". With the outcomes
    // in the order off, on, this is the table 0 1 1 0.
    net.GetNode(sprinkler)->GetDefinition()->SetDefinitionStrings(Strings({"on", "off"}));
    const int wet = net.FindNode("Wet");
    net.GetNode(wet)->GetDefinition()->SetNumberOfOutcomes(Strings({"dry", "damp", "soaked"}));
    // Sprinkler is added before Rain and so is the first dimension of the table. The numbers can
    // follow only now: 2 x 2 x 3 = 12, in rows of three.
    net.AddArc(sprinkler, wet);
    net.AddArc(rain, wet);
    net.GetNode(wet)->GetDefinition()->SetDefinitionItems(
        Doubles({0.8, 0.15, 0.05, 0.1, 0.3, 0.6, 0.2, 0.5, 0.3, 0.05, 0.15, 0.8}));
    SetCenter(net, rain, 100, 40);
    SetCenter(net, sprinkler, 220, 40);
    // A negative coordinate, so that the round trip also covers the sign.
    SetCenter(net, wet, 160, -20);
}

TEST(ErgoWriter, WritesTheGoldenLayout) {
    KVR_network net;
    BuildLawn(net);
    const std::string path = ScratchPath("out.erg");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    // The fixture fixes the spacing and the order of the sections too, so a deliberate change of
    // the layout needs a new fixture.
    EXPECT_EQ(FirstDifference(ReadWhole(path),
                              ReadWhole(Fixture("formats/text/ergo/models/lawn_golden.erg"))),
              "");
}

TEST(ErgoWriter, EmptyNetworkWritesTheCountAndTheFourHeaders) {
    // A network without nodes is written with status 0, and its section headers are still there.
    KVR_network net;
    const std::string path = ScratchPath("empty.erg");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatErgo, nullptr), 0);
    EXPECT_EQ(ReadWhole(path),
              "0\n\n\n\n\n\n\n/*\tProbabilities\t*/\n\n\n/*\tNames\t*/\n\n\n\n/*\tLabels\t*/\n"
              "\n\n\n/*\tCenters\t*/\n");
}

// Only tables can be written; the refusal comes before any file is made.
TEST(ErgoWriter, RefusesNodesThatAreNoTables) {
    for (int type : {kTypeTable, kTypeNoisyMax, kTypeList}) {
        SCOPED_TRACE(type);
        KVR_network net;
        // The first node could be written, so the refusal has to come from the second: one unfit
        // node refuses the whole network.
        net.AddNode(kTypeCpt, "A");
        net.AddNode(type, "B");
        // A path for each type, so that a file left by one pass could not disturb the check of the
        // next.
        const std::string path = ScratchPath("refused" + std::to_string(type) + ".erg");
        LogWatch watch;
        EXPECT_EQ(net.WriteFile(path.c_str(), kFormatErgo, nullptr), kOutOfRange);
        EXPECT_EQ(watch.Lines(), std::vector<std::string>(
                                     {"-2 ERROR: This Network cannot be saved in Ergo format"}));
        EXPECT_FALSE(FileExists(path));
    }
}

// Back come the same nodes by place, outcomes, parents, tables, identifiers and centres; the
// truth table comes back as the CPT it stands for.
TEST(ErgoWriter, RoundTripKeepsNodesArcsOutcomesAndNumbers) {
    KVR_network net;
    BuildLawn(net);
    const std::string path = ScratchPath("lawn.erg");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    KVR_network back;
    LogWatch watch;
    ASSERT_EQ(back.ReadFile(path.c_str(), 0, nullptr), 0);
    EXPECT_TRUE(watch.Lines().empty());
    ASSERT_EQ(back.GetNumberOfNodes(), 3);
    // Nodes are looked up by identifier, as the handles of the copy follow the order of the file
    // and not the order in which BuildLawn made the nodes.
    for (const char* id : {"Rain", "Sprinkler", "Wet"}) {
        SCOPED_TRACE(id);
        const int h = net.FindNode(id);
        const int b = back.FindNode(id);
        ASSERT_GE(b, 0);
        EXPECT_EQ(back.GetNode(b)->GetType(), kTypeCpt);
        KVR_idArray* outcomes = net.GetNode(h)->GetDefinition()->GetOutcomesNames();
        KVR_idArray* read = back.GetNode(b)->GetDefinition()->GetOutcomesNames();
        ASSERT_EQ(read->NumItems(), outcomes->NumItems());
        for (int i = 0; i < outcomes->NumItems(); ++i) EXPECT_STREQ((*read)[i], (*outcomes)[i]);
        const KVR_intArray& parents = *net.GetParents(h);
        const KVR_intArray& readParents = *back.GetParents(b);
        ASSERT_EQ(readParents.NumItems(), parents.NumItems());
        // Parent handles belong to their own network, so the identifiers behind them are compared,
        // in order.
        for (int i = 0; i < parents.NumItems(); ++i)
            EXPECT_STREQ(back.GetNode(readParents[i])->GetId(), net.GetNode(parents[i])->GetId());
        const std::vector<double> expected = Table(net, h);
        const std::vector<double> actual = Table(back, b);
        ASSERT_EQ(actual.size(), expected.size());
        // The file holds eight decimals, which sets the tolerance.
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-8);
        const KVR_rectangle& p = net.GetNode(h)->GetInfo()->GetScreenInfo().GetPosition();
        const KVR_rectangle& q = back.GetNode(b)->GetInfo()->GetScreenInfo().GetPosition();
        EXPECT_EQ(q.GetCenterX(), p.GetCenterX());
        EXPECT_EQ(q.GetCenterY(), p.GetCenterY());
        EXPECT_STREQ(back.GetNode(b)->Header()->GetName(), id);
    }
}

// A table too long for a line is broken at its tabs, and the reader takes it back whole.
TEST(ErgoWriter, LongTablesBreakAtTabs) {
    KVR_network net;
    const int a = Add(net, kTypeCpt, "A", {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}, {});
    // The value 0.125 is exact in binary and in eight decimals, so the numbers read back can be
    // compared for equality at the end.
    std::vector<double> numbers(8, 0.125);
    net.GetNode(a)->GetDefinition()->SetDefinitionItems(Doubles(numbers));
    const std::string path = ScratchPath("long.erg");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    const std::string text = ReadWhole(path);
    // Eight numbers of ten characters with seven tabs between them come to 87 characters, more
    // than a line may hold. The tab stays at the end of the line and the break comes after it.
    EXPECT_NE(text.find("0.12500000\t0.12500000\t\n0.12500000"), std::string::npos) << text;
    // Steps from one line break to the next; the length leaves out the break itself.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 72u);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), 0, nullptr), 0);
    EXPECT_EQ(Table(back, back.FindNode("A")), numbers);
}

}  // namespace

namespace {

// Default identifiers in another order than the file's: each node still gets its own back,
// although at first the other node holds it.
TEST(ErgoWriter, RoundTripKeepsDefaultIdentifiersOutOfOrder) {
    KVR_network net;
    // Without a given identifier a node is named by the order of its making, so the child is Node0
    // and the parent Node1.
    const int child = net.AddNode(kTypeCpt, nullptr);
    const int parent = net.AddNode(kTypeCpt, nullptr);
    ASSERT_STREQ(net.GetNode(child)->GetId(), "Node0");
    // This arc makes the writer put Node1 first. On reading, the first node of the file starts out
    // as Node0 and has to become Node1 while the second still holds that identifier.
    ASSERT_EQ(net.AddArc(parent, child), 0);
    const std::string path = ScratchPath("defaults.erg");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    KVR_network back;
    LogWatch watch;
    ASSERT_EQ(back.ReadFile(path.c_str(), 0, nullptr), 0);
    // A clash between the two identifiers would show up here as a logged message.
    EXPECT_TRUE(watch.Lines().empty());
    const KVR_intArray* parents = back.GetParents(back.FindNode("Node0"));
    ASSERT_NE(parents, nullptr);
    ASSERT_EQ(parents->NumItems(), 1);
    EXPECT_STREQ(back.GetNode((*parents)[0])->GetId(), "Node1");
}

}  // namespace
