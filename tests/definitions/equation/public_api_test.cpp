// A program that knows only the public header builds a continuous network, discretises it
// and copies it.
#include <gtest/gtest.h>

#include <string>

#include "vorne.h"

namespace vorne_test {
namespace {

// Builds y over x1 and x2 and a simultaneous-equation node over y, discretises y and checks that a
// copy keeps text, table and parent order. The order of calls matters: bounds before intervals,
// intervals before Discretize, and the arc into s before its equation, since that text brings no
// arcs.
TEST(EquationNetworkThroughThePublicApi, BuildDiscretizeAndCopy) {
    KVR_network net;
    int x1 = net.AddNode(kTypeEquation, "x1");
    int x2 = net.AddNode(kTypeEquation, "x2");
    int y = net.AddNode(kTypeEquation, "y");
    int s = net.AddNode(kTypeEquationScc, "s");
    ASSERT_GE(s, 0);
    auto* ey = dynamic_cast<KVR_equation*>(net.GetNode(y)->GetDefinition());
    auto* ex1 = dynamic_cast<KVR_equation*>(net.GetNode(x1)->GetDefinition());
    auto* scc = dynamic_cast<KVR_equationSCC*>(net.GetNode(s)->GetDefinition());
    ASSERT_TRUE(ey && ex1 && scc);

    ASSERT_EQ(0, ey->SetEquation("y = x1 + x2*Normal(0, 1)"));
    // Widens the range first: with the default lower bound -1 the first interval bound -1.0 would
    // leave "low" empty and be refused.
    ey->SetBounds(-5.0, 5.0);
    ASSERT_EQ(0, ey->SetDiscIntervals({{"low", -1.0}, {"mid", 1.0}, {"high", 5.0}}));
    ASSERT_EQ(0, ex1->SetDiscIntervals({{"neg", 0.0}, {"pos", 1.0}}));
    ASSERT_EQ(0, net.AddArc(y, s));
    ASSERT_EQ(0, scc->SetEquation("s*s = y"));
    net.SetDiscSamples(500);
    ASSERT_EQ(0, ey->Discretize(11));
    const KVR_Dmatrix* table = ey->GetDiscretizedTable();
    ASSERT_NE(nullptr, table);
    // 3 intervals of y times 2 of x1; x2 has none and adds no dimension.
    EXPECT_EQ(6, table->GetNumberOfItems());

    KVR_network copy(net);
    EXPECT_EQ(4, copy.GetNumberOfNodes());
    auto* sc = dynamic_cast<KVR_equationSCC*>(copy.GetNode(s)->GetDefinition());
    ASSERT_NE(nullptr, sc);
    std::string text;
    sc->GetEquation().WriteText(text);
    EXPECT_EQ("s*s=y", text);
    auto* yc = dynamic_cast<KVR_equation*>(copy.GetNode(y)->GetDefinition());
    ASSERT_NE(nullptr, yc);
    ASSERT_NE(nullptr, yc->GetDiscretizedTable());
    EXPECT_EQ(6, yc->GetDiscretizedTable()->GetNumberOfItems());
    EXPECT_EQ(x2, copy.GetParents(y)->operator[](1));
}

}  // namespace
}  // namespace vorne_test
