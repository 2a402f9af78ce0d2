/*
 * Loads and saves whole networks through KVR_network and checks what a caller sees: the returned
 * status, the logged lines and the state of the network afterwards. The format comes from an
 * explicit code or from the file extension, and the last argument settles who reads the extensions
 * element. Each LogWatch is created before the calls it observes, so an exact comparison of its
 * lines also catches unexpected messages.
 */
#include "formats/xml/xkvr/xkvr_speaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "formats/format_table.h"
#include "formats/xml/xkvr/xkvr_loader.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

const char kTwoNodes[] =
    "<?xml version=\"1.0\"?>\n<vorne version=\"1.0\" id=\"Net\"><nodes>"
    "<cpt id=\"A\"><state id=\"a0\"/><state id=\"a1\"/><probabilities>0.5 0.5</probabilities></cpt>"
    "<cpt id=\"B\"><parents>A</parents><state id=\"b0\"/><state id=\"b1\"/>"
    "<probabilities>0.5 0.5 0.5 0.5</probabilities></cpt></nodes>\n"
    "<extensions><marlo version=\"1.0\"><node id=\"A\"/></marlo></extensions></vorne>\n";

TEST(XkvrSpeaker, ReadsByCodeAndTheGraphTestsAreOnAgainAfterwards) {
    // The name ends in .xml rather than .xkvr, so this load rests on the format code passed below.
    const std::string path = WriteScratch("model.xml", kTwoNodes);
    KVR_network net;
    ASSERT_EQ(net.ReadFile(path.c_str(), kFormatXkvr, NoLayoutHandler()), kNoError);
    EXPECT_EQ(net.GetLoadFlags(), 0);
    const int a = net.FindNode("A"), b = net.FindNode("B");
    // The file makes A a parent of B, so an arc from B to A is the one a working graph check has
    // to refuse.
    EXPECT_NE(net.AddArc(b, a), kNoError);  // would close a cycle
    EXPECT_LT(net.AddNode(18, "A"), 0);     // identifier in use
}

TEST(XkvrSpeaker, EveryFailureIsAFileError) {
    KVR_network net;
    LogWatch watch;
    const std::string missing = ScratchPath("missing.xkvr");
    EXPECT_EQ(net.ReadFile(missing.c_str(), kFormatByExtension, nullptr), kFileIoFailed);
    EXPECT_EQ(watch.Lines(), (std::vector<std::string>{"-103 Error at 0, 0 while loading " +
                                                       missing + ": Can't open file " + missing}));
    const std::string out = ScratchPath("no_such_folder") + "/out.xkvr";
    EXPECT_EQ(net.WriteFile(out.c_str(), kFormatByExtension, nullptr), kFileIoFailed);
}

// Counts the layout blocks handed to it and reads the node identifier it names.
class LayoutRoot : public XmlBinding, public IXmlHandler {
  public:
    LayoutRoot() : XmlBinding(this, "marlo", IXmlBinding::kWarnUnknown) {
        AddAttribute("version", true);
        AddChild(&node_, IXmlBinding::kAnyNumber);
        // The constructor body runs after node_ has been built, so its address can be handed to
        // AddChild and its attribute declared here.
        node_.AddAttribute("id", true);
    }
    void OnStart(IXmlReader&) override { ++blocks; }
    void OnEnd(IXmlReader&) override {}

    int blocks = 0;

  private:
    // With no handler of its own, a node element does not call OnStart. The sample has one marlo
    // holding one node, so counting both would give 2 instead of 1.
    XmlBinding node_{nullptr, "node", IXmlBinding::kInherit};
};

TEST(XkvrSpeaker, ACallersLayoutBindingReadsTheExtensions) {
    const std::string path = WriteScratch("model.xkvr", kTwoNodes);
    KVR_network net;
    LayoutRoot layout;
    LogWatch watch;
    // LayoutRoot has two bases whose parts may lie at different addresses, so the cast names the
    // one to pass.
    EXPECT_EQ(net.ReadFile(path.c_str(), kFormatByExtension, static_cast<XmlBinding*>(&layout)),
              kNoError);
    EXPECT_EQ(layout.blocks, 1);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
}

TEST(XkvrSpeaker, AFileOfEveryBuiltKindLoadsByItsExtension) {
    KVR_network net;
    LogWatch watch;
    EXPECT_EQ(net.ReadFile(Fixture("formats/xml/xkvr/models/built_kinds.xkvr").c_str(),
                           kFormatByExtension, nullptr),
              kNoError);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
    // These counts describe the fixture model, so a change to that file has to be matched here.
    EXPECT_EQ(net.GetNumberOfNodes(), 14);
    EXPECT_EQ(net.GetEpisParams().proplen, 6);
    EXPECT_EQ(net.GetNumberOfSlices(), 4);
    EXPECT_EQ(net.GetNumberOfCases(), 1);
}

}  // namespace
