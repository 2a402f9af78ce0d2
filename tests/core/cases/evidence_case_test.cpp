// Evidence cases: names, targets and records with their refusals, and a case list that keeps
// every record naming an existing node and outcome through deletes, type changes, temporal
// type changes and copies.
#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/network.h"
#include "tests/core/values/values_fixture.h"

namespace vorne_test {
namespace {

// Adds two readers that look a node's record up by its handle on each call. Record positions may
// shift when other records are dropped, so the tests do not rely on them across edits.
class EvidenceCases : public ValuesFixture {
  protected:
    // The outcome of the node's record in case i; -4 when it has none.
    int RecordedOutcome(int h, int i = 0) {
        KVR_evidenceCase* saved = net.GetCase(i);
        int record = saved->FindEvidence(h);
        // The preset value comes back when no record is found, since GetEvidence is then skipped.
        // A record held per slice gives -1 instead.
        int node = -1, outcome = kInconsistentNumbers;
        if (record >= 0) saved->GetEvidence(record, node, outcome);
        return outcome;
    }
    // Each pair is the slice followed by the outcome, the reverse of the argument order of
    // AddTemporalEvidence. The list is empty for a record without slices.
    KVR_evidenceCase::SlicePairs Pairs(int h) {
        KVR_evidenceCase* saved = net.GetCase(0);
        KVR_evidenceCase::SlicePairs pairs;
        int node = -1;
        saved->GetTemporalEvidence(saved->FindEvidence(h), node, pairs);
        return pairs;
    }
};

TEST_F(EvidenceCases, NamesAreNonEmptyAndUnique) {
    ASSERT_NE(nullptr, net.AddCase("Case"));
    // Names are compared with case, so "case" does not clash with "Case".
    EXPECT_NE(nullptr, net.AddCase("case"));
    EXPECT_EQ(nullptr, net.AddCase("Case"));
    EXPECT_EQ(nullptr, net.AddCase(""));
    EXPECT_EQ(nullptr, net.AddCase(nullptr));
    EXPECT_EQ(2, net.GetNumberOfCases());
    KVR_evidenceCase* second = net.GetCase(1);
    EXPECT_EQ(kDuplicatedIdentifier, second->SetName("Case"));
    EXPECT_EQ(kIllegalIdentifier, second->SetName(""));
    // Setting a case's own present name again is not a duplicate.
    EXPECT_EQ(0, second->SetName("case"));
    EXPECT_EQ(0, second->SetName("renamed"));
    EXPECT_STREQ("renamed", second->GetName());
    EXPECT_EQ(nullptr, net.GetCase(2));
    EXPECT_EQ(nullptr, net.GetCase(-1));
}

TEST_F(EvidenceCases, RecordsRefuseBadNodesOutcomesAndRepeats) {
    KVR_evidenceCase* k = net.AddCase("k");
    enum Kind { kOutcome, kValue, kSlice, kTarget };
    // The rows run in order on one case and build on each other. Once outcome 2 of b is accepted,
    // another outcome or a value for b is a repeat (-32). For a, a second slice is welcome but the
    // same slice twice is not, and a negative slice gives -4. Adding a target twice succeeds
    // without a second entry.
    struct Case {
        Kind kind;
        int node, outcome, slice;
        int status;
    } cases[] = {
        {kOutcome, 99, 0, 0, -2}, {kOutcome, b, 3, 0, -2},  {kOutcome, b, -1, 0, -2},
        {kOutcome, b, 2, 0, 0},   {kOutcome, b, 1, 0, -32}, {kValue, b, 0, 0, -32},
        {kValue, 99, 0, 0, -2},   {kValue, u, 0, 0, 0},     {kSlice, a, 1, -1, -4},
        {kSlice, a, 5, 0, -2},    {kSlice, a, 1, 0, 0},     {kSlice, a, 0, 0, -32},
        {kSlice, a, 0, 3, 0},     {kSlice, a, 2, 4, -2},    {kSlice, a, 0, -2, -4},
        {kTarget, 99, 0, 0, -2},  {kTarget, c, 0, 0, 0},    {kTarget, c, 0, 0, 0},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(std::to_string(e.kind) + " " + std::to_string(e.node) + " " +
                     std::to_string(e.outcome) + " " + std::to_string(e.slice));
        int records = k->GetNumberOfEvidence();
        int status = e.kind == kOutcome ? k->AddEvidence(e.node, e.outcome)
                     : e.kind == kValue ? k->AddContinuousEvidence(e.node, 0.5)
                     : e.kind == kSlice ? k->AddTemporalEvidence(e.node, e.outcome, e.slice)
                                        : k->AddTarget(e.node);
        EXPECT_EQ(e.status, status);
        if (status) {
            EXPECT_EQ(records, k->GetNumberOfEvidence());
        }
    }
    // The records are those of b, u and a. The two slices of a share one record.
    EXPECT_EQ(3, k->GetNumberOfEvidence());
    EXPECT_EQ(1, k->GetNumberOfTargets());
    EXPECT_EQ(c, k->GetTarget(0));
    EXPECT_EQ(-2, k->GetTarget(1));
    EXPECT_EQ((KVR_evidenceCase::SlicePairs{{0, 1}, {3, 0}}), Pairs(a));
    int node = -1;
    double value = 0;
    ASSERT_EQ(0, k->GetContinuousEvidence(k->FindEvidence(u), node, value));
    EXPECT_EQ(u, node);
    EXPECT_EQ(0.5, value);
    // Node c is a target only, and targets are kept apart from evidence.
    EXPECT_EQ(-4, k->FindEvidence(c));
    EXPECT_EQ(-2, k->GetEvidenceNode(3));

    // Whole slice lists: a negative slice, a bad outcome or a repeated slice changes nothing.
    int ra = k->FindEvidence(a);
    EXPECT_EQ(-4, k->SetTemporalEvidence(ra, {{1, 0}, {-1, 0}}));
    // The first pair is fine, but a has just two outcomes. The list must be checked as a whole
    // before the old pairs are replaced.
    EXPECT_EQ(-2, k->SetTemporalEvidence(ra, {{1, 0}, {2, 2}}));
    EXPECT_EQ(-32, k->SetTemporalEvidence(ra, {{1, 0}, {1, 1}}));
    EXPECT_EQ(-2, k->SetTemporalEvidence(7, {{1, 0}}));
    EXPECT_EQ((KVR_evidenceCase::SlicePairs{{0, 1}, {3, 0}}), Pairs(a));
    // A valid list replaces the old pairs, it does not add to them.
    EXPECT_EQ(0, k->SetTemporalEvidence(ra, {{2, 1}}));
    EXPECT_EQ(-2, k->SetOutcome(k->FindEvidence(b), 3));
    EXPECT_EQ(0, k->SetOutcome(k->FindEvidence(b), 0));
    EXPECT_EQ(0, RecordedOutcome(b));
}

TEST_F(EvidenceCases, ListFollowsDeletesAndTypeChanges) {
    KVR_evidenceCase* k = net.AddCase("k");
    KVR_evidenceCase* other = net.AddCase("other");
    ASSERT_EQ(0, k->AddEvidence(c, 2));
    ASSERT_EQ(0, k->AddEvidence(b, 1));
    ASSERT_EQ(0, k->AddTarget(a));
    ASSERT_EQ(0, k->AddTarget(b));
    ASSERT_EQ(0, other->AddEvidence(a, 0));

    // Another discrete definition with the same outcomes keeps the record; an equation drops
    // it.
    ASSERT_EQ(0, Node(c)->ChangeType(17));
    EXPECT_EQ(2, RecordedOutcome(c));
    ASSERT_EQ(0, Node(c)->ChangeType(4));
    EXPECT_EQ(-4, RecordedOutcome(c));

    // A deleted node leaves no record and no target behind in any case.
    ASSERT_EQ(0, net.DeleteNode(a));
    // The record of a was in the second case, so the delete has to reach each case of the list.
    EXPECT_EQ(-4, RecordedOutcome(a, 1));
    EXPECT_EQ(1, k->GetNumberOfTargets());
    // The target b moves up into the place that a left.
    EXPECT_EQ(b, k->GetTarget(0));
    // A target left behind would now silently mean this new node, which is why the delete has to
    // clear it.
    int fresh = net.AddNode(18, "Fresh");
    EXPECT_EQ(a, fresh);  // the handle is reused
    EXPECT_EQ(1, k->GetNumberOfTargets());

    // Switched off, the list passes nothing on.
    net.GetCaseList()->SetEnabled(false);
    ASSERT_EQ(0, net.DeleteNode(b));
    // The node is gone, yet its record and target remain: while the list is disabled, nothing
    // keeps the cases in step with the network.
    EXPECT_EQ(1, RecordedOutcome(b));
    EXPECT_EQ(1, k->GetNumberOfTargets());
}

TEST_F(EvidenceCases, PlateNodesKeepTheirOutcomesPerSlice) {
    KVR_evidenceCase* k = net.AddCase("k");
    ASSERT_EQ(0, k->AddEvidence(c, 2));
    ASSERT_EQ(0, net.SetDynamicType(c, 3));
    // Becoming a plate node moves the plain outcome 2 into slice 0, and the record's own outcome
    // reads -1 from then on.
    EXPECT_EQ(-1, RecordedOutcome(c));
    EXPECT_EQ((KVR_evidenceCase::SlicePairs{{0, 2}}), Pairs(c));
    ASSERT_EQ(0, k->AddTemporalEvidence(c, 1, 4));

    // Outcome edits reach every slice.
    ASSERT_EQ(0, Definition(c)->InsertOutcome(0, "first"));
    // Inserting in front moves each recorded outcome up by one: 2 becomes 3 in slice 0, and 1
    // becomes 2 in slice 4.
    EXPECT_EQ((KVR_evidenceCase::SlicePairs{{0, 3}, {4, 2}}), Pairs(c));
    // Slice 4 recorded the removed outcome and loses its pair. Slice 0 recorded outcome 3, which
    // moves down to 2.
    ASSERT_EQ(0, Definition(c)->RemoveOutcome(2));
    EXPECT_EQ((KVR_evidenceCase::SlicePairs{{0, 2}}), Pairs(c));
    // The new first outcome is the old outcome 2, so the recorded 2 becomes 0.
    ASSERT_EQ(0, Definition(c)->ChangeOrderOfOutcomes(Order({2, 0, 1})));
    EXPECT_EQ((KVR_evidenceCase::SlicePairs{{0, 0}}), Pairs(c));

    // Back to normal: the slice-0 outcome is the record's outcome again.
    ASSERT_EQ(0, net.SetDynamicType(c, 0));
    EXPECT_EQ(0, RecordedOutcome(c));
    EXPECT_TRUE(Pairs(c).empty());

    // A plate record without a slice-0 pair goes when the node stops being plate.
    ASSERT_EQ(0, net.SetDynamicType(c, 3));
    int record = k->FindEvidence(c);
    // This replaces the slice-0 pair, so no outcome is left that a plain record could take over.
    ASSERT_EQ(0, k->SetTemporalEvidence(record, {{1, 1}}));
    ASSERT_EQ(0, net.SetDynamicType(c, 0));
    EXPECT_EQ(-4, k->FindEvidence(c));
}

TEST_F(EvidenceCases, CopiedNetworksCopyTheirCases) {
    KVR_evidenceCase* k = net.AddCase("k");
    ASSERT_EQ(0, k->AddEvidence(b, 1));
    ASSERT_EQ(0, k->AddTarget(c));
    k->SetDescription("what we saw");
    k->SetCategory("field");
    // A negative time and one too large for 32 bits must both come through the copy unchanged.
    k->SetCreated(-5);
    k->SetModified(1234567890123LL);
    KVR_network copied(net);
    ASSERT_EQ(1, copied.GetNumberOfCases());
    KVR_evidenceCase* copy = copied.GetCase(0);
    EXPECT_EQ(&copied, copy->GetNetwork());
    EXPECT_STREQ("k", copy->GetName());
    EXPECT_STREQ("what we saw", copy->GetDescription());
    EXPECT_STREQ("field", copy->GetCategory());
    EXPECT_EQ(-5, copy->GetCreated());
    EXPECT_EQ(1234567890123LL, copy->GetModified());
    // Node handles are the same in the copied network, so targets and evidence keep their numbers.
    EXPECT_EQ(c, copy->GetTarget(0));
    EXPECT_EQ(b, copy->GetEvidenceNode(0));
    // The copy answers to its own network.
    EXPECT_EQ(nullptr, copied.AddCase("k"));
    EXPECT_NE(nullptr, copied.AddCase("only in the copy"));
    // Adding a case to the copy leaves the original list at one.
    EXPECT_EQ(1, net.GetNumberOfCases());
}

}  // namespace
}  // namespace vorne_test
