// Simultaneous-equation nodes: the default forms, the names an equation may use, and the
// coupled names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "tests/definitions/equation/equation_fixture.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

// Checks how a simultaneous-equation node builds its default text and which texts it takes.
// SetEquation accepts only the node's own name, its parents and its coupled names, so arcs and
// SetSccVariables must come before a text that uses them. Refusals are checked by what they report
// and by the state they leave behind.
TEST_F(EquationTest, SimultaneousDefaultFormsJoinCoupledNamesAndParents) {
    EXPECT_EQ("s=0", Text(s));
    ASSERT_EQ(0, net.AddArc(a, s));
    ASSERT_EQ(0, net.AddArc(b, s));
    EXPECT_EQ("s=a+b", Text(s));
    ASSERT_EQ(0, net.RemoveArc(a, s));
    EXPECT_EQ("s=b", Text(s));
    ASSERT_EQ(0, net.RemoveArc(b, s));
    EXPECT_EQ("s=0", Text(s));

    // Coupled names come first and in sorted order, whatever order they were given in; the parents
    // follow. With {v, t} and a left as parent the sum is t+v+a.
    ASSERT_EQ(0, net.AddArc(a, s));
    ASSERT_EQ(0, net.AddArc(b, s));
    ASSERT_EQ(0, Scc(s)->SetSccVariables({"v", "t"}));
    ASSERT_EQ(0, net.RemoveArc(b, s));
    EXPECT_EQ("s=t+v+a", Text(s));
}

TEST_F(EquationTest, SimultaneousEquationsUseOnlyKnownNames) {
    ASSERT_EQ(0, net.AddArc(a, s));
    ASSERT_EQ(0, net.AddArc(b, s));
    ASSERT_EQ(0, Scc(s)->SetSccVariables({"t"}));
    struct Case {
        const char* text;
        std::string message;  // empty: accepted
    };
    // c is a node of the network but neither a parent nor a coupled name of s, so it is refused. A
    // text need not name s itself: "a*b = 1" passes.
    const Case cases[] = {
        {"", "Equation cannot be empty."},
        {"s +", "Equation syntax error"},
        {"s * a", "Equation syntax error"},
        {"s - a*b + c = 0",
         "Equation contains a variable (c) which is not ID of this node, one of its parents, or "
         "one of its scc varaibles."},
        {"a*b = 1", ""},
        {"s*t = a + b", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // Puts back a known text before the log watch starts, so the log holds only the lines of
        // the tested call.
        ASSERT_EQ(0, Scc(s)->SetEquation("s = a"));
        LogWatch log;
        std::string message;
        int status = Scc(s)->SetEquation(k.text, &message);
        if (k.message.empty()) {
            EXPECT_EQ(0, status);
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        EXPECT_EQ(kOutOfRange, status);
        EXPECT_EQ(k.message, message);
        EXPECT_EQ(std::vector<std::string>{"-2 " + k.message}, log.Lines());
        EXPECT_EQ("s=a", Text(s));
    }
    // The arcs never follow the text.
    EXPECT_EQ((std::vector<int>{a, b}), Parents(s));
}

TEST_F(EquationTest, SimultaneousEquationParentsAndValues) {
    LogWatch log;
    EXPECT_NE(0, net.AddArc(c, s));
    EXPECT_EQ("-2 Only KVR_equation or KVR_equationSCC can be the parents.", log.Lines().at(0));
    EXPECT_EQ("s=0", Text(s));

    int child = net.AddNode(kTypeEquation, "child");
    ASSERT_EQ(0, net.AddArc(s, child));
    MarkValid(s);
    MarkValid(child);
    ASSERT_EQ(0, Scc(s)->SetEquation("s = 2"));
    EXPECT_EQ(0, Flags(s) & KVR_nodeValue::kValid);
    EXPECT_EQ(0, Flags(child) & KVR_nodeValue::kValid);
}

TEST_F(EquationTest, CoupledNamesMustBeIdentifiers) {
    ASSERT_EQ(0, Scc(s)->SetSccVariables({"zeta", "alpha"}));
    // One bad name refuses the whole set: beta is not taken either.
    EXPECT_EQ(kIllegalIdentifier, Scc(s)->SetSccVariables({"beta", "1t"}));
    EXPECT_EQ((std::set<std::string>{"alpha", "zeta"}), Scc(s)->GetSccVariables());
    EXPECT_EQ(0, Scc(s)->SetSccVariables({}));
    EXPECT_TRUE(Scc(s)->GetSccVariables().empty());
}

}  // namespace
}  // namespace vorne_test
