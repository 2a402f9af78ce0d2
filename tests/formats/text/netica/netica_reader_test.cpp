/*
 * Checks how Netica text becomes a network, and how Netica equations become equations of the
 * engine. The fixture writes a text to a scratch file, reads it into net_ and offers helpers that
 * turn nodes, equations and intervals into plain values to compare. Statements that the reader
 * does not know or cannot use are expected in the log while the status stays 0; a broken bnet
 * opening gives kSyntaxError. The equation table at the end calls the converter directly, with no
 * file or network.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/records/creation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "definitions/equation/equation.h"
#include "formats/format_table.h"
#include "formats/text/netica/netica_speaker.h"
#include "tests/support/golden.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

namespace {

using vorne_test::ExpectCells;
using vorne_test::OutcomesOf;
using vorne_test::ParentsOf;
using vorne_test::TableOf;
using Names = std::vector<std::string>;

class NeticaReader : public ::testing::Test {
  protected:
    int Read(const std::string& text) {
        return net_.ReadFile(WriteScratch("in.dne", text).c_str(), kFormatNetica, nullptr);
    }
    // A bnet block around the node blocks given.
    int ReadNodes(const std::string& nodes) { return Read("bnet Net {\n" + nodes + "};\n"); }
    // Gives null for an id the network does not have, and the tests on dropped nodes rely on that.
    KVR_node* Node(const char* id) { return net_.GetNode(net_.FindNode(id)); }
    // The cast is unchecked: the id must name an existing node whose definition is an equation,
    // otherwise using the result is undefined behaviour.
    KVR_equation& Equation(const char* id) {
        return *static_cast<KVR_equation*>(Node(id)->GetDefinition());
    }
    // Gives the equation as the engine holds it after conversion, so expected texts use engine
    // names such as Normal and Trim, not Netica's.
    std::string EquationText(const char* id) {
        std::string text;
        Equation(id).GetEquation().WriteText(text);
        return text;
    }
    // Puts the lower bound first and then the upper bound of each interval, so n intervals give n
    // + 1 numbers: the three intervals of Dose give 0, 10, 20, 50. Adjacent intervals share a
    // bound, which is why their lower ends are not listed.
    std::vector<double> Bounds(const char* id) {
        std::vector<double> bounds{Equation(id).GetLowerBound()};
        for (const KVR_discInterval& i : Equation(id).GetDiscIntervals())
            bounds.push_back(i.upperBound);
        return bounds;
    }
    Names IntervalIds(const char* id) {
        Names ids;
        for (const KVR_discInterval& i : Equation(id).GetDiscIntervals()) ids.push_back(i.id);
        return ids;
    }

    KVR_network net_;
};

TEST_F(NeticaReader, FileSavedOnWindowsLoadsWithEveryKindOfNode) {
    LogWatch watch;
    const std::string path = Fixture("formats/text/netica/models/clinic_crlf.dne");
    ASSERT_EQ(net_.ReadFile(path.c_str(), kFormatByExtension, nullptr), 0);
    // The whole list is compared in order. Unknown statements are logged with -127 and the unknown
    // node type with -2, and the read goes on after each of them, as the checks below show.
    EXPECT_EQ(watch.Lines(),
              (Names{"-127 (line 6) : ERROR: 'AutoCompile' : Unknown Net Statement",
                     "-127 (line 16) : ERROR: 'NodeMaxNumEntries' : Unknown Visual Net Statement",
                     "-127 (line 25) : ERROR: 'NodeSet' : Unknown Visual Net Statement",
                     "-127 (line 26) : ERROR: 'NodeSet' : Unknown Visual Net Statement",
                     "-127 (line 27) : ERROR: 'NodeSet' : Unknown Visual Net Statement",
                     "-127 (line 28) : ERROR: 'PrinterSetting' : Unknown Visual Net Statement",
                     "-127 (line 60) : ERROR: 'statetitles' : Unknown Node Statement",
                     "-127 (line 67) : ERROR: 'EqnDirty' : Unknown Node Statement",
                     "-2 (line 82) : ERROR: 'CONSTANT' : Unknown Node Type",
                     "-127 (line 130) : ERROR: 'ElimOrder' : Unknown Net Statement"}));
    EXPECT_STREQ(net_.Header()->GetId(), "Clinic");
    EXPECT_STREQ(net_.Header()->GetName(), "Clinic \"test\"");
    EXPECT_STREQ(net_.Header()->GetComment(), "A small diagnosis model with a decision.");
    // The modification stamp is kept as text, leading zeros included.
    EXPECT_STREQ(net_.GetCreation().GetModified(), "0012345678");
    // The window of the network is stored as the window of its main submodel, so that is where it
    // has to be looked up.
    const KVR_rectangle& window =
        net_.GetSubmodelHandler()->GetSubmodel(KVR_node::kMainSubmodel)->GetWindowPosition();
    EXPECT_EQ(window.GetCenterX(), 26);
    EXPECT_EQ(window.GetWidth(), 980);

    // The discretised continuous node is a CPT over its intervals, its child's parent.
    EXPECT_EQ(Node("Age")->GetType(), kTypeCpt);
    // The outcome ids are built from the ends of each interval, 0 to 20 giving x0_to_20; the x is
    // there because an identifier cannot start with a digit.
    EXPECT_EQ(OutcomesOf(net_, "Age"), (Names{"x0_to_20", "x20_to_40", "x40_to_100"}));
    ExpectCells({0.2, 0.3, 0.5}, TableOf(net_, "Age"));
    EXPECT_STREQ(Node("Age")->Header()->GetName(), "Age of patient");
    EXPECT_EQ(Node("Age")->GetInfo()->GetScreenInfo().GetPosition().GetCenterY(), 48);
    EXPECT_EQ(ParentsOf(net_, "Disease"), Names{"Age"});
    // One row of two cells for each interval of Age, in the order of the intervals.
    ExpectCells({0.01, 0.99, 0.05, 0.95, 0.2, 0.8}, TableOf(net_, "Disease"));
    const KVR_rectangle& disease = Node("Disease")->GetInfo()->GetScreenInfo().GetPosition();
    EXPECT_EQ(disease.GetCenterX(), 80);
    EXPECT_EQ(disease.GetWidth(), 90);
    const KVR_userProperties& user = Node("Disease")->GetInfo()->GetUserProperties();
    ASSERT_EQ(user.GetNumberOfProperties(), 1);  // the number value is passed over
    EXPECT_STREQ(user.GetPropertyValue(0), "expert");

    EXPECT_EQ(Node("Treat")->GetType(), kTypeList);
    EXPECT_EQ(OutcomesOf(net_, "Treat"), (Names{"treat", "wait"}));
    EXPECT_EQ(Node("Value")->GetType(), kTypeTable);
    EXPECT_EQ(ParentsOf(net_, "Value"), (Names{"Disease", "Treat"}));
    // Two parents with two states each give four utilities, and negative values are kept as they
    // are.
    ExpectCells({100, -500, -20, 0}, TableOf(net_, "Value"));

    EXPECT_EQ(Node("Dose")->GetType(), kTypeEquation);
    EXPECT_EQ(EquationText("Dose"), "Dose=Normal(20,5)");
    EXPECT_EQ(IntervalIds("Dose"), (Names{"low", "mid", "high"}));
    EXPECT_EQ(Bounds("Dose"), (std::vector<double>{0, 10, 20, 50}));
    EXPECT_EQ(EquationText("Effect"), "Effect=Trim(80,2*Dose,0)");
    EXPECT_EQ(ParentsOf(net_, "Effect"), Names{"Dose"});
    EXPECT_EQ(Node("Limit")->GetType(), kTypeEquation);
    EXPECT_EQ(net_.GetNumberOfNodes(), 7);
}

TEST_F(NeticaReader, FileThatIsNoBnetBlockIsAnEmptyNetwork) {
    // None of these texts opens a bnet block: no text at all, a comment alone, another first word,
    // and a single byte outside ASCII.
    for (const char* text : {"", "// ~->[DNET-1]->~\n", "net X { }", "\x80"}) {
        KVR_network net;
        LogWatch watch;
        EXPECT_EQ(net.ReadFile(WriteScratch("empty.dne", text).c_str(), kFormatNetica, nullptr),
                  0)
            << text;
        EXPECT_EQ(net.GetNumberOfNodes(), 0) << text;
    }
    // The comment line is skipped before the first word is looked at, and a block without nodes
    // still sets the id of the network.
    ASSERT_EQ(Read("// ~->[DNET-1]->~\n\nbnet net1 {\n};\n"), 0);
    EXPECT_STREQ(net_.Header()->GetId(), "net1");
    // Once the word bnet has been read the text counts as a network, so a name without an opening
    // brace is a syntax error and no longer an empty file.
    EXPECT_EQ(Read("bnet net1 node A { };"), kSyntaxError);
}

// Each case fills one node block and checks which definition type comes out of the words kind,
// discrete and chance. Without a kind, a node with states is a CPT.
TEST_F(NeticaReader, KindWordsChooseTheDefinition) {
    struct Case {
        const char* statements;
        int type;
    };
    // The empty parents list in some cases is there to make the reader create the definition, as
    // kind and discrete alone only record words. An ASSUME kind is not accepted and leaves the
    // choice as if no kind were given.
    const Case cases[] = {
        {"states = (a, b);", kTypeCpt},
        {"discrete = TRUE; chance = DETERMIN; states = (a, b);", kTypeTruthTable},
        {"kind = DECISION; states = (a, b);", kTypeList},
        {"kind = UTILITY; discrete = FALSE; parents = ();", kTypeTable},
        {"kind = NATURE; discrete = FALSE; parents = ();", kTypeEquation},
        // The kind word is fixed by the first statement that needs the definition.
        {"states = (a, b); kind = UTILITY;", kTypeCpt},
        {"kind = ASSUME; states = (a, b);", kTypeCpt},
    };
    for (const Case& c : cases) {
        // Every case reads into the same net_ and calls its node N, so this works only as long as
        // ReadFile starts from an empty network; a node left from the case before would keep its
        // old type.
        ASSERT_EQ(ReadNodes(std::string("node N {") + c.statements + "};"), 0) << c.statements;
        // Must be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(Node("N"), nullptr) << c.statements;
        EXPECT_EQ(Node("N")->GetType(), c.type) << c.statements;
    }
}

TEST_F(NeticaReader, NodesWithoutDefinitionAreDroppedAndFaultsLogged) {
    LogWatch watch;
    ASSERT_EQ(ReadNodes("node Titled { title = \"only a title\"; };\n"
                        "node Odd { kind = UTILITY; kind = NATURE; states = (a, b); };\n"
                        "node Assumed { kind = ASSUME; };\n"
                        "node C { states = (a, b); parents = (Nowhere, C2); };\n"
                        "node C2 { states = (x, y); };\n"),
              0);
    EXPECT_EQ(watch.Lines(),
              (Names{"-2 (line 3) : ERROR: Type of node [Odd] unsupported",
                     "-2 (line 4) : ERROR: nodes of type ASSUME not supported (yet)",
                     "-2 (line 4) : ERROR: 'ASSUME' : Unknown Node Type",
                     "-2 (line 5) : ERROR: Couldn't add arc from node [Nowhere] to node [C]"}));
    EXPECT_EQ(Node("Titled"), nullptr);
    EXPECT_EQ(Node("Odd"), nullptr);
    EXPECT_EQ(Node("Assumed"), nullptr);
    // A parent that comes after its child still gives its arc.
    EXPECT_EQ(ParentsOf(net_, "C"), Names{"C2"});
}

TEST_F(NeticaReader, TablesOfEveryKind) {
    // The functable entries mean different things: state names for T, plain numbers for U. In the
    // probs of C there is no comma between the two rows, and the reader has to accept that.
    ASSERT_EQ(ReadNodes("node P { states = (p1, p2); };\n"
                        "node T { discrete = TRUE; chance = DETERMIN; states = (on, off);\n"
                        "  parents = (P); functable = (off, on); };\n"
                        "node U { kind = UTILITY; discrete = FALSE; parents = (P);\n"
                        "  functable = (3.5, -1); };\n"
                        "node C { states = (a, b); parents = (P);\n"
                        "  probs = ((0.1, 0.9) (0.4, 0.6)); };\n"
                        "node D { kind = DECISION; states = (go, stop); parents = (P);\n"
                        "  functable = (go, go); };\n"),
              0);
    // Each state name becomes a row with a single 1: off for p1 gives 0, 1 and on for p2 gives 1,
    // 0.
    ExpectCells({0, 1, 1, 0}, TableOf(net_, "T"));
    ExpectCells({3.5, -1}, TableOf(net_, "U"));
    ExpectCells({0.1, 0.9, 0.4, 0.6}, TableOf(net_, "C"));
    // The decision has a functable too, but the check is just that it does not keep D from getting
    // its arc.
    EXPECT_EQ(ParentsOf(net_, "D"), Names{"P"});
}

// An equation node can give states, levels, both or neither. With n states there must be n + 1
// levels, as in Y with four states and five levels.
TEST_F(NeticaReader, EquationNodesTakeTheirIntervalsFromStatesAndLevels) {
    LogWatch watch;
    ASSERT_EQ(ReadNodes("node X { kind = NATURE; discrete = FALSE;\n"
                        "  states = (s1, s2, s3, s4); equation = \"X () = 1\"; };\n"
                        "node Y { kind = NATURE; discrete = FALSE; states = (s1, s2, s3, s4);\n"
                        "  levels = (0, 1, 2, 4, 8); };\n"
                        "node Z { kind = NATURE; discrete = FALSE; levels = (5, 6, 9); };\n"
                        "node W { kind = NATURE; discrete = FALSE; states = (a, b, c);\n"
                        "  levels = (0, 1); };\n"
                        "node V { kind = NATURE; discrete = FALSE; equation = \"V = \";\n"
                        "  parents = (); };\n"),
              0);
    // Four equal parts of the default range [-1, 1].
    EXPECT_EQ(Bounds("X"), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
    EXPECT_EQ(IntervalIds("X"), (Names{"s1", "s2", "s3", "s4"}));
    // The empty argument list after the name on the left side is dropped in conversion.
    EXPECT_EQ(EquationText("X"), "X=1");
    EXPECT_EQ(Bounds("Y"), (std::vector<double>{0, 1, 2, 4, 8}));
    EXPECT_EQ(Bounds("Z"), (std::vector<double>{5, 6, 9}));
    // With levels but no states the ids are made from the bounds, in the same way as for a
    // discretised chance node.
    EXPECT_EQ(IntervalIds("Z"), (Names{"x5_to_6", "x6_to_9"}));
    // Levels shorter than the intervals are refused; nothing past them is read.
    EXPECT_EQ(Bounds("W").size(), 4u);
    const Names lines = watch.Lines();
    // Asserted because the lines below index the list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "-2 (line 8) : ERROR: Wrong number of levels");
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix. The rest of the message about the unfinished equation of V is left open.
    EXPECT_EQ(lines[1].rfind("-2 (line 9) : ", 0), 0u) << lines[1];
}

TEST_F(NeticaReader, StrayBytesAndOversizedTablesDoNotStopTheRead) {
    std::string states = "states = (";
    // Builds s0, s1 and so on up to s999; the first name gets no comma in front.
    for (int i = 0; i < 1000; ++i) states += (i ? ", s" : "s") + std::to_string(i);
    states += ");";
    std::string text;
    for (int i = 0; i < 3; ++i) text += "node P" + std::to_string(i) + " { " + states + " };\n";
    // The single number sits inside 100,000 nested parentheses, so a reader that called itself
    // once for each of them could run out of stack.
    text += "node C { states = (a, b); parents = (P0, P1, P2); probs = " +
            std::string(100000, '(') + "1" + std::string(100000, ')') + "; };\n";
    // The space after each hex escape matters: such an escape takes in every hex digit that
    // follows, so the b would otherwise become part of the byte.
    text += "node D {\x01 states = (a,\x80 b); \xff };\n";
    LogWatch watch;
    ASSERT_EQ(ReadNodes(text), 0);
    // Two parents give 1000 x 1000 x 2 = 2,000,000 cells, which is accepted. The third would raise
    // that to 2,000,000,000, so its arc is refused and the two others stay.
    EXPECT_EQ(ParentsOf(net_, "C"), (Names{"P0", "P1"}));
    bool refused = false;
    // Searches all messages instead of comparing the list, as the stray bytes and the nested value
    // may be logged as well.
    for (const std::string& line : watch.Lines())
        refused |= line == "-42 (line 5) : ERROR: Couldn't add arc from node [P2] to node [C]";
    EXPECT_TRUE(refused);
    EXPECT_NE(Node("D"), nullptr);
}

TEST_F(NeticaReader, InputCutOffAnywhereEndsTheRead) {
    // Cut inside every kind of statement, and then a string that the end of the file cuts off
    // (after which the lexer reads nothing more): each read ends, none loops.
    const std::string whole = ReadWhole(Fixture("formats/text/netica/models/clinic_crlf.dne"));
    // Steps of five characters keep the number of reads down while cuts still fall at many
    // different places within statements.
    for (size_t cut = 0; cut < whole.size(); cut += 5) {
        KVR_network net;
        // The added quote opens a string that is never closed. If the cut already falls inside a
        // string, the quote closes that one instead and open is left as a bare word.
        const std::string path = WriteScratch("cut.dne", whole.substr(0, cut) + " \"open");
        const int status = net.ReadFile(path.c_str(), kFormatNetica, nullptr);
        EXPECT_TRUE(status == 0 || status == kSyntaxError) << cut << ": " << status;
    }
}

// Exactly one of engine and message is set in each case. The engine text is the right side alone,
// without the name and the equals sign.
struct Conversion {
    const char* netica;
    const char* engine;  // null: refused with the message
    const char* message;
};

TEST(NeticaEquations, TranslateNeticaCallsIntoEngineCalls) {
    // Distribution calls lose their first argument, the node itself: NormalDist(Y, 10, 2) becomes
    // Normal(10,2). For clip the last argument moves to the front, and plus takes any number of
    // arguments from two upwards. Names that the engine knows already pass unchanged, and names
    // are matched by case, so normaldist is refused.
    const Conversion cases[] = {
        {"Y (X) = NormalDist(Y, 10, 2)", "Normal(10,2)", nullptr},
        {"Y = TriangularEnd3Dist(Y, 1, 2, 3)", "Triangular(1,2,3)", nullptr},
        {"Y = clip(a, b, c)", "Trim(c,a,b)", nullptr},
        {"Y = binomial(n, k)", "Combin(n,k)", nullptr},
        {"Y = plus(a, b, c)", "Sum(a,b,c)", nullptr},
        {"Y = BernoulliDist(Y, p)", "Bernoulli(p)", nullptr},
        {"Y = UniformDist(Y, 0, x) + ExponentialDist(Y, 2)", "Uniform(0,x)+Exponential(2)",
         nullptr},
        {"Y = Normal(0, 1)", "Normal(0,1)", nullptr},
        // Inner calls first: the argument of the outer call is already the engine's.
        {"Y = plus(clip(a, b, c), NormalDist(Y, plus(x, y), 1))",
         "Sum(Trim(c,a,b),Normal(Sum(x,y),1))", nullptr},
        {"Y = normaldist(Y, 0, 1)", nullptr, "Unknown function: normaldist"},
        {"Y = NormalDist(Y, 0)", nullptr, "Too few parameters in function call"},
        {"Y = plus(a)", nullptr, "Too few parameters in vararg function call"},
        {"Y NormalDist(Y, 0, 1)", nullptr, "Can't find the '=' sign in equation"},
    };
    for (const Conversion& c : cases) {
        // Declared inside the loop so that neither text can carry over from the case before.
        std::string result, error;
        const int status = KVR_neticaSpeaker::ConvertEquation(c.netica, result, error);
        // Accepted cases compare the result; refused ones compare the status and the message, and
        // leave the content of result unchecked.
        if (c.engine) {
            EXPECT_EQ(status, 0) << c.netica << ": " << error;
            EXPECT_EQ(result, c.engine) << c.netica;
        } else {
            EXPECT_EQ(status, kOutOfRange) << c.netica;
            EXPECT_EQ(error, c.message) << c.netica;
        }
    }
}

}  // namespace
