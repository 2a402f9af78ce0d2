/*
 * Exercises the small record classes that hold descriptive data: headers, creation details, user
 * properties, documentation links, screen appearance and text boxes. The tests share a pattern:
 * fill a record through its setters, copy or assign it, clean up or change one side, and check
 * that the other side and the status codes are as expected. Records that keep two parallel lists
 * are also put out of step on purpose to see CheckConsistency notice. Refusals that log a message
 * are measured against the shared error log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/node/node.h"
#include "core/records/creation.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/text_box_list.h"
#include "core/records/user_properties.h"

namespace {

const char* LastLogged() {
    return KVR_errorLog::Instance()->GetLastMessage();
}

// The log is one shared instance that other tests also write to, so callers compare the count
// before and after a call and never expect a fixed number.
int LoggedCount() {
    return KVR_errorLog::Instance()->GetNumberOfMessages();
}

TEST(HeaderSetId, IdentifierRuleAndItsMessage) {
    KVR_header header;
    struct Case {
        const char* id;
        int status;
    };
    // A leading @ is accepted, and a hyphen may follow it as in @x-y. A leading digit, a space, an
    // empty text and null are refused with -30, each adding one message to the log.
    const Case cases[] = {{"Rain", 0}, {"@aux", 0},    {"@x-y", 0},  {"9lives", -30},
                          {"", -30},   {nullptr, -30}, {"a b", -30}, {"a_1", 0}};
    for (const Case& c : cases) {
        int before = LoggedCount();
        EXPECT_EQ(header.SetId(c.id), c.status) << (c.id ? c.id : "null");
        if (c.status) {
            EXPECT_EQ(LoggedCount(), before + 1);
            EXPECT_STREQ(LastLogged(), "Illegal identifier");
        } else {
            EXPECT_STREQ(header.GetId(), c.id);
        }
    }
    EXPECT_STREQ(header.GetId(), "a_1");         // refusals keep the identifier
    // SetId receives a pointer into the buffer it is about to replace, so the new text has to be
    // copied before the old one is released.
    EXPECT_EQ(header.SetId(header.GetId()), 0);  // its own text, through its own buffer
    EXPECT_STREQ(header.GetId(), "a_1");
}

TEST(HeaderSetId, OwnerWithoutNetworkNeedsNoConsent) {
    // The null last argument leaves the node without a network, and SetId has to cope with an
    // owner that has none to ask.
    KVR_node node(0, -1, nullptr);
    KVR_header header;
    header.SetOwner(&node);
    EXPECT_EQ(header.SetId("Alone"), 0);
    EXPECT_STREQ(header.GetId(), "Alone");
}

TEST(HeaderCopy, CopiesTextsButNotOwnerAndChecksConsistency) {
    KVR_node node(0, -1, nullptr);
    KVR_header source;
    source.SetId("Rain");
    source.SetName("Rain today");
    source.SetComment(nullptr);
    source.SetOwner(&node);
    KVR_header copy(source);
    EXPECT_STREQ(copy.GetId(), "Rain");
    EXPECT_STREQ(copy.GetName(), "Rain today");
    // A null text is copied as null and does not turn into an empty string.
    EXPECT_EQ(copy.GetComment(), nullptr);
    EXPECT_EQ(copy.GetOwner(), nullptr);
    // EXPECT_NE on two char pointers compares addresses, not text, so this proves that the copy
    // has its own buffer.
    EXPECT_NE(copy.GetId(), source.GetId());

    KVR_header noId;  // an id-less source copies as id-less, without a logged refusal
    // SetId(nullptr) would log a refusal, so an unchanged count shows that Assign does not send a
    // missing identifier through that check.
    int before = LoggedCount();
    EXPECT_EQ(copy.Assign(noId), 0);
    EXPECT_EQ(copy.GetId(), nullptr);
    EXPECT_EQ(LoggedCount(), before);

    copy.CheckConsistency(0);
    EXPECT_FALSE(copy.IsConsistent());
    copy.SetId("@aux");
    copy.CheckConsistency(0);
    EXPECT_TRUE(copy.IsConsistent());

    source.CleanUp(0);
    EXPECT_EQ(source.GetId(), nullptr);
    EXPECT_EQ(source.GetName(), nullptr);
    EXPECT_EQ(source.GetOwner(), nullptr);
}

TEST(Creation, TextsCopiedAndCleared) {
    KVR_creation creation;
    creation.SetCreator("Ann");
    creation.SetCreated("2001-02-03");
    KVR_creation copy(creation);
    EXPECT_STREQ(copy.GetCreator(), "Ann");
    EXPECT_STREQ(copy.GetCreated(), "2001-02-03");
    // The modification text was never set, so it is null in the copy too.
    EXPECT_EQ(copy.GetModified(), nullptr);
    creation.CleanUp(0);
    EXPECT_EQ(creation.GetCreator(), nullptr);
    EXPECT_TRUE(creation.IsReady());
}

// Renders each pair as name=value. A null value is shown as <null> because appending a null char
// pointer to a std::string is undefined, and it keeps null distinct from an empty text.
std::vector<std::string> NamesAndValues(const KVR_userProperties& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.GetNumberOfProperties(); ++i)
        out.push_back(std::string(p.GetPropertyName(i)) + "=" +
                      (p.GetPropertyValue(i) ? p.GetPropertyValue(i) : "<null>"));
    return out;
}

using Texts = std::vector<std::string>;

TEST(UserProperties, ReAddedNameMovesToTheEnd) {
    KVR_userProperties p;
    EXPECT_EQ(p.AddProperty("a", "1"), 0);
    EXPECT_EQ(p.AddProperty("b", "2"), 0);
    EXPECT_EQ(p.AddProperty("a", "3"), 0);
    EXPECT_EQ(NamesAndValues(p), (Texts{"b=2", "a=3"}));
    EXPECT_EQ(p.FindProperty("a"), 1);
    EXPECT_EQ(p.FindProperty("A"), kOutOfRange);
    EXPECT_EQ(p.FindProperty(nullptr), kOutOfRange);

    // The name rule is stricter than the one for header identifiers: @x is refused here, though a
    // header takes names starting with @.
    for (const char* bad : {"my prop", "", "1st", "@x"}) {
        EXPECT_EQ(p.AddProperty(bad, "v"), kOutOfRange) << bad;
    }
    EXPECT_EQ(p.AddProperty(nullptr, "v"), kOutOfRange);
    EXPECT_EQ(NamesAndValues(p), (Texts{"b=2", "a=3"}));

    EXPECT_EQ(p.InsertProperty(0, "b", "20"), 0);  // same name at pos: only the value
    EXPECT_EQ(p.InsertProperty(0, "c", nullptr), 0);
    // The list is c, b, a. Taking out the old b at 1 shifts position 3 down to 2, so the new b
    // lands after a and the result is c, a, b.
    EXPECT_EQ(p.InsertProperty(3, "b", "21"), 0);  // before pos: ends where pos pointed
    EXPECT_EQ(NamesAndValues(p), (Texts{"c=<null>", "a=3", "b=21"}));
    EXPECT_EQ(p.InsertProperty(7, "d", "x"), kOutOfRange);
    EXPECT_EQ(p.GetNumberOfProperties(), 3);

    EXPECT_EQ(p.ChangePropertyValue(1, "30"), 0);
    EXPECT_EQ(p.DeleteProperty(0), 0);
    EXPECT_EQ(p.DeleteProperty(5), kOutOfRange);
    EXPECT_EQ(NamesAndValues(p), (Texts{"a=30", "b=21"}));

    KVR_userProperties copy(p);
    EXPECT_TRUE(copy.IsReady());
    EXPECT_EQ(NamesAndValues(copy), NamesAndValues(p));
    KVR_userProperties assigned;
    // Gives the target a property of its own, to show that Assign replaces the contents and does
    // not append to them.
    assigned.AddProperty("z", "0");
    EXPECT_EQ(assigned.Assign(p), 0);
    EXPECT_EQ(NamesAndValues(assigned), NamesAndValues(p));
    p.CleanUp(0);
    EXPECT_EQ(p.GetNumberOfProperties(), 0);
    EXPECT_EQ(copy.GetNumberOfProperties(), 2);
}

TEST(UserProperties, ConsistentWhenNamesValidAndCountsMatch) {
    KVR_userProperties p;
    p.AddProperty("a", "1");
    p.CheckConsistency(0);
    EXPECT_TRUE(p.IsConsistent());
    // Adding to the value list directly bypasses AddProperty and leaves two values for one name.
    p.GetValues().Add("orphan");
    p.CheckConsistency(0);
    EXPECT_FALSE(p.IsConsistent());
}

TEST(Documentation, PairsStayInStep) {
    KVR_documentation doc;
    EXPECT_EQ(doc.AddDocument("Manual", "http://x/manual"), 0);
    EXPECT_EQ(doc.AddDocument("Notes", nullptr), 0);
    EXPECT_EQ(doc.GetNumberOfDocuments(), 2);
    EXPECT_EQ(doc.SetDocumentPath(1, "notes.txt"), 0);
    EXPECT_STREQ(doc.GetPath(1), "notes.txt");
    doc.CheckConsistency(0);
    EXPECT_TRUE(doc.IsConsistent());

    KVR_documentation copy(doc);
    EXPECT_STREQ(copy.GetTitle(0), "Manual");
    // Self-assignment must keep both documents; emptying the target before reading the source
    // would lose them.
    EXPECT_EQ(copy.Assign(copy), 0);
    EXPECT_EQ(copy.GetNumberOfDocuments(), 2);

    // Three titles now face two paths, which the check must report.
    doc.GetTitles().Add("Lonely");
    doc.CheckConsistency(0);
    EXPECT_FALSE(doc.IsConsistent());
    doc.CleanUp(0);
    EXPECT_EQ(doc.GetNumberOfDocuments(), 0);
}

TEST(ScreenInfo, NewOnesAreUnsetAndMergeFillsOnlyUnset) {
    KVR_screenInfo info;
    EXPECT_TRUE(info.IsReady());
    // The marker for "not set" cannot be 0, because 0 is a real value: font colour 0 from look is
    // merged below.
    EXPECT_EQ(KVR_screenInfo::kUnset, static_cast<int>(0x80000001u));
    for (int v : {info.GetColor(), info.GetSelColor(), info.GetFont(), info.GetFontColor(),
                  info.GetBorderThickness(), info.GetBorderColor()})
        EXPECT_EQ(v, KVR_screenInfo::kUnset);
    EXPECT_EQ(info.GetArcFlags(), 3);

    KVR_screenInfo look;
    look.GetPosition().Set(1, 2, 76, 36);
    look.SetColor(0xF7F6E5);
    look.SetSelColor(0xBBBBBB);
    look.SetFont(1);
    look.SetFontColor(0);
    look.SetBorderThickness(1);
    look.SetBorderColor(0xBB0000);
    look.SetArcFlags(0);

    info.SetFont(5);
    // Only the zero width counts as unset, so the merge gives 76 from look but keeps 100, 200 and
    // the height 50.
    info.GetPosition().Set(100, 200, 0, 50);
    EXPECT_EQ(info.MergeUnset(look), 0);
    EXPECT_EQ(info.GetColor(), 0xF7F6E5);
    EXPECT_EQ(info.GetFont(), 5);
    EXPECT_EQ(info.GetFontColor(), 0);
    EXPECT_EQ(info.GetBorderThickness(), 1);
    EXPECT_EQ(info.GetBorderColor(), 0xBB0000);
    EXPECT_EQ(info.GetPosition(), KVR_rectangle(100, 200, 76, 50));
    // The flags have no unset state here: info keeps its 3 even though look holds 0.
    EXPECT_EQ(info.GetArcFlags(), 3);

    KVR_screenInfo copy(look);
    EXPECT_EQ(copy.GetPosition(), KVR_rectangle(1, 2, 76, 36));
    EXPECT_EQ(copy.GetArcFlags(), 0);
    EXPECT_EQ(copy.GetBorderColor(), 0xBB0000);
}

TEST(TextBoxList, NeverReadyButItsListsAre) {
    KVR_textBoxList boxes;
    EXPECT_FALSE(boxes.IsReady());
    EXPECT_EQ(boxes.AddTextBox(KVR_rectangle(1, 2, 3, 4), "hello"), 0);
    EXPECT_EQ(boxes.GetNumberOfBoxes(), 1);
    EXPECT_STREQ(boxes.GetTexts()[0], "hello");
    EXPECT_EQ(boxes.GetPositions()[0], KVR_rectangle(1, 2, 3, 4));
    // Neither a readiness check nor a clean-up makes the list itself ready, although its text list
    // is ready after both.
    boxes.CheckReadiness(1);
    boxes.CleanUp(1);
    EXPECT_FALSE(boxes.IsReady());
    EXPECT_TRUE(boxes.GetTexts().IsReady());
    EXPECT_EQ(boxes.GetNumberOfBoxes(), 0);
}

}  // namespace
