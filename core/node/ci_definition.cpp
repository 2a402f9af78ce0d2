#include "core/node/ci_definition.h"

#include <string>

#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"

namespace {
constexpr int kOutcomeDimension = 1;  // the parameters have one column per outcome
constexpr int kDiscreteBit = 16;
}  // namespace

// The readiness of a new definition is the base rule (its handle names a node): a definition
// made for a free entry refuses every operation that checks readiness.
KVR_ciDefinition::KVR_ciDefinition(int handle, KVR_network* net)
    : KVR_nodeDefinition(handle, net) {}

KVR_ciDefinition::KVR_ciDefinition(const KVR_ciDefinition& other) : KVR_nodeDefinition(other) {}

int KVR_ciDefinition::CleanUp(int deep) {
    if (deep) {
        ids_.CleanUp(1);
        cpt_.CleanUp();
        parameters_.CleanUp();
    }
    ciFlags_ = 0;
    return CheckReadiness(0);
}

int KVR_ciDefinition::CheckReadiness(int deep) {
    if (deep) ids_.CheckReadiness(1);
    SetReadyBit(ids_.IsReady());
    return 0;
}

int KVR_ciDefinition::CheckConsistency(int deep) {
    if (deep) ids_.CheckConsistency(1);
    SetConsistentBit(ids_.IsConsistent());
    return 0;
}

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
        if (parent && (parent->GetType() & kDiscreteBit)) continue;
        net->RemoveArc(parents[i], GetHandle());
    }
    return 0;
}

int KVR_ciDefinition::AddOutcome(const char* name) {
    return InsertOutcome(GetNumberOfOutcomes(), name);
}

int KVR_ciDefinition::InsertOutcome(int pos, const char* name) {
    if (!IsReady()) return kNotReady;
    if (pos < 0 || pos > ids_.NumItems()) return kOutOfRange;
    if (ids_.Insert(pos, name) != 0) {
        int status = ids_.InsertUnique("State", ids_.NumItems(), pos);
        if (status) return status;
    }
    if (parameters_.GetNumberOfDimensions() > kOutcomeDimension) {
        int status = parameters_.AddOutcome(kOutcomeDimension);
        if (!status) status = parameters_.ShiftDataUpwards(kOutcomeDimension, pos, 0.0);
        if (status) {
            // The table keeps its shape when it refuses; so do the outcomes.
            ids_.Delete(pos);
            return status;
        }
    }
    ciFlags_ &= ~kCptValid;
    return NotifyOutcomeAdded(pos);
}

int KVR_ciDefinition::RemoveOutcome(int pos) {
    if (!IsReady()) return kNotReady;
    if (ids_.NumItems() < 3 || pos < 0 || pos >= ids_.NumItems()) return kOutOfRange;
    if (parameters_.GetNumberOfDimensions() > kOutcomeDimension) {
        int status = parameters_.ShiftDataDownwards(kOutcomeDimension, pos);
        if (!status) status = parameters_.ShrinkDimension(kOutcomeDimension);
        if (status) return status;
    }
    ciFlags_ &= ~kCptValid;
    return NotifyOutcomeDeleted(pos, ids_);
}

int KVR_ciDefinition::GetNumberOfOutcomes() {
    return ids_.NumItems();
}

int KVR_ciDefinition::RenameOutcome(int pos, const char* name) {
    if (!IsReady()) return kNotReady;
    // Only an existing outcome can be renamed; a slot past the count is no outcome.
    if (pos < 0 || pos >= ids_.NumItems()) return kOutOfRange;
    return ids_.SetString(pos, name);
}

int KVR_ciDefinition::RenameOutcomes(const KVR_stringArray& names) {
    if (names.NumItems() != ids_.NumItems()) return kOutOfRange;
    KVR_idArray before(ids_);
    ids_.Flush();
    for (int i = 0; i < names.NumItems(); ++i) {
        int status = ids_.AddUnique(names[i], -1);
        if (status) {
            // An outcome list shorter than the tables would break every table lookup.
            ids_ = before;
            return status;
        }
    }
    CheckReadiness(0);
    return 0;
}

KVR_idArray* KVR_ciDefinition::GetOutcomesNames() {
    return &ids_;
}

int KVR_ciDefinition::HasChildren() {
    KVR_network* net = GetNetwork();
    return net && net->NumberOfChildren(GetHandle()) > 0;
}

int KVR_ciDefinition::SetNumberOfOutcomes(const KVR_stringArray& names) {
    if (HasChildren()) return kNodeHasChildren;
    if (!names.IsReady() || !names.IsConsistent()) return kNotReady;
    int status = SetNumberOfOutcomes(names.NumItems());
    if (status) return status;
    return RenameOutcomes(names);
}

int KVR_ciDefinition::SetNumberOfOutcomes(int n) {
    if (HasChildren()) return kNodeHasChildren;
    if (n < 2) return kOutOfRange;
    CleanUp(1);
    for (int i = 0; i < n; ++i) {
        int status = ids_.AddUnique("State", i);
        if (status) return status;
    }
    int status = RebuildFromParents();
    if (status) return status;
    if (KVR_node* node = GetNode()) {
        if (node->GetCost() && (status = node->GetCost()->Reinit()) != 0) return status;
        if (node->GetExtraDefinition() && (status = node->GetExtraDefinition()->Reinit()) != 0)
            return status;
    }
    if (GetNetwork()) GetNetwork()->OnNodeChanged(GetHandle(), KVR_network::kEventStructureChanged);
    return 0;
}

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

int KVR_ciDefinition::MakeCumulative(KVR_Dmatrix& m) {
    int n = GetNumberOfOutcomes();
    if (n < 1 || m.GetNumberOfDimensions() < 1) return 0;
    long long runs = m.GetSizeOfDimension(0);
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

int KVR_ciDefinition::MakeIncremental(KVR_Dmatrix& m) {
    int n = GetNumberOfOutcomes();
    return n < 1 ? 0 : DifferenceRuns(m, m.GetNumberOfItems() / n);
}

int KVR_ciDefinition::MakeIncremental2(KVR_Dmatrix& m) {
    if (m.GetNumberOfDimensions() < 1) return 0;
    return DifferenceRuns(m, m.GetSizeOfDimension(0));
}
