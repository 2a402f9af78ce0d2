/*
 * Reads the stored KI model into a network and checks what writing does with it. A .dxp path
 * written by extension produces the older "net" text, which is then read back and compared with
 * the original network, while an explicit request for the KI format is refused. The same extension
 * thus stands for different formats in reading and writing, so the reads of the written file name
 * their format code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/tables/dmatrix.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

namespace {

using vorne_test::ExpectCells;
using vorne_test::TableOf;

// Every test starts from a freshly read model plus one document entry whose title has quotes and
// whose path has backslashes, the characters that would reveal escaping. A fatal failure in SetUp
// keeps the test body from running.
class KiWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(
            net_.ReadFile(Fixture("formats/text/ki/models/pump.dxp").c_str(), kFormatKi, nullptr),
            0);
        net_.GetNode(net_.FindNode("Power"))
            ->GetInfo()
            ->GetDocumentation()
            .AddDocument("Manual \"A\"", "C:\\docs\\power.txt");
    }
    KVR_network net_;
};

TEST_F(KiWriter, ADxpNameWritesTheOlderLayoutThatTheTextReaderTakes) {
    // Adds a node type that the model lacks and that the older layout can only name, not describe.
    // It is also why four nodes are expected after reading back.
    ASSERT_GE(net_.AddNode(kTypeCast, "Gate"), 0);
    const std::string path = ScratchPath("out.dxp");
    ASSERT_EQ(net_.WriteFile(path.c_str(), kFormatByExtension, nullptr), 0);
    const std::string text = ReadWhole(path);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(text.rfind("net Pump_station", 0), 0u) << text;
    EXPECT_EQ(text.find("SHOWAS"), std::string::npos);          // neither the net's nor the nodes'
    EXPECT_EQ(text.find("STRENGTHS"), std::string::npos);       // noisy-MAX in net form
    EXPECT_EQ(text.find("DIAGNOSIS_TYPE"), std::string::npos);  // extra definitions empty
    EXPECT_NE(text.find("TYPE = CAST;"), std::string::npos);
    EXPECT_EQ(text.find("PWEIGHTS"), std::string::npos);  // a CAST has no older form
    // Documentation is written as it is, without escapes.
    EXPECT_NE(text.find("\"Manual \"A\"\" = \"C:\\docs\\power.txt\";"), std::string::npos) << text;

    // A KI read of the written file finds no diagnostic network.
    KVR_network ki;
    ASSERT_EQ(ki.ReadFile(path.c_str(), kFormatKi, nullptr), 0);
    EXPECT_EQ(ki.GetNumberOfNodes(), 0);

    KVR_network back;
    // The format code is needed: by its extension this file would go to the KI reader, which finds
    // no nodes in it.
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    ASSERT_EQ(back.GetNumberOfNodes(), 4);
    for (const char* id : {"Power", "Pump"}) {
        ASSERT_GE(back.FindNode(id), 0) << id;
        EXPECT_EQ(back.GetNode(back.FindNode(id))->GetType(), kTypeCpt);
        // The numbers have passed through decimal text, hence the small tolerance.
        ExpectCells(TableOf(net_, id), TableOf(back, id), 1e-8);
    }
    const int alarm = back.FindNode("Alarm");
    ASSERT_GE(alarm, 0);
    // The noisy-MAX node must come back as such with both parents, not flattened into a plain
    // table.
    EXPECT_EQ(back.GetNode(alarm)->GetType(), kTypeNoisyMax);
    EXPECT_EQ(back.GetParents(alarm)->NumItems(), 2);
    EXPECT_STREQ(back.GetNode(back.FindNode("Power"))->Header()->GetName(), "Power supply");
}

TEST_F(KiWriter, TheCallersKiCodeIsRefusedForWriting) {
    const std::string path = ScratchPath("refused.dxp");
    // Only the explicit code is refused; the same extension with kFormatByExtension is written in
    // the test above. The message is read from the shared error log, so nothing else may log in
    // between.
    EXPECT_EQ(net_.WriteFile(path.c_str(), kFormatKi, nullptr), kOutOfRange);
    EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(),
                 "Writing to KI file format not supported.");
}

}  // namespace
