/*
 * Checks that parse events reach the member functions of one plain object. A single test attaches
 * the root, a list and an item to the same Loader, parses a small file and compares the order in
 * which the members were called. The item's binding is made by the reader, so the test releases it
 * together with the reader.
 */
#include "formats/xml/xml_binding.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/xml/xml_reader.h"
#include "tests/support/scratch_file.h"

namespace {

// The two ways a loader attaches its members: bindings that are their own handlers, and
// handler objects whose bindings come from the reader.
struct Loader {
    void StartRoot(IXmlReader& reader) {
        reader.GetStringAttribute("id", id);
        calls += "start ";
    }
    void EndRoot(IXmlReader&) { calls += "end "; }
    void Number(IXmlReader& reader) { calls += "[" + reader.GetCurrentFrame() + "] "; }
    void EndItem(IXmlReader& reader) {
        std::string text;
        reader.GetElementText(text);
        calls += "item:" + text + " ";
    }
    std::string id, calls;
};

TEST(XmlBinding, LoadersMembersReceiveTheEvents) {
    Loader loader;
    XmlHandler<Loader> root(&loader, "r", IXmlBinding::kStrict, &Loader::StartRoot,
                            &Loader::EndRoot);
    XmlHandler<Loader> list(&loader, "l", IXmlBinding::kInherit, nullptr, nullptr, &Loader::Number);
    XmlDelegator<Loader> items(&loader, nullptr, &Loader::EndItem);
    EXPECT_FALSE(root.WantsText());
    EXPECT_TRUE(list.WantsText());
    EXPECT_FALSE(items.WantsText());

    IXmlReader* reader = new XmlReader;
    XmlBinding* item = reader->CreateBinding(&items, "i", IXmlBinding::kInherit);
    root.AddAttribute("id", true);
    root.AddChild(&list, IXmlBinding::kOptional);
    root.AddChild(item, IXmlBinding::kAnyNumber);
    root.AddChild(nullptr, IXmlBinding::kExactlyOne);  // ignored
    std::string path = WriteScratch("in.xml", "<r id='x'><l>1 2</l><i>a\\tb</i><i/></r>");
    EXPECT_TRUE(reader->Parse(path.c_str(), &root, nullptr));
    EXPECT_EQ(loader.id, "x");
    // The file holds a backslash and a t in the first i, which GetElementText turns into a tab.
    // The empty second i still ends, so it leaves an item with empty text.
    EXPECT_EQ(loader.calls, "start [1] [2] item:a\tb item: end ");
    item->Release();
    reader->Release();
}

}  // namespace
