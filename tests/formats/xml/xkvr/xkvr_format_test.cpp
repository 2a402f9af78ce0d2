/*
 * Checks the static tables that describe the format and the small readers for words and numbers.
 * FormatBindings turns the tables into a binding tree without handlers, so whole documents can be
 * run through the XML layer and judged by the answer and the log alone, with no network built. The
 * table test guards the index order on which that tree relies. The word and number tests call
 * their functions directly, including with null, empty and malformed text.
 */
#include "formats/xml/xkvr/xkvr_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/xml/xml_reader.h"
#include "tests/formats/xml/xml_fixture.h"

namespace {

using namespace vorne::xkvr;

// An element's value doubles as its position in kElementRules and in bindings_;
// TheTreeIsWellFormed checks that order.
int Index(Element e) {
    return static_cast<int>(e);
}

// The format's tree as bindings of the reading layer, handlers left out.
class FormatBindings {
  public:
    // The bindings are all made first, in table order, because the two loops after that find
    // parents, children and attribute owners by index.
    FormatBindings() {
        for (const ElementRule& rule : kElementRules)
            bindings_.push_back(std::make_unique<XmlBinding>(nullptr, rule.name, rule.flags));
        for (size_t i = 0; i < kChildRuleCount; ++i) {
            const ChildRule& rule = kChildRules[i];
            bindings_[Index(rule.parent)]->AddChild(bindings_[Index(rule.child)].get(),
                                                    rule.occurrence);
        }
        for (size_t i = 0; i < kAttributeRuleCount; ++i) {
            const AttributeRule& rule = kAttributeRules[i];
            bindings_[Index(rule.element)]->AddAttribute(rule.name, rule.required);
        }
    }
    // The pointer is borrowed; the FormatBindings object has to live until parsing is over.
    XmlBinding* Root() { return bindings_[Index(Element::kRoot)].get(); }

  private:
    // Children are linked by raw pointer. Holding each binding by unique_ptr keeps its address
    // fixed while the vector grows.
    std::vector<std::unique_ptr<XmlBinding>> bindings_;
};

TEST(XkvrFormat, TheTreeIsWellFormed) {
    for (int i = 0; i < kElementCount; ++i) {
        EXPECT_EQ(Index(kElementRules[i].element), i);
        EXPECT_NE(std::string(kElementRules[i].name), "");
    }
    // A lookup takes the first child of a name, so no parent may have two.
    std::set<std::pair<int, std::string>> children;
    for (size_t i = 0; i < kChildRuleCount; ++i) {
        const ChildRule& rule = kChildRules[i];
        ASSERT_LT(Index(rule.child), kElementCount);
        ASSERT_LT(Index(rule.parent), kElementCount);
        // The key holds the child's name and not its Element value, as two elements may share a
        // name: a cpt under nodes and a cpt under dynamic have different rules.
        EXPECT_TRUE(children.insert({Index(rule.parent), ElementName(rule.child)}).second)
            << ElementName(rule.parent) << "/" << ElementName(rule.child);
    }
    std::set<std::pair<int, std::string>> attributes;
    for (size_t i = 0; i < kAttributeRuleCount; ++i)
        EXPECT_TRUE(
            attributes.insert({Index(kAttributeRules[i].element), kAttributeRules[i].name}).second)
            << kAttributeRules[i].name;
    const NodeKind* cpt = FindNodeKind("cpt");
    ASSERT_NE(cpt, nullptr);
    EXPECT_EQ(cpt->typeCode, 18);
    EXPECT_TRUE(cpt->hasStates);
    EXPECT_STREQ(ElementName(cpt->temporal), "cpt");
    EXPECT_EQ(FindNodeKind("maux")->typeCode, 520);
    // parents is an element of the format but no kind of node, so the lookup gives null.
    EXPECT_EQ(FindNodeKind("parents"), nullptr);
}

TEST(XkvrFormat, AFileWithEveryElementReadsWithoutAWarning) {
    FormatBindings format;
    vorne_test::BindingTree unused;
    vorne_test::ParseOutcome got = vorne_test::ParseFile(
        unused, format.Root(), VORNE_TEST_DATA "/formats/xml/xkvr/models/every_element.xkvr");
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.log, std::vector<std::string>{});
}

TEST(XkvrFormat, TheTreeEnforcesOccurrencesAndWarnsOfTheUnknown) {
    struct Case {
        const char* xml;
        std::vector<std::string> log;
    };
    // Columns count from 0. In the first row the root tag takes 28 characters, nodes 7, the cpt
    // tag 12 and the state 15, so the closing cpt tag stands at 62, where a missing required child
    // is noticed.
    const Case cases[] = {
        {"<vorne version='1.0' id='n'><nodes><cpt id='a'><state id='s'/></cpt></nodes></vorne>",
         {"-103 Error at 1, 62 while loading t.xml: Required element 'probabilities' not present "
          "in element 'cpt'"}},
        {"<vorne version='1.0' id='n'><nodes><utility id='u'><utilities/><state id='s'/>"
         "</utility></nodes></vorne>",
         {"-100 Warning: Ignored unknown element 'state' at 1, 63 while loading t.xml"}},
        {"<vorne version='1.0' id='n' colour='red'><dynamic/></vorne>",
         {"-100 Warning: Ignored unknown attribute 'colour' in 'vorne' at 1, 0 while loading "
          "t.xml",
          "-103 Error at 1, 41 while loading t.xml: Required attribute 'numslices' not found in "
          "element 'dynamic'"}},
        {"<vorne version='1.0' id='n'><dynamic numslices='2'><cpt id='a' order='1'>"
         "<probabilities/></cpt></dynamic></vorne>",
         {"-103 Error at 1, 89 while loading t.xml: Required element 'parents' not present in "
          "element 'cpt'"}},
        {"<vorne version='1.0' id='n'><nodes/><nodes/></vorne>",
         {"-103 Error at 1, 36 while loading t.xml: Multiple occurences of 'nodes' not allowed "
          "in 'vorne'"}},
    };
    for (const Case& c : cases) {
        FormatBindings format;
        vorne_test::BindingTree unused;
        vorne_test::ParseOutcome got = vorne_test::ParseText(unused, format.Root(), c.xml);
        // The read is expected to succeed when the last line starts with -100, a warning. The row
        // with the unknown colour logs a warning first and an error last, so it fails.
        EXPECT_EQ(got.ok, c.log.back().rfind("-100", 0) == 0) << c.xml;
        EXPECT_EQ(got.log, c.log) << c.xml;
    }
}

TEST(XkvrFormat, WordsHaveTheirCodes) {
    struct Case {
        const char* text;
        bool known;
        int code;
    };
    const Case diagTypes[] = {
        {"target", true, 0},          {"observation", true, 1},          {"auxiliary", true, 2},
        {"", true, kDefaultDiagType}, {nullptr, true, kDefaultDiagType}, {"Target", false, -1}};
    for (const Case& c : diagTypes) {
        int code = -1;
        EXPECT_EQ(WordCode(kDiagTypeWords, c.text, kDefaultDiagType, code), c.known);
        // A refused word is checked by the answer alone. Null and empty text count as known and
        // give the default.
        if (c.known) {
            EXPECT_EQ(code, c.code);
        }
    }
    int code = -1;
    EXPECT_TRUE(WordCode(kDynamicWords, "plate", kDefaultDynamic, code));
    EXPECT_EQ(code, kPlate);
    EXPECT_TRUE(WordCode(kFunctionWords, "singlefault", kDefaultFunction, code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(WordCode(kGateTypeWords, "barrier", 0, code));
    EXPECT_EQ(code, 3);
    EXPECT_STREQ(WordText(kGateTypeWords, 0), "inhibitor");
    EXPECT_STREQ(WordText(kDynamicWords, 2), "terminal");
    // A code without a word gives null.
    EXPECT_EQ(WordText(kDynamicWords, 4), nullptr);
}

TEST(XkvrFormat, ValueSyntaxTakesWholeNumbersOnly) {
    struct Case {
        const char* text;
        bool item, integer, single;
        double value;
    };
    // Only ReadSingleNumber takes a leading blank, and a trailing one is refused by all three
    // readers. The value column counts just where integer or single is true.
    const Case cases[] = {
        {"0.5", true, false, true, 0.5},      {"-12", true, true, true, -12},
        {"+3", true, true, true, 3},          {"1e5", true, false, true, 1e5},
        {"1.5x", false, false, false, 1.5},   {"12.", true, false, true, 12},
        {".5", true, false, true, 0.5},       {"1,5", false, false, false, 1},
        {" 2", false, false, true, 2},        {"2 ", false, false, false, 2},
        {"", false, false, false, 0},         {"  ", false, false, false, 0},
        {"abc", false, false, false, 0},      {"0x1A", false, false, false, 0},
        {"inf", true, false, true, HUGE_VAL}, {"-inf", true, false, true, -HUGE_VAL},
        {"n/a", false, false, false, 0},
    };
    for (const Case& c : cases) {
        double x = -1;
        EXPECT_EQ(ReadNumberItem(c.text, x), c.item) << c.text;
        int n = -1;
        EXPECT_EQ(ReadIntegerItem(c.text, n), c.integer) << c.text;
        if (c.integer) {
            EXPECT_EQ(n, c.value);
        }
        double single = -1;
        EXPECT_EQ(ReadSingleNumber(c.text, single), c.single) << c.text;
        if (c.single) {
            EXPECT_EQ(single, c.value) << c.text;
        }
    }
    double x = 0;
    EXPECT_TRUE(ReadNumberItem("nan", x));
    // NaN is unequal to itself, so it is tested with isnan and not in the table.
    EXPECT_TRUE(std::isnan(x));
    int n = 0;
    EXPECT_TRUE(ReadIntegerItem("99999999999", n));
    // An integer too large for an int is clamped to the maximum and still accepted.
    EXPECT_EQ(n, 2147483647);
}

}  // namespace
