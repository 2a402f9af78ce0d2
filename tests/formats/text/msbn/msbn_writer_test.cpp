/*
 * Checks the MSBN text that KVR_network::WriteFile produces and the cases in which it refuses. One
 * test compares a small file character by character; others write a network, read the file into a
 * second network and compare the two by node id. The refusal tests expect kOutOfRange, a logged
 * message and no file on disk, so they delete any old file before the write.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/tables/dmatrix.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"
#include "tests/support/test_types.h"

namespace {

using vorne_test::ExpectCells;
using vorne_test::Strings;
using vorne_test::TableOf;
using vorne_test::TestDefinition;

// Adds a CPT node with the given outcomes and centre and returns its handle, which callers need
// for AddArc. The check inside is an EXPECT because gtest's ASSERT macros can be used only in
// functions that return void. The id must be new to the network, since the handle is used without
// a check.
int AddChanceNode(KVR_network& net, const char* id, std::vector<const char*> outcomes, int x,
                  int y) {
    const int h = net.AddNode(kTypeCpt, id);
    KVR_node* node = net.GetNode(h);
    EXPECT_EQ(node->GetDefinition()->SetNumberOfOutcomes(Strings(outcomes)), 0);
    KVR_rectangle& position = node->GetInfo()->GetScreenInfo().GetPosition();
    position.SetCenterX(x);
    position.SetCenterY(y);
    return h;
}

TEST(MsbnWriter, NodeDeclarationHasItsExactText) {
    KVR_network net;
    net.Header()->SetName("Pumps");
    AddChanceNode(net, "Pump", {"ok", "broken"}, 120, 80);
    const std::string path = ScratchPath("pump.dsc");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatByExtension, nullptr), 0);
    // The test sets neither a node name nor a table. The writer therefore has to use the id as the
    // name, and the two outcomes share the default table evenly, 0.5 each, printed with eight
    // decimals.
    const std::string expected =
        "belief network \"Pumps\"\n"
        "\n"
        "node Pump\n"
        "{\n"
        "    name : \"Pump\";\n"
        "    type : discrete[2] = \n"
        "    {\n"
        "        \"ok\",\n"
        "        \"broken\"\n"
        "    };\n"
        "    position : (120, 80);\n"
        "}\n"
        "\n"
        "probability (Pump)\n"
        "{\n"
        "    0.50000000, 0.50000000;\n"
        "}\n";
    // An empty result means that the texts are equal; otherwise the failure output shows what
    // FirstDifference returned instead of two whole files.
    EXPECT_EQ(FirstDifference(ReadWhole(path), expected), "");
}

TEST(MsbnWriter, ChanceDecisionAndUtilityNodesReadBackAlike) {
    KVR_network net;
    ASSERT_EQ(net.ReadFile(Fixture("formats/text/msbn/models/decision.dsc").c_str(), kFormatMsbn,
                           nullptr),
              0);
    // A name holding a quote is escaped, so that it reads back.
    net.Header()->SetName("Treat \"now\" or wait");
    const std::string path = ScratchPath("decision.dsc");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatMsbn, nullptr), 0);
    const std::string text = ReadWhole(path);
    // These three pieces are checked in the text itself, because a read back alone would not show
    // which form the writer chose for them.
    EXPECT_NE(text.find("information (Treat | Test);"), std::string::npos) << text;
    EXPECT_NE(text.find("utility (Value | Disease, Treat)"), std::string::npos) << text;
    EXPECT_NE(text.find("    label : decision;"), std::string::npos) << text;

    KVR_network back;
    // Created after the first read and the write, so that just the messages of reading the written
    // file count.
    LogWatch watch;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatMsbn, nullptr), 0);
    EXPECT_TRUE(watch.Lines().empty()) << watch.Lines().front();
    EXPECT_STREQ(back.Header()->GetName(), "Treat \"now\" or wait");
    ASSERT_EQ(back.GetNumberOfNodes(), net.GetNumberOfNodes());
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        KVR_node* node = net.GetNode(h);
        // Handles belong to one network and need not agree between the two, so the partner of each
        // node is looked up by id.
        const int other = back.FindNode(node->GetId());
        KVR_node* copy = back.GetNode(other);
        ASSERT_NE(copy, nullptr) << node->GetId();
        EXPECT_EQ(copy->GetType(), node->GetType()) << node->GetId();
        EXPECT_STREQ(copy->Header()->GetName(), node->Header()->GetName());
        const KVR_rectangle& a = node->GetInfo()->GetScreenInfo().GetPosition();
        const KVR_rectangle& b = copy->GetInfo()->GetScreenInfo().GetPosition();
        EXPECT_EQ(a.GetCenterX(), b.GetCenterX()) << node->GetId();
        EXPECT_EQ(a.GetCenterY(), b.GetCenterY()) << node->GetId();
        const KVR_intArray& parents = *net.GetParents(h);
        const KVR_intArray& copied = *back.GetParents(other);
        // Equal counts are asserted first because the loop below indexes both arrays with the same
        // i. The parents are then compared by id and in order, since their order decides the
        // layout of the table.
        ASSERT_EQ(parents.NumItems(), copied.NumItems()) << node->GetId();
        for (int i = 0; i < parents.NumItems(); ++i)
            EXPECT_STREQ(net.GetNode(parents[i])->GetId(), back.GetNode(copied[i])->GetId());
        // Utility nodes are left out here because they have values but no outcomes.
        if (node->GetType() != kTypeTable) {
            const KVR_idArray* ids = node->GetDefinition()->GetOutcomesNames();
            const KVR_idArray* copiedIds = copy->GetDefinition()->GetOutcomesNames();
            ASSERT_EQ(ids->NumItems(), copiedIds->NumItems());
            for (int i = 0; i < ids->NumItems(); ++i) EXPECT_STREQ((*ids)[i], (*copiedIds)[i]);
        }
        // A probability printed with eight decimals can be off by up to 0.000000005, which stays
        // within the tolerance of 1e-8.
        ExpectCells(TableOf(net, node->GetId()), TableOf(back, node->GetId()), 1e-8);
    }
}

TEST(MsbnWriter, NoisyNodesComeBackAsTablesOfTheirDerivedCpt) {
    KVR_network net;
    const int cause = AddChanceNode(net, "Cause", {"yes", "no"}, 10, 10);
    // Effect keeps the outcomes and parameters it is created with, as the test needs no more than
    // some table derived from them.
    const int effect = net.AddNode(kTypeNoisyMax, "Effect");
    ASSERT_EQ(net.AddArc(cause, effect), 0);
    const std::string path = ScratchPath("noisy.dsc");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatMsbn, nullptr), 0);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatMsbn, nullptr), 0);
    // The noisy parameters do not survive the trip: the file holds a plain probability table, so
    // the node comes back as a CPT with equal cells.
    EXPECT_EQ(back.GetNode(back.FindNode("Effect"))->GetType(), kTypeCpt);
    ExpectCells(TableOf(net, "Effect"), TableOf(back, "Effect"), 1e-8);
}

TEST(MsbnWriter, ANodeTypeWithoutMsbnFormEndsTheWrite) {
    KVR_network net;
    // A node that the format can express goes in ahead of Gate, so the refusal is caused by Gate
    // and not by a network that has nothing to write.
    AddChanceNode(net, "A", {"a", "b"}, 0, 0);
    ASSERT_GE(net.AddNode(kTypeDeMorgan, "Gate"), 0);
    const std::string path = ScratchPath("gate.dsc");
    // A file left by an earlier run would make the fopen check at the end fail, whatever this
    // write does.
    std::remove(path.c_str());
    LogWatch watch;
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatMsbn, nullptr), kOutOfRange);
    EXPECT_EQ(watch.Lines(),
              (std::vector<std::string>{"-2 ERROR: 'Gate' : Node type not supported by MSBN"}));
    // No partial file is left where there was none.
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);
}

TEST(MsbnWriter, MultiAttributeUtilityNodeRefusesTheNetworkBeforeAnyFile) {
    KVR_definitionMaker savedMake = nullptr;
    KVR_definitionCopier savedCopy = nullptr;
    // Swaps in a test definition for kTypeMau and receives the registered maker and copier in the
    // last two arguments. They are put back at the end, since the registration is shared by the
    // tests that run later in the same process.
    KVR_typeFactory::RegisterDefinition(kTypeMau, &MakeDefinitionOf<TestDefinition<kTypeMau>>,
                                        &CopyDefinitionOf<TestDefinition<kTypeMau>>, &savedMake,
                                        &savedCopy);
    {
        // The inner block destroys the network before the old pair is registered again, so no node
        // made from the test definition outlives its registration.
        KVR_network net;
        ASSERT_GE(net.AddNode(kTypeMau, "Worth"), 0);
        const std::string path = ScratchPath("mau.dsc");
        std::remove(path.c_str());
        LogWatch watch;
        EXPECT_EQ(net.WriteFile(path.c_str(), kFormatMsbn, nullptr), kOutOfRange);
        // Just the last message is compared, which leaves room for others logged before it.
        EXPECT_EQ(watch.Lines().back(),
                  "-2 ERROR: This Network cannot be saved in Microsotf format");
        EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);
    }
    KVR_typeFactory::RegisterDefinition(kTypeMau, savedMake, savedCopy);
}

}  // namespace
