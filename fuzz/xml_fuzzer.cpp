// libFuzzer target for the XML reading layer: the input is parsed as a file against a small
// tree of bindings that uses every part of the layer (text token by token and whole, typed
// getters, the version check, strict and warning elements, a binding that is its own child),
// so that hostile XML meets the reader's checks and Expat's together.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/text/number_text.h"
#include "formats/xml/xml_reader.h"
#include "fuzz/read_write_read.h"
#include "vorne.h"

namespace {

class FuzzHandler : public IXmlHandler {
  public:
    explicit FuzzHandler(bool wantsText) : wantsText_(wantsText) {}

    void OnStart(IXmlReader& reader) override {
        int i = 0;
        double d = 0;
        bool b = false;
        std::string s;
        reader.GetIntAttribute("i", i, 0);
        reader.GetDoubleAttribute("d", d, 0.0);
        reader.GetBoolAttribute("b", b, false);
        reader.GetStringAttribute("version", s);
        if (!s.empty()) CheckFileVersion(reader, s.c_str(), "1.0");
    }
    void OnEnd(IXmlReader& reader) override {
        std::string text;
        reader.GetElementText(text);
        if (text == "stop") reader.Error("stop");
    }
    void OnText(IXmlReader& reader) override {
        double x = 0;
        vorne::ReadDoublePrefix(reader.GetCurrentFrame().c_str(), x);
    }
    bool WantsText() override { return wantsText_; }

  private:
    bool wantsText_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = FuzzScratchPath("in.xml");
    if (!WriteFuzzInput(input, data, size)) return 0;

    FuzzHandler tokens(true), whole(false);
    XmlBinding root(&whole, "r", IXmlBinding::kWarnUnknown);
    XmlBinding t(&tokens, "t", IXmlBinding::kInherit);
    XmlBinding p(&whole, "p", IXmlBinding::kStrictAttributes);
    XmlBinding k(&whole, "k", IXmlBinding::kStrict);
    XmlBinding n(&tokens, "n", IXmlBinding::kInherit);
    root.AddAttribute("version", true);
    root.AddAttribute("i", false);
    p.AddAttribute("d", false);
    p.AddAttribute("b", false);
    k.AddAttribute("i", true);
    root.AddChild(&t, IXmlBinding::kAnyNumber);
    root.AddChild(&p, IXmlBinding::kOptional);
    root.AddChild(&k, IXmlBinding::kAnyNumber);
    root.AddChild(&n, IXmlBinding::kAnyNumber);
    k.AddChild(&t, IXmlBinding::kOneOrMore);
    n.AddChild(&n, IXmlBinding::kAnyNumber);
    XmlReader reader;
    XmlErrorHandler errors("fuzz.xml");
    reader.Parse(input.c_str(), &root, &errors);
    return 0;
}
