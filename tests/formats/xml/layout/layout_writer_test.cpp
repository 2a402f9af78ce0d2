/*
 * Checks the layout block that the XML writer puts into a saved network. The tests build a small
 * network in memory, and Block saves it to a scratch file and cuts the block out as plain text,
 * which is then searched for the elements wanted and those that must be absent. Nothing is parsed
 * back, so attribute order, quotes and the blank before a closing slash all count.
 */
#include "formats/xml/layout/layout_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/scratch_file.h"

namespace {

// The layout block of the network as the format writer writes it.
std::string Block(KVR_network& net) {
    const std::string path = ScratchPath("layout.xkvr");
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, nullptr), kNoError);
    const std::string text = ReadWhole(path);
    const size_t start = text.find("<marlo");
    // The text runs from the opening tag up to, but not including, the closing one; without an
    // opening tag it is empty.
    return start == std::string::npos ? "" : text.substr(start, text.find("</marlo>") - start);
}

// Outcome x has index 0 and y index 1, the positions that SetFaultName counts by.
int AddCoin(KVR_network& net, const char* id) {
    const int h = net.AddNode(kTypeCpt, id);
    net.GetNode(h)->GetDefinition()->SetNumberOfOutcomes(vorne_test::Strings({"x", "y"}));
    return h;
}

TEST(LayoutWriter, DefaultsAreLeftOutAndOthersWritten) {
    KVR_network net;
    net.Header()->SetId("N");
    const int a = AddCoin(net, "A"), b = AddCoin(net, "B");
    // Thickness 1 goes without an attribute: the outline expected for A below carries its colour
    // alone.
    net.GetNode(a)->GetInfo()->GetScreenInfo().SetBorderThickness(1);
    net.GetNode(b)->GetExtraDefinition()->showAs = 1;
    net.GetNode(b)->GetExtraDefinition()->SetFaultName(1, "F");
    net.SetShowAs(4);  // "inherit" is refused on reading: the network default goes out
    const std::string block = Block(net);
    EXPECT_NE(block.find("faultnameformat=\"nodestate\">"), std::string::npos);
    EXPECT_EQ(block.find("<plate"), std::string::npos);
    EXPECT_EQ(block.find("<comment"), std::string::npos);
    EXPECT_NE(block.find("<node id=\"A\">"), std::string::npos);
    EXPECT_NE(block.find("<outline color=\"0000bb\" />"), std::string::npos);
    // B's own setting 1 is written as "node", while A's tag closes right after its id because A
    // has no setting.
    EXPECT_NE(block.find("<node id=\"B\" faultnameformat=\"node\">"), std::string::npos);
    // Only the outcome with a text of its own gets a state element.
    EXPECT_EQ(block.find("<state id=\"x\""), std::string::npos);
    EXPECT_NE(block.find("<state id=\"y\" faultname=\"F\" />"), std::string::npos);
}

TEST(LayoutWriter, SubmodelsComeBeforeNodesAndNodesBeforeTextBoxesAtEveryLevel) {
    KVR_network net;
    net.Header()->SetId("N");
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    const int outer = handler->AddSubmodel(KVR_network::kMainSubmodel, "Outer");
    const int inner = handler->AddSubmodel(outer, "Inner");
    for (int sub : {KVR_network::kMainSubmodel, outer, inner})
        handler->GetSubmodel(sub)->GetTextBoxes().AddTextBox(KVR_rectangle(0, 0, 2, 2), "t");
    // The nodes are added outer, inner, main, yet the inner one has to come first in the block, so
    // creation order can't give the expected text by chance.
    net.GetNode(AddCoin(net, "InOuter"))->SetSubmodel(outer);
    net.GetNode(AddCoin(net, "InInner"))->SetSubmodel(inner);
    AddCoin(net, "InMain");
    const std::string block = Block(net);
    std::string order;
    // The search starts at 1 to pass over the block's own opening tag at 0.
    for (size_t at = block.find('<', 1); at != std::string::npos; at = block.find('<', at + 1)) {
        // A tag name ends at a blank or a closing bracket, so the end tag of a submodel is kept
        // without its bracket.
        const std::string tag = block.substr(at, block.find_first_of(" >", at) - at);
        if (tag == "<submodel" || tag == "</submodel" || tag == "<textbox")
            order += tag + " ";
        else if (tag == "<node")
            order += block.substr(at, block.find('>', at) - at + 1) + " ";
    }
    EXPECT_EQ(order,
              "<submodel <submodel <node id=\"InInner\"> <textbox </submodel "
              "<node id=\"InOuter\"> <textbox </submodel <node id=\"InMain\"> <textbox ");
}

// Deeper than any call stack would take, had the walk been recursive.
TEST(LayoutWriter, DeeplyNestedSubmodelsAreWalkedWithoutRecursion) {
    KVR_network net;
    net.Header()->SetId("N");
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    int parent = KVR_network::kMainSubmodel;
    constexpr int kDepth = 2000;
    for (int i = 0; i < kDepth; ++i) {
        parent = handler->AddSubmodel(parent, ("S" + std::to_string(i)).c_str());
        ASSERT_GE(parent, 0);
    }
    const std::string block = Block(net);
    size_t opened = 0;
    // The slash of an end tag keeps it from matching, so each submodel counts once, at its
    // opening.
    for (size_t at = block.find("<submodel "); at != std::string::npos;
         at = block.find("<submodel ", at + 1))
        ++opened;
    EXPECT_EQ(opened, static_cast<size_t>(kDepth));
}

TEST(LayoutWriter, ACommentsLineFeedIsEscapedAndItsCarriageReturnDropped) {
    KVR_network net;
    net.Header()->SetId("N");
    // The line feed comes out as a backslash and an n. The final backslash is doubled, so that it
    // can't be taken for the start of an escape.
    net.GetNode(AddCoin(net, "A"))->GetInfo()->GetHeader().SetComment("one\r\ntwo\\");
    EXPECT_NE(Block(net).find("<comment>one\\ntwo\\\\</comment>"), std::string::npos);
}

}  // namespace
