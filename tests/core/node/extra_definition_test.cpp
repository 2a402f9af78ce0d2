// Diagnostic extra definitions: defaults, fault labels unique in the network, lists read from
// files, default outcome and fault states, and per-outcome lists that keep one entry per
// outcome whatever happens to the node.
#include <functional>

#include "core/base/array.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "tests/core/values/values_fixture.h"

namespace vorne_test {
namespace {

class ExtraDefinitions : public ValuesFixture {
  protected:
    // Builds the list arguments for the calls below. The order of the items matters, since item i
    // is meant for outcome i.
    static KVR_stringArray Strings(std::initializer_list<const char*> items) {
        KVR_stringArray out;
        for (const char* s : items) out.Add(s);
        return out;
    }
};

// b has three outcomes, so entry 2 is its last one and index 3 lies just beyond. GetDocumentation
// answers null there, so a caller has to check the pointer before using it.
TEST_F(ExtraDefinitions, NewNodesHaveOneEmptyEntryPerOutcome) {
    KVR_extraDefinition* extra = Extra(b);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Items(extra->GetFaultStates()));
    EXPECT_EQ((std::vector<std::string>{"", "", ""}), Texts(extra->GetFaultLabels()));
    EXPECT_EQ(3, extra->GetFaultNames().NumItems());
    EXPECT_EQ(3, extra->GetStateComments().NumItems());
    EXPECT_EQ(KVR_extraDefinition::kAuxiliary, extra->troubleType);
    EXPECT_EQ(4, extra->showAs);
    EXPECT_EQ(0, extra->GetDefaultOutcome());
    EXPECT_NE(nullptr, extra->GetDocumentation(2));
    EXPECT_EQ(nullptr, extra->GetDocumentation(3));
    // Utility nodes keep no per-outcome entries.
    EXPECT_EQ(0, Extra(u)->GetNumberOfEntries());
    EXPECT_EQ(0, Extra(u)->GetFaultLabels().NumItems());
}

TEST_F(ExtraDefinitions, FaultLabelsAreIdentifiersUniqueInTheNetwork) {
    // The cases below run against this label. Node 0 holds f1 at outcome 0, which blocks it for
    // node 1 and for node 0's own outcome 1, but not for outcome 0 itself.
    ASSERT_EQ(0, Extra(a)->SetFaultLabel(0, "f1"));
    struct Case {
        int h, i;
        const char* label;
        int loadFlags;
        int status;
    } cases[] = {
        {1, 0, "", 0, 0},     {1, 1, "", 0, 0},      {1, 0, "f1", 0, -2}, {1, 0, "1x", 0, -2},
        {0, 1, "f1", 0, -2},  {0, 0, "f1", 0, 0},    {1, 0, "f2", 0, 0},  {1, 1, "f2", 0, -2},
        {1, 3, "f3", 0, -2},  {1, 0, nullptr, 0, 0}, {1, 0, "f1", 1, 0},  {1, 1, "1x", 4, 0},
        {1, -1, "f4", 1, -2},
    };
    // The cases build on each other and must stay in this order. Empty labels may repeat, so they
    // never count as taken. Node 1 gets f2 at outcome 0, which is why f2 is then refused at
    // outcome 1, and index 3 is refused because the node has three outcomes. Load flag 1 lets the
    // duplicate f1 through and flag 4 lets 1x through, but the index -1 is refused even with flag
    // 1 set.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.h) + "/" + std::to_string(k.i) + " " +
                     (k.label ? k.label : "null"));
        net.SetLoadFlags(k.loadFlags);
        EXPECT_EQ(k.status, Extra(k.h)->SetFaultLabel(k.i, k.label));
        // Puts strict checking back, so that the last case does not leave its load flag set for
        // the checks after the loop.
        net.SetLoadFlags(0);
    }
    EXPECT_EQ((std::vector<std::string>{"f1", "1x", ""}), Texts(Extra(b)->GetFaultLabels()));
    // The second argument is the node left out of the search. f1 is also on a, so it counts as
    // used when b is left out. 1x is on b alone, so it is free when b is left out and used when a
    // is.
    EXPECT_EQ(1, Extra(b)->IsFaultLabelUsed("f1", b));
    EXPECT_EQ(0, Extra(b)->IsFaultLabelUsed("1x", b));
    EXPECT_EQ(1, Extra(a)->IsFaultLabelUsed("1x", a));
}

TEST_F(ExtraDefinitions, UniqueLabelsCountFromTheNetworksOutcomes) {
    // 2 + 3 + 3 + 2 + 0 + 2 outcomes.
    std::string label;
    // The first number tried is the sum 12 plus 1, so the result is fault13 even though no label
    // starting with fault exists yet. The call makes a label without storing it, and the next step
    // has to set it.
    EXPECT_EQ(0, Extra(a)->MakeUniqueFaultLabel("fault", label));
    EXPECT_EQ("fault13", label);
    ASSERT_EQ(0, Extra(a)->SetFaultLabel(1, "fault13"));
    ASSERT_EQ(0, Extra(c)->SetFaultLabel(0, "fault14"));
    // With 13 held by a and 14 held by c, the search moves on to 15. It therefore looks at the
    // labels of other nodes and not just at those of the node asked.
    EXPECT_EQ(0, Extra(b)->MakeUniqueFaultLabel("fault", label));
    EXPECT_EQ("fault15", label);

    // A read list: a refused label is numbered from the network's outcome count; a label
    // beyond the outcomes is refused, the labels before it are kept.
    EXPECT_EQ(-2, Extra(b)->FixFaultLabels(Strings({"ok", "fault13", "ok"})));
    // The number is appended to the refused text as it stands. fault13 is already on a and becomes
    // fault1313, and the second ok clashes with the first item of the same list and becomes ok13.
    // The status is -2 although all three entries were filled.
    EXPECT_EQ((std::vector<std::string>{"ok", "fault1313", "ok13"}),
              Texts(Extra(b)->GetFaultLabels()));
    // d has two outcomes, so x and y are stored and z is the label that causes the -2.
    EXPECT_EQ(-2, Extra(d)->FixFaultLabels(Strings({"x", "y", "z"})));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Texts(Extra(d)->GetFaultLabels()));
    // A list shorter than the outcomes changes just the entries it covers, so y stays at outcome
    // 1. To clear an entry the list needs an empty string in its place, as the last call shows.
    EXPECT_EQ(0, Extra(d)->FixFaultLabels(Strings({"v"})));
    EXPECT_EQ((std::vector<std::string>{"v", "y"}), Texts(Extra(d)->GetFaultLabels()));
    EXPECT_EQ(0, Extra(d)->FixFaultLabels(Strings({"x", ""})));
    EXPECT_EQ((std::vector<std::string>{"x", ""}), Texts(Extra(d)->GetFaultLabels()));
}

TEST_F(ExtraDefinitions, SettersRefuseWhatDoesNotFitTheOutcomes) {
    KVR_extraDefinition* extra = Extra(b);
    // The valid outcomes of b are 0 to 2. The two refused calls that follow must leave this 2 in
    // place.
    ASSERT_EQ(0, extra->SetDefaultOutcome(2));
    EXPECT_EQ(-2, extra->SetDefaultOutcome(3));
    EXPECT_EQ(-2, extra->SetDefaultOutcome(-1));
    EXPECT_EQ(2, extra->GetDefaultOutcome());

    EXPECT_EQ(-2, extra->SetFaultStates(Order({1, 1})));
    // Any value other than 0 is stored as 1, so the 7 reads back as 1. The list before it is
    // refused because it has two items for three outcomes.
    EXPECT_EQ(0, extra->SetFaultStates(Order({0, 7, 1})));
    EXPECT_EQ((std::vector<int>{0, 1, 1}), Items(extra->GetFaultStates()));
    EXPECT_EQ(0, extra->SetFaultState(0, 1));
    EXPECT_EQ(-2, extra->SetFaultState(3, 1));
    EXPECT_EQ(1, extra->IsFaultState(0));
    // A position beyond the outcomes reads as no fault state, not as an error status, so the
    // answer alone does not tell a caller that the index was wrong.
    EXPECT_EQ(0, extra->IsFaultState(9));

    // Pointers to members let one loop hold the three kinds of text list to the same rules: the
    // same index range, the same full length for a whole list, and null when reading beyond the
    // end.
    struct Case {
        int (KVR_extraDefinition::*set)(int, const char*);
        const char* (KVR_extraDefinition::*get)(int);
        int (KVR_extraDefinition::*setAll)(const KVR_stringArray&);
    } lists[] = {
        {&KVR_extraDefinition::SetStateComment, &KVR_extraDefinition::GetStateComment,
         &KVR_extraDefinition::SetStateComments},
        {&KVR_extraDefinition::SetStateRepairInfo, &KVR_extraDefinition::GetStateRepairInfo,
         &KVR_extraDefinition::SetStateRepairInfos},
        {&KVR_extraDefinition::SetFaultName, &KVR_extraDefinition::GetFaultName,
         &KVR_extraDefinition::SetFaultNames},
    };
    for (const Case& k : lists) {
        EXPECT_EQ(0, (extra->*k.set)(1, "text"));
        EXPECT_STREQ("text", (extra->*k.get)(1));
        EXPECT_EQ(-2, (extra->*k.set)(3, "beyond"));
        EXPECT_EQ(nullptr, (extra->*k.get)(3));
        // Unlike FixFaultLabels, these setters take a list of exactly one item per outcome or
        // nothing at all. After the refused list of two, entry 1 still holds the text set before.
        EXPECT_EQ(-2, (extra->*k.setAll)(Strings({"one", "two"})));
        EXPECT_STREQ("text", (extra->*k.get)(1));
        EXPECT_EQ(0, (extra->*k.setAll)(Strings({"one", "two", "three"})));
        EXPECT_STREQ("three", (extra->*k.get)(2));
    }
    EXPECT_EQ(3, extra->GetNumberOfEntries());

    // Notifications that do not fit the lists change nothing.
    EXPECT_EQ(-2, extra->OnOutcomesReordered(Order({0, 0, 1})));
    // The order before this one names outcome 0 twice and leaves out 2, and this one has two items
    // for three outcomes. Both would lose entries if they were applied.
    EXPECT_EQ(-2, extra->OnOutcomesReordered(Order({1, 0})));
    EXPECT_EQ(-2, extra->OnOutcomeDeleted(3));
    // These are the states from before the refused calls: 0, 1, 1 from the list above, with
    // outcome 0 then set to 1.
    EXPECT_EQ((std::vector<int>{1, 1, 1}), Items(extra->GetFaultStates()));
    EXPECT_STREQ("one", extra->GetStateComment(0));
}

TEST_F(ExtraDefinitions, ListsKeepOneEntryPerOutcomeThroughWholesaleChanges) {
    int e = Add("E", 18, 2);
    // The label and the default outcome are set to tell the two kinds of member apart. The label
    // has to be gone after the first change, while the default outcome has to outlast all four.
    ASSERT_EQ(0, Extra(e)->SetFaultLabel(1, "gone"));
    ASSERT_EQ(0, Extra(e)->SetDefaultOutcome(1));
    struct Case {
        const char* change;
        std::function<int()> apply;
        int entries;
    } cases[] = {
        {"four outcomes", [&] { return Definition(e)->SetNumberOfOutcomes(4); }, 4},
        {"utility", [&] { return Node(e)->ChangeType(8); }, 0},
        {"chance again", [&] { return Node(e)->ChangeType(18); }, 4},
        {"two outcomes", [&] { return Definition(e)->SetNumberOfOutcomes(2); }, 2},
    };
    // Each change starts from what the one before it left, so the entries go from 2 to 4, 0, 4 and
    // 2. Reordering the cases would change the expected counts.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        ASSERT_EQ(0, k.apply());
        KVR_extraDefinition* extra = Extra(e);
        EXPECT_EQ(k.entries, extra->GetNumberOfEntries());
        EXPECT_EQ(std::vector<int>(k.entries, 0), Items(extra->GetFaultStates()));
        EXPECT_EQ(std::vector<std::string>(k.entries, ""), Texts(extra->GetFaultLabels()));
        EXPECT_EQ(k.entries, extra->GetFaultNames().NumItems());
        EXPECT_EQ(k.entries, extra->GetStateComments().NumItems());
        EXPECT_EQ(k.entries, extra->GetStateRepairInfos().NumItems());
        // With no entries the index asked for is -1, which has to give null. Otherwise it is the
        // last entry, which has to exist.
        EXPECT_EQ(k.entries > 0, extra->GetDocumentation(k.entries - 1) != nullptr);
    }
    // The single members stay through all of it, but for a default outcome that no longer
    // exists.
    EXPECT_EQ(1, Extra(e)->GetDefaultOutcome());
    ASSERT_EQ(0, Definition(e)->SetNumberOfOutcomes(4));
    // Outcome 3 is valid among four outcomes but not among two, so the shrink that follows puts
    // the default back to 0.
    ASSERT_EQ(0, Extra(e)->SetDefaultOutcome(3));
    ASSERT_EQ(0, Definition(e)->SetNumberOfOutcomes(2));
    EXPECT_EQ(0, Extra(e)->GetDefaultOutcome());
}

TEST_F(ExtraDefinitions, CopiesTakeEveryMember) {
    KVR_extraDefinition* extra = Extra(b);
    ASSERT_EQ(0, extra->SetFaultLabel(2, "label"));
    ASSERT_EQ(0, extra->SetDefaultOutcome(1));
    ASSERT_EQ(0, extra->GetDocumentation(0)->AddDocument("manual", "http://x"));
    extra->question = "Is it on?";
    extra->troubleType = KVR_extraDefinition::kObservation;
    // The mixed values 1, 0, 1 reveal flags that are swapped or dropped in the copy. They are read
    // back below as ranked, mandatory and setAsDefault.
    extra->SetFlags(1, 0, 1);
    KVR_network copied(net);
    KVR_extraDefinition* copy = copied.GetNode(b)->GetExtraDefinition();
    ASSERT_NE(nullptr, copy);
    // The copy has to belong to the network it now lives in. If it kept the pointer to net, it
    // would depend on a network that may be changed or freed separately.
    EXPECT_EQ(&copied, copy->GetNetwork());
    EXPECT_EQ((std::vector<std::string>{"", "", "label"}), Texts(copy->GetFaultLabels()));
    EXPECT_EQ(1, copy->GetDefaultOutcome());
    EXPECT_EQ(1, copy->GetDocumentation(0)->GetNumberOfDocuments());
    EXPECT_EQ("Is it on?", copy->question);
    EXPECT_EQ(KVR_extraDefinition::kObservation, copy->troubleType);
    EXPECT_EQ(1, copy->ranked);
    EXPECT_EQ(0, copy->mandatory);
    EXPECT_EQ(1, copy->setAsDefault);
    // Assigning an object to itself must not clear the members before they are read, so the
    // default outcome set above has to survive.
    EXPECT_EQ(0, extra->Assign(*extra));
    EXPECT_EQ(1, extra->GetDefaultOutcome());
}

}  // namespace
}  // namespace vorne_test
