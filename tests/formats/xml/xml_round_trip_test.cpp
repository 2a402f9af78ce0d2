// What the writer writes, the reading layer reads back: 8-bit text and attribute values byte
// for byte (less the control bytes XML cannot carry), numbers to 16 significant digits.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "formats/text/number_text.h"
#include "formats/xml/xml_writer.h"
#include "tests/formats/xml/xml_fixture.h"

namespace {

// Run once in the C locale and once under a comma-decimal one, when the machine has it.
class XmlRoundTrip : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "no locale " << GetParam();
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

INSTANTIATE_TEST_SUITE_P(Locales, XmlRoundTrip, ::testing::Values("C", "de_DE.UTF-8"));

TEST_P(XmlRoundTrip, TextAttributesAndNumbersReadBack) {
    std::string every;  // every byte XML can carry, in 8 bits
    for (int b = 1; b < 256; ++b)
        if (b == '\t' || b == '\n' || b == '\r' || b >= 0x20) every += static_cast<char>(b);
    const std::string freeText = "line 1\n\tline 2 \\ end\\";
    const std::vector<double> numbers = {0.1,  1.0 / 3,  -0.0,      1e-300,  4 * DBL_MIN, -DBL_MAX,
                                         1e16, HUGE_VAL, -HUGE_VAL, 123.456, std::nan("")};
    std::string path = ScratchPath("round.xml");
    {
        XmlWriter w;
        ASSERT_TRUE(w.Open(path.c_str()));
        {
            w.AddAttribute("v", every.c_str());
            w.AddAttribute("d", 1.0 / 3);
            XmlElementScope root(w, "r");
            w.WriteElement("p", freeText.c_str(), true);
            w.WriteDoubleList("t", numbers.data(), static_cast<int>(numbers.size()), nullptr, 0.5);
        }
        ASSERT_TRUE(w.Close());
    }

    vorne_test::BindingTree tree;
    XmlBinding* r = tree.Add("r", IXmlBinding::kStrict);
    r->AddAttribute("v", true);
    r->AddAttribute("d", true);
    r->AddChild(tree.Add("p", IXmlBinding::kInherit), IXmlBinding::kExactlyOne);
    r->AddChild(tree.Add("t", IXmlBinding::kInherit, true), IXmlBinding::kExactlyOne);
    std::string attribute, text;
    double d = 0;
    std::vector<double> read;
    tree.HandlerOf("r").onStart = [&](IXmlReader& reader) {
        reader.GetStringAttribute("v", attribute);
        reader.GetDoubleAttribute("d", d, 0.0);
    };
    tree.HandlerOf("p").onEnd = [&](IXmlReader& reader) { reader.GetElementText(text); };
    tree.HandlerOf("t").onText = [&](IXmlReader& reader) {
        double x = 0;
        vorne::ReadDoublePrefix(reader.GetCurrentFrame().c_str(), x);
        read.push_back(x);
    };
    vorne_test::ParseOutcome got = vorne_test::ParseFile(tree, r, path);
    ASSERT_TRUE(got.ok);
    EXPECT_TRUE(got.log.empty());
    EXPECT_EQ(attribute, every);
    EXPECT_NEAR(d, 1.0 / 3, 1e-16);
    EXPECT_EQ(text, freeText);
    ASSERT_EQ(read.size(), numbers.size());
    // 16 significant digits: equal to a relative 1e-15, and of the same class.
    for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(std::fpclassify(read[i]), std::fpclassify(numbers[i])) << i;
        EXPECT_EQ(std::signbit(read[i]), std::signbit(numbers[i])) << i;
        if (std::isfinite(numbers[i])) {
            EXPECT_LE(std::fabs(read[i] - numbers[i]), 1e-15 * std::fabs(numbers[i])) << i;
        }
    }
}

}  // namespace
