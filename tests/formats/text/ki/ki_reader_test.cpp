/*
 * Feeds whole KI texts to the network's reader and checks the status, the logged messages and the
 * network that results. One test compares a stored model field by field and another cuts that
 * model short; the others build small texts, write them to a scratch file and read that. Expected
 * messages carry line numbers, so a line added to a text or to the frame around it shifts them. A
 * faulty text can still answer 0, so its faults have to be looked for in the log and in the
 * tables, where refused data leaves default or earlier values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

namespace {

using vorne_test::Cells;
using vorne_test::ExpectCells;

std::string Model(const char* name) {
    return Fixture(std::string("formats/text/ki/models/") + name);
}

// A KI file around the given declarations and bodies; the declarations start on line 4.
std::string Ki(const std::string& nodes, const std::string& bodies) {
    return "diagnostic network \"n\"\nkb { }\nnodes {\n" + nodes + "}\nnetwork {\n" + bodies +
           "}\n";
}

// Holds one network per test and short ways to look into it. Tests that read several texts in a
// loop make a local network for each round instead, so that nodes of one text cannot affect the
// next.
class KiReader : public ::testing::Test {
  protected:
    // Passes the KI code explicitly, so the reader does not depend on the scratch file's
    // extension, and returns the status for the caller to check.
    int Read(const std::string& text) {
        return net_.ReadFile(WriteScratch("in.dxp", text).c_str(), kFormatKi, nullptr);
    }
    KVR_node* Node(const char* id) { return net_.GetNode(net_.FindNode(id)); }
    std::vector<double> TableOf(const char* id) { return vorne_test::TableOf(net_, id); }
    std::vector<std::string> Outcomes(const char* id) { return vorne_test::OutcomesOf(net_, id); }
    // The node must exist, as it is dereferenced unchecked. A missing property gives nullptr,
    // which EXPECT_STREQ reports as a mismatch instead of crashing.
    const char* Property(const char* id, const char* name) {
        KVR_userProperties& properties = Node(id)->GetInfo()->GetUserProperties();
        const int i = properties.FindProperty(name);
        return i >= 0 ? properties.GetPropertyValue(i) : nullptr;
    }

    KVR_network net_;
};

// The stored model passes through the complete reader: header, node fields, states with their
// repair data, a plain table with three outcomes, and a noisy-MAX node whose table has to be
// worked out from its causes.
TEST_F(KiReader, DiagnosticNetworkLoadsWithItsStatesTextsAndNumbers) {
    LogWatch watch;
    // Here the .dxp extension picks the format, unlike the other reads in these tests, which name
    // the KI code. The assertion stops the test early, since the checks below dereference nodes of
    // the model.
    ASSERT_EQ(net_.ReadFile(Model("pump.dxp").c_str(), kFormatByExtension, nullptr), 0);
    // The one message is the end of the alarm's rows, which the format marks by a statement
    // that is no index list. The thirds are renormalised after rounding, so no node is
    // reported inconsistent.
    EXPECT_EQ(watch.Lines(),
              (std::vector<std::string>{"-127 (line 70) : ERROR: 'NASPEC' : '(' expected"}));
    EXPECT_TRUE(net_.IsConsistent());
    EXPECT_STREQ(net_.Header()->GetName(), "Pump station");
    EXPECT_STREQ(net_.Header()->GetId(), "Pump_station");
    EXPECT_STREQ(net_.Header()->GetComment(), "Water pump diagnosis");
    ASSERT_EQ(net_.GetNumberOfNodes(), 3);

    KVR_node* power = Node("Power");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->GetType(), kTypeCpt);
    EXPECT_STREQ(power->Header()->GetName(), "Power supply");
    EXPECT_STREQ(power->Header()->GetComment(), "Mains supply");
    // The short and long names arrive as user properties under KI_ keys, apart from the node's own
    // name in its header.
    EXPECT_STREQ(Property("Power", "KI_SHORTNAME"), "pwr");
    EXPECT_STREQ(Property("Power", "KI_LONGNAME"), "Power supply line");
    const KVR_rectangle& position = power->GetInfo()->GetScreenInfo().GetPosition();
    EXPECT_EQ(position.GetCenterX(), 120);
    EXPECT_EQ(position.GetCenterY(), 80);
    EXPECT_EQ(position.GetWidth(), 60);
    EXPECT_EQ(position.GetHeight(), 30);
    ExpectCells({2.5}, power->GetCost()->GetCosts());
    EXPECT_EQ(Outcomes("Power"), (std::vector<std::string>{"on", "off"}));
    KVR_extraDefinition* extra = power->GetExtraDefinition();
    ASSERT_NE(extra, nullptr);
    // Fault data is indexed by outcome: 0 is "on", which is no fault, and 1 is "off", which
    // carries the label, the repair text and the fault name checked below.
    EXPECT_EQ(extra->IsFaultState(0), 0);
    EXPECT_EQ(extra->IsFaultState(1), 1);
    EXPECT_STREQ(extra->GetFaultLabels()[1], "PWR");
    EXPECT_STREQ(extra->GetStateRepairInfo(1), "Reset the breaker");
    EXPECT_STREQ(extra->GetFaultName(1), "No power");
    EXPECT_EQ(extra->showAs, 2);  // the last APPNAME names the state only
    EXPECT_EQ(extra->troubleType, KVR_extraDefinition::kTarget);
    EXPECT_EQ(extra->ranked, 1);
    EXPECT_EQ(extra->setAsDefault, 0);
    ExpectCells({0.9, 0.1}, TableOf("Power"));

    EXPECT_EQ(Outcomes("Pump"), (std::vector<std::string>{"Not_present", "worn", "broken"}));
    // Six cells for three outcomes are two columns, stored one after the other: the first holds
    // the thirds, the second 0.1, 0.2, 0.7. The tolerance is needed because a third has no exact
    // binary form.
    ExpectCells({1.0 / 3, 1.0 / 3, 1.0 / 3, 0.1, 0.2, 0.7}, TableOf("Pump"), 1e-9);
    EXPECT_EQ(Node("Pump")->GetExtraDefinition()->troubleType, KVR_extraDefinition::kTarget);

    KVR_node* alarm = Node("Alarm");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->GetType(), kTypeNoisyMax);
    // The file's first state ends last: it is the state that no cause brings about.
    EXPECT_EQ(Outcomes("Alarm"), (std::vector<std::string>{"ringing", "quiet"}));
    EXPECT_EQ(alarm->GetExtraDefinition()->troubleType, KVR_extraDefinition::kObservation);
    EXPECT_EQ(alarm->GetExtraDefinition()->question, "Is the alarm ringing?");
    ASSERT_EQ(net_.GetParents(net_.FindNode("Alarm"))->NumItems(), 2);
    // P(quiet) is the leak's quiet times each present cause's quiet.
    const std::vector<double> cpt = TableOf("Alarm");
    // Two power states times three pump states times two outcomes give 12 cells; the lambda below
    // indexes without a bounds check, so the size has to be right first.
    ASSERT_EQ(cpt.size(), 12u);
    auto quiet = [&](int power_, int pump) {
        // The first parent varies slowest and the node's own outcome fastest; the + 1 picks
        // "quiet", the second outcome. For power 1 and pump 2 this is cell (1 * 3 + 2) * 2 + 1 =
        // 11, the last one.
        return cpt[static_cast<size_t>((power_ * 3 + pump) * 2 + 1)];
    };
    // With both parents in state 0 only the leak is left, hence 0.99. Each further cause
    // multiplies in its own factor: power 1 with pump 2 gives 0.2 * 0.1 * 0.99 = 0.0198.
    EXPECT_NEAR(quiet(0, 0), 0.99, 1e-9);
    EXPECT_NEAR(quiet(1, 0), 0.2 * 0.99, 1e-9);
    EXPECT_NEAR(quiet(0, 1), 0.7 * 0.99, 1e-9);
    EXPECT_NEAR(quiet(1, 2), 0.2 * 0.1 * 0.99, 1e-9);
}

// One faulty text with the complete log it must produce, in order. The name only labels a failed
// check.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> log;
};

// Each text must be read with status 0 and log exactly the listed messages, so an additional
// message fails a case just as a missing one does.
TEST_F(KiReader, FaultsAreLoggedAndTheRestIsRead) {
    const Case cases[] = {
        {"unknown node statement and field",
         Ki("standard A {\n SHAPE : round;\n APPNAME : \"x\";\n FONTSIZE : 10;\n}\n", ""),
         {"-127 (line 5) : ERROR: 'SHAPE' : Unknown Node Statement",
          "-127 (line 6) : ERROR: 'APPNAME' : Unknown Node Field",
          "-127 (line 7) : ERROR: '10' : Identifier expected"}},
        {"unknown state field",
         Ki("standard A { type : discrete [ 2 ] = 3D {\n standard a { COLOUR : \"red\"; }\n"
            " standard b { }\n}; }\n",
            ""),
         {"-127 (line 5) : ERROR: 'COLOUR' : Unknown State Field"}},
        {"node body for a name never declared",
         Ki("standard \"Pump A\" { }\n", "standard \"Pump A\" parent ( ) { }\n"),
         {"-30 Illegal identifier", "-2 (line 7) : ERROR: Couldn't Find Node (\"Pump A\")"}},
        {"arc from no node",
         Ki("standard A { }\n", "standard A parent ( B ) { }\n"),
         {"-2 (line 7) : ERROR: Couldn't add arc from node [B] to node [A]"}},
        {"duplicate declaration",
         Ki("standard A { }\nci A { }\nstandard B { }\n", ""),
         {"-2 (line 5) : ERROR: Couldn't Create Node (\"A\")"}},
        {"row of the wrong length",
         Ki("standard A { }\n",
            "standard A parent ( ) { PROB : {\n ( ) ; 0.1, 0.2, 0.7 ;\n ( ) ; 0.4, 0.6 ;\n} }\n"),
         {"-2 (line 8) : ERROR: Wrong number of Probabilities"}},
        {"unknown definition statement",
         Ki("standard A { }\n", "standard A parent ( ) {\n LEAK : 0.1 ;\n}\n"),
         {"-127 (line 8) : ERROR: 'LEAK' : Unknown Node Definition Field"}},
    };
    for (const Case& c : cases) {
        // Nearly every case declares a node A, and a second A in the same network would be refused
        // as a duplicate, so each case starts with an empty network and its own log watch.
        KVR_network net;
        LogWatch watch;
        EXPECT_EQ(net.ReadFile(WriteScratch("case.dxp", c.text).c_str(), kFormatKi, nullptr), 0)
            << c.name;
        EXPECT_EQ(watch.Lines(), c.log) << c.name;
    }
}

TEST_F(KiReader, NamesAndNotesAsTheFileGivesThem) {
    ASSERT_EQ(Read("diagnostic network \"9 lives\"\n"
                   "kb { NOTES : \"x\"; FIRSTSTATENAME : \"y\"; SOMETHING : 3; }\n"
                   "nodes {\n"
                   " standard \"Pump A\" { }\n"
                   " standard B { NAME : \"  Pump  \"; type : discrete [ 2 ] = 3D {\n"
                   "  standard s { NAME : \"Not present\"; }\n"
                   "  standard t { NAME : \"Not present\"; } }; }\n"
                   "}\n"
                   "network { }\n"),
              0);
    // An id has to be an identifier: the leading digit is replaced by x and the space by an
    // underscore.
    EXPECT_STREQ(net_.Header()->GetId(), "x_lives");
    EXPECT_STREQ(net_.Header()->GetComment(), "x");
    // The node is fetched by position because "Pump A" holds a space and cannot be its id; the
    // text survives as the node's name only. This needs it to be the first node declared.
    KVR_node* pump = net_.GetNode(net_.GetFirstNode());
    EXPECT_STREQ(pump->Header()->GetName(), "Pump A");
    EXPECT_STRNE(pump->GetId(), "Pump A");
    EXPECT_STREQ(Node("B")->Header()->GetName(), "Pump");
    // The space becomes an underscore here too, and the second of two equal names gets a 0
    // appended, so that outcome names stay distinct within the node.
    EXPECT_EQ(Outcomes("B"), (std::vector<std::string>{"Not_present", "Not_present0"}));
}

// A state too many and an absurd count are both refused without ending the read: the states that
// fit are kept, and the node declared after them still appears.
TEST_F(KiReader, StatesBeyondTheDeclaredCountAreRefused) {
    LogWatch watch;
    ASSERT_EQ(Read(Ki("standard A { type : discrete [ 2 ] = 3D {\n"
                      " standard a { NAME : \"x\"; }\n"
                      " fault b { }\n"
                      " fault c { NAME : \"y\"; ABBREVIATION : \"Z\"; DEFINITION : \"d\"; }\n"
                      "}; }\n"
                      "standard B { type : discrete [ 2000000000 ] = 3D { }; }\n"
                      "standard C { }\n",
                      "")),
              0);
    EXPECT_EQ(watch.Lines(),
              (std::vector<std::string>{"-2 (line 7) : ERROR: Wrong number of outcomes",
                                        "-2 (line 9) : Wrong number of outcomes"}));
    // The second state gives no NAME and so keeps the generated one. The refused third state must
    // not rename it.
    EXPECT_EQ(Outcomes("A"), (std::vector<std::string>{"x", "State1"}));
    const KVR_intArray& faults = Node("A")->GetExtraDefinition()->GetFaultStates();
    // Two entries show that the refused state, itself marked as a fault, did not lengthen the
    // fault list; the size is asserted before indexing.
    ASSERT_EQ(faults.NumItems(), 2);
    EXPECT_EQ(faults[1], 1);
    EXPECT_EQ(Outcomes("B").size(), 2u);
    EXPECT_NE(Node("C"), nullptr);
}

// Each declared outcome gets a generated name that nothing in the file pays for: a few hundred
// bytes declaring 65,536 outcomes node after node must not make millions of them.
TEST_F(KiReader, CountsTogetherPastWhatTheFileCanPayForAreRefused) {
    // Together the 40 nodes ask for 40 * 65,536 = 2,621,440 outcomes, although each count taken
    // alone is one the reader can accept.
    std::string nodes;
    for (int i = 0; i < 40; ++i)
        nodes += "standard N" + std::to_string(i) + " { type : discrete [ 65536 ] = 3D { }; }\n";
    const std::string text = Ki(nodes, "");
    LogWatch watch;
    ASSERT_EQ(Read(text), 0);
    long long outcomes = 0;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        // A refused node still has some outcomes, which count towards the total; any size other
        // than the declared one marks it as refused.
        const std::size_t n = Outcomes(("N" + std::to_string(i)).c_str()).size();
        outcomes += static_cast<long long>(n);
        refused += n != 65536;
    }
    EXPECT_GT(refused, 0);
    // The allowance is a fixed floor plus a share for each byte of the text, so the bound must use
    // the size of the very string that was read.
    EXPECT_LE(outcomes, vorne::kCountedOutcomesFloor +
                            vorne::kCountedOutcomesPerByte * static_cast<long long>(text.size()));
    ASSERT_FALSE(watch.Lines().empty());
    // Compares the message without a line number, because the node at which the allowance runs out
    // depends on the two limits.
    EXPECT_EQ(watch.Messages().front(), "-2 Wrong number of outcomes");
}

// CLASSTYPE comes after the name and the position, so both have to be carried over to the new
// node, while the three states that follow must land in it. The count of two shows that nothing is
// left over, and the node called fake_ID must stay untouched.
TEST_F(KiReader, ClassTypeMakesTheNodeAnewWhateverNamesTheFileUses) {
    ASSERT_EQ(
        Read(Ki("standard fake_ID { NAME : \"first\"; }\n"
                "standard B { NAME : \"second\"; position = 3D ( 5 , 6 );\n"
                " CLASSTYPE : noisymax;\n"
                " type : discrete [ 3 ] = 3D { standard a { } standard b { } standard c { } };\n"
                "}\n",
                "")),
        0);
    ASSERT_EQ(net_.GetNumberOfNodes(), 2);
    EXPECT_STREQ(Node("fake_ID")->Header()->GetName(), "first");
    KVR_node* b = Node("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetType(), kTypeNoisyMax);
    EXPECT_STREQ(b->Header()->GetName(), "second");
    EXPECT_EQ(b->GetInfo()->GetScreenInfo().GetPosition().GetCenterX(), 5);
    EXPECT_EQ(Outcomes("B").size(), 3u);
}

TEST_F(KiReader, FunctionDataThatDoesNotFitKeepsTheDefaultParameters) {
    // C and R are declared alike, but R's body gives no FUNCTION data. R's parameters are
    // therefore the defaults against which C is compared.
    const std::string nodes =
        "standard P { }\n"
        "ci C { type : discrete [ 2 ] = 3D { standard a { } standard b { } }; }\n"
        "ci R { type : discrete [ 2 ] = 3D { standard a { } standard b { } }; }\n";
    const std::string absent =
        " predAbsentStates : { predIndex : 0 ; predAbsentStates : { 0 } ; } ;\n";
    // Each entry spoils the rows in one way while the absent-state line stays valid. In a pair
    // such as ( 0 , 1 ) the first number is the parent's position and the second its state; P is
    // the only parent, at position 0.
    const char* const bad[] = {
        // a parent position the node does not have
        " ( 0 , 0 ) ; 1, 0 ;\n ( 3 , 1 ) ; 0.2, 0.8 ;\n",
        // a short row
        " ( 0 , 0 ) ; 1, 0 ;\n ( 0 , 1 ) ; 0.2 ;\n",
        // a missing row
        " ( 0 , 0 ) ; 1, 0 ;\n",
    };
    for (const char* rows : bad) {
        KVR_network net;
        LogWatch watch;
        const std::string text =
            Ki(nodes, std::string("ci C parent ( P ) {\n FUNCTION : MAX ;\n 0.9, 0.1 ;\n") + rows +
                          absent + "}\nci R parent ( P ) { }\n");
        ASSERT_EQ(net.ReadFile(WriteScratch("f.dxp", text).c_str(), kFormatKi, nullptr), 0);
        ASSERT_FALSE(watch.Lines().empty()) << rows;
        // The comparison starts at "ERROR" because the line number before it varies with the
        // number of rows.
        EXPECT_EQ(watch.Lines().back().substr(watch.Lines().back().find("ERROR")),
                  "ERROR: FUNCTION data does not fit node (\"C\")")
            << rows;
        // The casts are unchecked and rely on ci nodes having a noisy-MAX definition.
        auto* c = static_cast<KVR_noisyMAX*>(net.GetNode(net.FindNode("C"))->GetDefinition());
        auto* r = static_cast<KVR_noisyMAX*>(net.GetNode(net.FindNode("R"))->GetDefinition());
        // The whole matrices are compared, so rows that were valid by themselves must not have
        // been applied either.
        ExpectCells(Cells(*r->GetParameters()), *c->GetParameters());
    }
    // An absent state outside the parent's outcomes.
    LogWatch watch;
    ASSERT_EQ(Read(Ki(nodes,
                      "ci C parent ( P ) {\n FUNCTION : MAX ;\n 0.9, 0.1 ;\n"
                      " ( 0 , 0 ) ; 1, 0 ;\n ( 0 , 1 ) ; 0.2, 0.8 ;\n"
                      " predAbsentStates : { predIndex : 0 ; predAbsentStates : { 2 } ; } ;\n"
                      "}\n")),
              0);
    EXPECT_EQ(watch.Lines(), (std::vector<std::string>{
                                 "-2 (line 14) : ERROR: FUNCTION data does not fit node (\"C\")"}));
}

TEST_F(KiReader, RoundingKeepsColumnsWholeButLeavesWrongOnesToBeReported) {
    LogWatch watch;
    ASSERT_EQ(Read(Ki("standard A { }\nstandard B { }\n",
                      "standard A parent ( ) { PROB : { ( ) ; 0.123456, 0.876544 ; } }\n"
                      "standard B parent ( A ) { PROB : {\n"
                      " ( 0 ) ; 0.33333, 0.66666 ;\n ( 1 ) ; 0.5, 0.2 ;\n} }\n")),
              0);
    // Values are rounded to five decimals: 0.123456 becomes 0.12346 and 0.876544 becomes 0.87654,
    // which still add up to 1.
    ExpectCells({0.12346, 0.87654}, TableOf("A"));
    // B's first column adds up to 0.99999, close enough to be scaled: 0.33333 / 0.99999 is 1/3.
    // The second adds up to 0.7, which is no rounding error, so it stays as given and causes the
    // message below.
    ExpectCells({1.0 / 3, 2.0 / 3, 0.5, 0.2}, TableOf("B"), 1e-9);
    EXPECT_EQ(watch.Lines(),
              (std::vector<std::string>{
                  "-568 ERROR: Node [B] is not consistent. Inference may not be correct"}));
}

TEST_F(KiReader, SurplusProbabilityRowsAreReportedAndLeaveTheTable) {
    LogWatch watch;
    ASSERT_EQ(Read(Ki("standard A { }\n",
                      "standard A parent ( ) { PROB : {\n ( ) ; 0.3, 0.7 ;\n ( ) ; 0.6, 0.4 ;\n"
                      "} }\n")),
              0);
    EXPECT_EQ(watch.Lines(),
              (std::vector<std::string>{"-2 (line 9) : ERROR: Too many Probabilities"}));
    ExpectCells({0.3, 0.7}, TableOf("A"));
}

// The bodies fail in different ways, and each has nested braces, so skipping has to match them to
// find where the next body begins.
TEST_F(KiReader, AFailingBodyIsSkippedToItsBraceAndTheNextIsRead) {
    ASSERT_EQ(Read(Ki("standard A { }\nstandard B { }\n",
                      "standard Nobody parent ( ) { PROB : { ( ) ; 0.5, 0.5 ; } }\n"
                      "standard A parent ( ) { PROB : { ( ) ; 0.2, 0.8 ; } }\n"
                      "standard B parent ( A ) { PROB : { ( 0 ) ; 0.1, 0.9 ; ( 1 ) 0.3, 0.7 ; } }\n"
                      "standard B parent ( ) { PARTITIONS : { a { } } }\n")),
              0);
    ExpectCells({0.2, 0.8}, TableOf("A"));
    // B's rows broke off at the missing ';': the row read before stays.
    ExpectCells({0.1, 0.9, 0.5, 0.5}, TableOf("B"));
}

// A text that does not begin as a diagnostic network is no error and gives no nodes; one that has
// the opening keyword, here with a capital D, and then ends is a syntax error.
TEST_F(KiReader, OtherFilesReadAsAnEmptyNetwork) {
    for (const char* text : {"", "net Foo { };", "Diagnostic"}) {
        KVR_network net;
        const int status = net.ReadFile(WriteScratch("e.dxp", text).c_str(), kFormatKi, nullptr);
        // The conversion to std::string compares the characters; comparing the two pointers would
        // not.
        if (std::string(text) == "Diagnostic")
            EXPECT_EQ(status, kSyntaxError);
        else
            EXPECT_EQ(status, 0) << text;
        EXPECT_EQ(net.GetNumberOfNodes(), 0) << text;
    }
}

// Tries every seventh length from zero up. The status is ignored, since it depends on where the
// cut falls.
TEST_F(KiReader, TruncatedFilesNeverCrashAndKeepTheNodesRead) {
    const std::string full = ReadWhole(Model("pump.dxp"));
    for (size_t cut = 0; cut < full.size(); cut += 7) {
        KVR_network net;
        net.ReadFile(WriteScratch("cut.dxp", full.substr(0, cut)).c_str(), kFormatKi, nullptr);
        // Past this point all declarations are complete, so a damaged body must not cost a node.
        // The brace in the search text matters: the header line also has the word "network", but
        // followed by a name. If the model lacked this exact text, find would give npos and the
        // count would go unchecked.
        if (cut > full.find("network {")) {
            EXPECT_EQ(net.GetNumberOfNodes(), 3) << cut;
        }
    }
}

}  // namespace
