/*
 * Keeps the outcome names, the parameter columns and the CPT derived from them in step. An outcome
 * edit that moves columns passes a ParameterColumns object to outcomes_, which calls back to edit
 * the parameters; the edit then clears kCptValid. Readers of sizes, items or the matrix go through
 * the subclass's GetCpt, so they may set off a recomputation. The run helpers at the end convert a
 * table between plain values and tail sums, in place.
 */
#include "core/node/ci_definition.h"

#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"

namespace {
constexpr int kOutcomeDimension = 1;  // the parameters have one column per outcome

const vorne::OutcomeRules kOutcomeRules = {
    "State",  // generatedName
    2,        // fewestCount
    false,    // raiseToFewest
    nullptr,  // fitsTables
    false,    // checkNamedCount
    true,     // namesAfterCount
    true,     // renameExactly
};
}  // namespace

// The parameters have their column per outcome once they are set up (before, there is nothing
// to edit); every edit leaves the derived CPT out of date.
class KVR_ciDefinition::ParameterColumns final : public vorne::OutcomeData {
  public:
    explicit ParameterColumns(KVR_ciDefinition& ci) : ci_(ci) {}
    int Insert(int pos) override {
        KVR_Dmatrix& p = ci_.parameters_;
        if (p.GetNumberOfDimensions() > kOutcomeDimension) {
            // The new column is added before the shift so that the last one has somewhere to go:
            // with 3 outcomes and pos 1, old columns 1 and 2 end up as 2 and 3.
            int status = p.AddOutcome(kOutcomeDimension);
            if (!status) status = p.ShiftDataUpwards(kOutcomeDimension, pos, 0.0);
            if (status) return status;
        }
        ci_.ciFlags_ &= ~kCptValid;
        return kNoError;
    }
    int Remove(int pos) override {
        KVR_Dmatrix& p = ci_.parameters_;
        if (p.GetNumberOfDimensions() > kOutcomeDimension) {
            // The reverse order of Insert: the columns above pos first close the gap, then the
            // spare last one is cut off. Shrinking first would lose the data of the last outcome.
            int status = p.ShiftDataDownwards(kOutcomeDimension, pos);
            if (!status) status = p.ShrinkDimension(kOutcomeDimension);
            if (status) return status;
        }
        ci_.ciFlags_ &= ~kCptValid;
        return kNoError;
    }
    int Reorder(const KVR_intArray& order) override {
        int status = ci_.parameters_.ChangeOrderWithinDimension(kOutcomeDimension, order);
        if (status) return status;
        // Runs only once the columns have moved, so an override sees the parameters in their new
        // order.
        ci_.ParameterColumnsReordered(order);
        ci_.InvalidateCpt();
        return kNoError;
    }

  private:
    KVR_ciDefinition& ci_;
};

// The readiness of a new definition is the base rule (its handle names a node): a definition
// made for a free entry refuses every operation that checks readiness.
KVR_ciDefinition::KVR_ciDefinition(int handle, KVR_network* net)
    : KVR_nodeDefinition(handle, net), outcomes_(kOutcomeRules) {}

// Only the base part comes from other. The outcomes start anew from the rules, both tables start
// empty and no flag is set; CopyTableTo is what carries tables and flags across.
KVR_ciDefinition::KVR_ciDefinition(const KVR_ciDefinition& other)
    : KVR_nodeDefinition(other), outcomes_(kOutcomeRules) {}

// A shallow call keeps the tables but drops kCptValid, so the CPT is recomputed on its next use. A
// deep call also empties the outcomes, which is why readiness is worked out again at the end.
int KVR_ciDefinition::CleanUp(int deep) {
    if (deep) {
        Ids().CleanUp(1);
        cpt_.CleanUp();
        parameters_.CleanUp();
    }
    ciFlags_ = 0;
    return CheckReadiness(0);
}

// Mirrors the ready bit of the ids; deep makes the ids refresh theirs first. The answer is in the
// bit, as the return value is 0 either way.
int KVR_ciDefinition::CheckReadiness(int deep) {
    if (deep) Ids().CheckReadiness(1);
    SetReadyBit(Ids().IsReady());
    return 0;
}

int KVR_ciDefinition::CheckConsistency(int deep) {
    if (deep) Ids().CheckConsistency(1);
    SetConsistentBit(Ids().IsConsistent());
    return 0;
}

// Without a CPT the status code comes back in place of the count, so a caller must test for it
// before using the size.
int KVR_ciDefinition::GetSize() {
    KVR_Dmatrix* cpt = GetCpt();
    return cpt ? cpt->GetNumberOfItems() : kWrongNodeType;
}

int KVR_ciDefinition::RemoveInvalidParents() {
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(GetHandle())) return 0;
    // Removing an arc edits the list being walked; walk a copy.
    KVR_intArray parents(*net->GetParents(GetHandle()));
    for (int i = 0; i < parents.NumItems(); ++i) {
        KVR_node* parent = net->GetNode(parents[i]);
        // A handle that yields no node counts as invalid too, and its arc is removed.
        if (parent && IsDiscreteType(parent->GetType())) continue;
        net->RemoveArc(parents[i], GetHandle());
    }
    return 0;
}

int KVR_ciDefinition::AddOutcome(const char* name) {
    return outcomes_.Add(*this, name);
}

int KVR_ciDefinition::InsertOutcome(int pos, const char* name) {
    ParameterColumns columns(*this);
    return outcomes_.Insert(*this, &columns, pos, name);
}

int KVR_ciDefinition::RemoveOutcome(int pos) {
    ParameterColumns columns(*this);
    return outcomes_.Remove(*this, &columns, pos);
}

int KVR_ciDefinition::GetNumberOfOutcomes() {
    return outcomes_.Count();
}

int KVR_ciDefinition::RenameOutcome(int pos, const char* name) {
    return outcomes_.Rename(*this, pos, name);
}

int KVR_ciDefinition::RenameOutcomes(const KVR_stringArray& names) {
    return outcomes_.RenameAll(*this, names);
}

KVR_idArray* KVR_ciDefinition::GetOutcomesNames() {
    return &outcomes_.Ids();
}

int KVR_ciDefinition::SetNumberOfOutcomes(const KVR_stringArray& names) {
    return outcomes_.SetNames(*this, names);
}

int KVR_ciDefinition::SetNumberOfOutcomes(int n) {
    return outcomes_.SetCount(*this, n);
}

int KVR_ciDefinition::ReorderOutcomesWithParameters(const KVR_intArray& order) {
    ParameterColumns columns(*this);
    return outcomes_.Reorder(*this, &columns, order);
}

// The default for a subclass that keeps nothing else per parameter column.
void KVR_ciDefinition::ParameterColumnsReordered(const KVR_intArray&) {}

// Hands out the items of the live CPT, not a copy: InvalidateCpt empties them. On failure out is
// left as it was.
int KVR_ciDefinition::GetDefinitionItems(KVR_doubleArray** out) {
    KVR_Dmatrix* cpt = GetCpt();
    if (!cpt) return kWrongNodeType;
    *out = &cpt->GetItems();
    return 0;
}

int KVR_ciDefinition::GetDefinitionMatrix(KVR_Dmatrix** out) {
    KVR_Dmatrix* cpt = GetCpt();
    if (!cpt) return kWrongNodeType;
    *out = cpt;
    return 0;
}

// Does nothing for a target of another class or for itself. The flags travel with both tables, so
// an outdated CPT stays marked as outdated in the target; the outcomes are not copied.
void KVR_ciDefinition::CopyTableTo(KVR_nodeDefinition* target) {
    auto* ci = dynamic_cast<KVR_ciDefinition*>(target);
    if (!ci || ci == this) return;
    ci->ciFlags_ = ciFlags_;
    ci->parameters_ = parameters_;
    ci->cpt_ = cpt_;
}

void KVR_ciDefinition::InvalidateCpt() {
    cpt_.CleanUp();
    ciFlags_ &= ~kCptValid;
}

// Walks each run from its end, so every item adds a neighbour that is already a tail sum: with n =
// 3, 0.2 0.3 0.5 becomes 1.0 0.8 0.5.
int KVR_ciDefinition::MakeCumulative(KVR_Dmatrix& m) {
    int n = GetNumberOfOutcomes();
    if (n < 1 || m.GetNumberOfDimensions() < 1) return 0;
    long long runs = m.GetSizeOfDimension(0);
    // Counts whole runs only: 10 items with n = 3 give 3, and the odd item stays untouched.
    long long fit = m.GetNumberOfItems() / n;
    if (runs > fit) runs = fit;
    for (long long r = 0; r < runs; ++r) {
        int base = static_cast<int>(r * n);
        for (int k = n - 1; k >= 1; --k) {
            double sum = m[base + k - 1] + m[base + k];
            m[base + k - 1] = sum < 0.0 ? 0.0 : sum;
        }
    }
    return 0;
}

// Undoes MakeCumulative, and so walks forward: item k + 1 must still be a tail sum when it is
// subtracted. 1.0 0.8 0.5 becomes 0.2 0.3 0.5, the last item being its own tail.
int KVR_ciDefinition::DifferenceRuns(KVR_Dmatrix& m, int runs) {
    int n = GetNumberOfOutcomes();
    if (n < 1) return 0;
    int fit = m.GetNumberOfItems() / n;
    if (runs > fit) runs = fit;
    for (int r = 0; r < runs; ++r) {
        int base = r * n;
        for (int k = 0; k <= n - 2; ++k) {
            double difference = m[base + k] - m[base + k + 1];
            m[base + k] = difference < 0.0 ? 0.0 : difference;
        }
    }
    return 0;
}

// The test of n comes first because it guards the division.
int KVR_ciDefinition::MakeIncremental(KVR_Dmatrix& m) {
    int n = GetNumberOfOutcomes();
    return n < 1 ? 0 : DifferenceRuns(m, m.GetNumberOfItems() / n);
}

int KVR_ciDefinition::MakeIncremental2(KVR_Dmatrix& m) {
    if (m.GetNumberOfDimensions() < 1) return 0;
    return DifferenceRuns(m, m.GetSizeOfDimension(0));
}
