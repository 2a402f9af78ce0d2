/*
 * Solves an influence diagram in two stages. First a private copy of the network, turned into pure
 * chance nodes, is updated once per combination of scenario outcomes, and the results go into
 * tables of the caller's network that are indexed by the scenario variables. Then the total
 * utility table is reduced from the last scenario variable to the first, which yields the tables
 * of the decisions. Both networks are addressed with the same node handles. The index tables must
 * be laid out before the enumeration starts, and results are marked valid only after it ends.
 */
#include "inference/influence/cooper_solver.h"

#include <cfloat>
#include <string>

#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/expected_utility.h"
#include "core/values/mau_expected_utility.h"
#include "core/values/table_value.h"
#include "definitions/tables/table.h"
#include "inference/relevance_flag_off.h"

namespace {

const char kNoUtilities[] = "Utilities not specified. Policies cannot be evaluated";
const char kFailed[] = "Error when running Cooper's algorithm";

int OutcomesOf(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    int n = definition ? definition->GetNumberOfOutcomes() : 1;
    // A node without a definition or with no outcomes counts as one, so it leaves a product of
    // table sizes unchanged.
    return n < 1 ? 1 : n;
}

// A parent that gives a value table a dimension of its own.
bool OwnsDimension(const KVR_network& net, int h) {
    return IndexesChildTables(net.GetNode(h) ? net.GetNode(h)->GetType() : kTypeNone);
}

// A chance node whose beliefs the solve stores and sums out. Gates are chance nodes like the
// others: leaving them out would keep a gate among the scenario variables in the tables.
bool IsChanceType(int type) {
    return (IndexesChildTables(type) && !IsDecisionType(type)) || IsGateType(type);
}

}  // namespace

KVR_cooperSolver::~KVR_cooperSolver() {
    // A solve that stops early leaves its added utility node in the caller's network, and this
    // call takes it out. The network must therefore outlive the solver in that case.
    CleanUp(0);
}

int KVR_cooperSolver::CleanUp(int deep) {
    if (deep) {
        outcomes_.clear();
        private_.CleanUp(1);
        utilities_.Flush();
        relevant_.Flush();
        sequence_.Flush();
    }
    if (addedNode_ && network_) network_->DeleteNode(utility_);
    addedNode_ = false;
    network_ = nullptr;
    return 0;
}

int KVR_cooperSolver::Solve(KVR_network* network) {
    if (!network) return kOutOfRange;
    network_ = network;
    // Auto-update comes back when the solve ends, whichever way.
    vorne::RelevanceFlagOff autoUpdate(*network_, KVR_network::kAutoUpdate);
    KVR_errorLog* log = KVR_errorLog::Instance();
    // Missing utilities do not end the solve: beliefs are still computed and stored, and only the
    // values of the decisions are invalidated at the end.
    if (int status = CheckUtilities()) {
        log->ReportError(status, kNoUtilities);
        utilitiesPresent_ = false;
    }
    int status = 0;
    {
        vorne::ChangeEventMaskScope mask(*network_, 0);
        // The order matters. OrderDecisions walks the sequence built here and may add arcs to the
        // caller's network, and the private copy has to contain those arcs.
        BuildScenarioSequence();
        OrderDecisions();
        status = CopyCallerNetwork();
    }
    if (status == 0) status = PrepareIndexLists();
    if (status == 0) {
        // The MAU nodes may go only now, because the index lists were found by probing the private
        // total utility, which can be one of them. The topological order is taken after this, so
        // it holds no deleted handles.
        RemoveMauNodes();
        ConvertToChanceNetwork(false);
        privateOrder_.Assign(*private_.GetTopologicalOrder());
        ArmPrivateNetwork();
        status = EvaluateScenarios(0);
    }
    if (status != 0) {
        network_->InvalidateValues();
        return log->ReportError(status, kFailed);
    }
    // The steps build on one another: stored utilities return to their own scale, the MAU values
    // are assembled from them, and the decisions are then solved from the resulting total. An
    // added total node can be deleted only after that.
    StoreUnindexedResults();
    RestoreUtilityScale();
    AssembleMauValues();
    if (utilitiesPresent_) ComputeExpectedUtilities();
    if (addedNode_) {
        network_->DeleteNode(utility_);
        addedNode_ = false;
    }
    CopyValidFlags();
    if (!utilitiesPresent_) network_->InvalidateDecisionValues();
    if (network_->IsValidNodeHandle(utility_)) MarkValid(*network_, utility_, true);
    return 0;
}

// Finds the one node that stands for the total utility. A single childless utility serves as it
// is; with several, a temporary MAU node becomes their common child, so the rest of the solve
// deals with one total either way.
int KVR_cooperSolver::CheckUtilities() {
    utility_ = -1;
    CollectUtilityNodes(*network_, utilities_);
    if (utilities_.NumItems() == 0) return kOutOfRange;
    KVR_intArray childless;
    for (int i = 0; i < utilities_.NumItems(); ++i)
        if (network_->NumberOfChildren(utilities_[i]) == 0) childless.Add(utilities_[i]);
    if (childless.NumItems() == 1) {
        utility_ = childless[0];
        return 0;
    }
    int h = network_->AddNode(kTypeMau, network_->MakeDefaultNodeId().c_str());
    if (h < 0) return h;
    utility_ = h;
    addedNode_ = true;
    utilities_.Add(h);
    for (int i = 0; i < childless.NumItems(); ++i) network_->AddArc(childless[i], h);
    return 0;
}

// Masks out the evidence-set event while the evidence goes back and then restores the earlier
// mask, so a probe in DependsOn reacts to the clearing of s alone.
void KVR_cooperSolver::InstantiateSilently(int s, int outcome) {
    int mask = private_.GetChangeEventMask();
    private_.SetChangeEventMask(mask & ~KVR_network::kEventEvidenceSet);
    if (KVR_nodeValue* value = ValueOf(private_, s)) value->SetEvidence(outcome);
    private_.SetChangeEventMask(mask);
}

bool KVR_cooperSolver::DependsOn(int v, int s) {
    KVR_nodeValue* target = ValueOf(private_, v);
    KVR_nodeValue* source = ValueOf(private_, s);
    if (!target || !source) return false;
    // No inference runs here. The flag is set by hand as a probe, and clearing the evidence of s
    // removes it only where the network finds v affected. It is read before s is instantiated
    // again.
    target->SetValueFlags(target->GetValueFlags() | KVR_nodeValue::kValid);
    source->ClearEvidence();
    bool depends = !(target->GetValueFlags() & KVR_nodeValue::kValid);
    InstantiateSilently(s, 0);
    return depends;
}

int KVR_cooperSolver::IndexValue(int v, const KVR_intArray* allowed, int before) {
    KVR_nodeValue* value = ValueOf(*network_, v);
    if (!value) return 0;
    // Starts from a value without indexing parents, so those of an earlier solve cannot mix with
    // the ones added below.
    value->ReCreate();
    long long cells = value->GetValueMatrixPointer()
                          ? value->GetValueMatrixPointer()->GetNumberOfItems()
                          : 1;
    // Only the first entries of the scenario count, up to before. The cell count begins with the
    // node's own size: 3 outcomes indexed by variables of 4 and 5 outcomes make 3 * 4 * 5 = 60
    // cells.
    for (int i = 0; i < before; ++i) {
        int s = scenario_[i];
        if (s == v || (allowed && !allowed->IsInList(s))) continue;
        if (!DependsOn(v, s)) continue;
        // A table past the cell limit would drop the dimension without a word and every
        // scenario would then write over the cells of another: refuse before enumerating.
        if (OwnsDimension(*network_, s)) {
            cells *= OutcomesOf(*network_, s);
            if (cells > vorne::kMaxTableCells) return kOutOfMemory;
        }
        if (int status = value->AddIndexingParent(s)) return status;
        // The union over the indexed nodes decides later which scenario variables are enumerated
        // at all.
        if (!relevant_.IsInList(s)) relevant_.Add(s);
    }
    return 0;
}

int KVR_cooperSolver::PrepareIndexLists() {
    int status = 0;
    {
        vorne::ChangeEventMaskScope mask(private_, 0);
        // With the whole scenario instantiated, a probe that clears one variable measures the
        // effect of that variable given the others.
        for (int i = 0; i < scenario_.NumItems(); ++i)
            if (KVR_nodeValue* value = ValueOf(private_, scenario_[i])) value->SetEvidence(0);
        // Auto-update must be off here, or clearing evidence in a probe could start an inference.
        private_.SetRelevanceFlags(private_.GetRelevanceFlags() &
                                   ~(KVR_network::kConflictCheck | KVR_network::kAutoUpdate));
        private_.SetChangeEventMask(KVR_network::kEventEvidenceSet |
                                    KVR_network::kEventEvidenceCleared);
        relevant_.Flush();
        utilityParents_.Flush();
        KVR_Dmatrix* table = nullptr;
        if (utility_ >= 0) {
            // The total utility comes first because its indexing parents are the allowed list for
            // the nodes indexed after it.
            status = IndexValue(utility_, nullptr, scenario_.NumItems());
            KVR_nodeValue* value = ValueOf(*network_, utility_);
            if (value) {
                utilityParents_.Assign(value->GetIndexingParents());
                // Scenarios that cannot be evaluated write nothing, so their cells keep this
                // marker instead of a number that looks like a result.
                if (value->GetMatrix(&table) == 0) table->FillWith(KVR_tableValue::kUnsetMarker);
            }
        }
        KVR_intArray order;
        order.Assign(*private_.GetTopologicalOrder());
        for (int i = 0; status == 0 && i < order.NumItems(); ++i) {
            int v = order[i];
            // Scenario variables hold evidence at this point and are skipped along with the
            // observed nodes; the loop below indexes them.
            if (v == utility_ || HoldsEvidence(private_, v)) continue;
            status = IndexValue(v, &utilityParents_, scenario_.NumItems());
            KVR_nodeValue* value = ValueOf(*network_, v);
            if (value && value->GetMatrix(&table) == 0)
                table->FillWith(KVR_tableValue::kUnsetMarker);
        }
        // A scenario variable may depend only on the k entries before it. Its own evidence is
        // lifted during the probes, since an instantiated node would not react to the others, and
        // is put back before the next variable is treated.
        for (int k = scenario_.NumItems() - 1; status == 0 && k >= 0; --k) {
            int s = scenario_[k];
            KVR_nodeValue* own = ValueOf(private_, s);
            if (own) own->ClearEvidence();
            status = IndexValue(s, &utilityParents_, k);
            InstantiateSilently(s, 0);
        }
    }
    // Keeps the scenario order but drops variables that no table depends on. With three binary
    // variables of which one is irrelevant, 4 combinations are run instead of 8.
    sequence_.Flush();
    for (int i = 0; i < scenario_.NumItems(); ++i)
        if (relevant_.IsInList(scenario_[i])) sequence_.Add(scenario_[i]);
    outcomes_.assign(static_cast<size_t>(sequence_.NumItems()), 0);
    {
        // Takes back the probing evidence, which would otherwise stay in force during the
        // enumeration.
        vorne::ChangeEventMaskScope mask(private_, 0);
        for (int i = 0; i < scenario_.NumItems(); ++i)
            if (KVR_nodeValue* value = ValueOf(private_, scenario_[i])) value->ClearEvidence();
    }
    return status;
}

void KVR_cooperSolver::RemoveMauNodes() {
    // Handles are collected first so that the walk does not have to continue from a deleted node.
    KVR_intArray doomed;
    for (int h = private_.GetFirstNode(); h >= 0; h = private_.GetNextNode(h))
        if (TypeOf(private_, h) == kTypeMau) doomed.Add(h);
    for (int i = 0; i < doomed.NumItems(); ++i) private_.DeleteNode(doomed[i]);
}

void KVR_cooperSolver::ReportScenario() {
    KVR_errorLog* log = KVR_errorLog::Instance();
    log->ReportError(kNoUsefulSamples, "The following scenario could not be evaluated:");
    for (int i = 0; i < sequence_.NumItems(); ++i) {
        KVR_node* node = private_.GetNode(sequence_[i]);
        KVR_idArray* names = node && node->GetDefinition() ? node->GetDefinition()->GetOutcomesNames()
                                                           : nullptr;
        const char* outcome = names ? (*names)[outcomes_[static_cast<size_t>(i)]] : nullptr;
        std::string line = std::string(node ? node->GetId() : "") + " = " + (outcome ? outcome : "");
        log->ReportError(kNoUsefulSamples, line.c_str());
    }
}

// Depth-first enumeration, where level k runs through the outcomes of entry k while the entries
// before it stay fixed. Two variables with 2 and 3 outcomes lead to 6 updates at the deepest
// level. An empty sequence goes straight to a single update.
int KVR_cooperSolver::EvaluateScenarios(int k) {
    if (k == sequence_.NumItems()) {
        int r = private_.UpdateBayesNet();
        // An impossible combination is logged and handed up as a code that the loop below
        // tolerates, so the remaining combinations still run.
        if (r == kNoUsefulSamples) {
            ReportScenario();
            return r;
        }
        if (r == 0) StoreIndexedResults();
        return r;
    }
    int v = sequence_[k];
    KVR_nodeValue* value = ValueOf(private_, v);
    if (!value) return kOutOfRange;
    int n = OutcomesOf(private_, v);
    for (int i = 0; i < n; ++i) {
        // An outcome that the network refuses as evidence is passed over, and its cells keep the
        // unset marker.
        if (value->SetEvidence(i) != 0) continue;
        outcomes_[static_cast<size_t>(k)] = i;
        int r = EvaluateScenarios(k + 1);
        if (r != 0 && r != kNoUsefulSamples) return r;
    }
    // A chance variable was instantiated throughout the loop, so its own beliefs need one more
    // update without its evidence. The entries before k still hold their outcomes and give the
    // cell to write to. Decisions need no beliefs, as their tables come from the backward pass.
    if (!IsDecisionType(TypeOf(*network_, v))) {
        value->ClearEvidence();
        if (int r = private_.UpdateBayesNet()) return r;
        StoreNodeResult(v);
    }
    return 0;
}

// Gives the position of the current scenario in the table of v, in the order of its indexing
// parents. The last dimension, the node's own outcomes, is left for the caller to append.
void KVR_cooperSolver::GetIndexCoordinates(int v, KVR_intArray& coordinates) const {
    coordinates.Flush();
    KVR_nodeValue* value = ValueOf(*network_, v);
    if (!value) return;
    const KVR_intArray& parents = value->GetIndexingParents();
    for (int i = 0; i < parents.NumItems(); ++i) {
        // Parents recorded without a dimension have no coordinate.
        if (!OwnsDimension(*network_, parents[i])) continue;
        int at = sequence_.FindPosition(parents[i]);
        coordinates.Add(at >= 0 ? outcomes_[static_cast<size_t>(at)] : 0);
    }
}

void KVR_cooperSolver::SetValueItem(KVR_nodeValue* value, const KVR_intArray& coordinates,
                                    double number) {
    KVR_Dmatrix* table = nullptr;
    double* cell = nullptr;
    // A missing table or a position outside it drops the number silently.
    if (value->GetMatrix(&table) == 0 && table->Subscript(coordinates, &cell) == 0) *cell = number;
}

void KVR_cooperSolver::StoreNodeResult(int v) {
    KVR_nodeValue* value = ValueOf(*network_, v);
    KVR_nodeValue* result = ValueOf(private_, v);
    // A value already valid in the caller's network is not overwritten. The tables filled by the
    // enumeration must therefore stay unmarked until it ends, or the cells of later scenarios
    // would be refused here.
    if (!value || !result || IsValid(*network_, v) || !IsValid(private_, v)) return;
    const KVR_Dmatrix* beliefs = result->GetValueMatrixPointer();
    if (!beliefs) return;
    int type = TypeOf(*network_, v);
    KVR_intArray coordinates;
    GetIndexCoordinates(v, coordinates);
    coordinates.Add(0);
    int last = coordinates.NumItems() - 1;
    if (type == kTypeTable) {
        // In the private network a utility is a chance node whose first outcome has the rescaled
        // utility as its probability, so that one number is the expected utility on the scale 0 to
        // 1.
        if (beliefs->GetNumberOfItems() > 0) SetValueItem(value, coordinates, (*beliefs)[0]);
    } else if (IsChanceType(type)) {
        for (int j = 0; j < beliefs->GetNumberOfItems(); ++j) {
            coordinates[last] = j;
            SetValueItem(value, coordinates, (*beliefs)[j]);
        }
    }
}

void KVR_cooperSolver::StoreIndexedResults() {
    for (int i = 0; i < privateOrder_.NumItems(); ++i) {
        KVR_nodeValue* value = ValueOf(*network_, privateOrder_[i]);
        // Values without indexing parents do not vary with the scenario, so they are left for a
        // single store after the enumeration.
        if (value && value->GetIndexingParents().NumItems() > 0) StoreNodeResult(privateOrder_[i]);
    }
}

void KVR_cooperSolver::StoreUnindexedResults() {
    for (int i = 0; i < privateOrder_.NumItems(); ++i) {
        KVR_nodeValue* value = ValueOf(*network_, privateOrder_[i]);
        if (value && value->GetIndexingParents().NumItems() == 0) StoreNodeResult(privateOrder_[i]);
    }
}

void KVR_cooperSolver::RestoreUtilityScale() {
    KVR_intArray utilities;
    CollectUtilityNodes(*network_, utilities);
    for (int i = 0; i < utilities.NumItems(); ++i) {
        int u = utilities[i];
        KVR_table* table = dynamic_cast<KVR_table*>(network_->GetNode(u)->GetDefinition());
        KVR_expectedUtility* value = dynamic_cast<KVR_expectedUtility*>(ValueOf(*network_, u));
        if (!table || !value) continue;
        // Undoes the scaling of the conversion with the range of the caller's own table, which the
        // conversion of the private copy did not touch. With utilities from 100 to 500, a stored
        // 0.25 becomes 200.
        value->RescaleRange(0.0, 1.0, table->GetMinimumUtility(), table->GetMaximumUtility());
        MarkValid(*network_, u, true);
    }
}

// MAU nodes were deleted from the private network and so have no stored results; their values are
// built from the parents' tables, which must be back on their own scale by now.
void KVR_cooperSolver::AssembleMauValues() {
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        if (TypeOf(*network_, h) != kTypeMau) continue;
        auto* value = dynamic_cast<KVR_mauExpectedUtility*>(ValueOf(*network_, h));
        if (!value) continue;
        value->AssembleFromParents();
        MarkValid(*network_, h, true);
    }
}

void KVR_cooperSolver::FindBestValue(KVR_Dmatrix& m, int dimension) {
    if (dimension < 0 || dimension >= m.GetNumberOfDimensions()) return;
    const int n = m.GetDimensions()[dimension];
    const int inner = m.GetStrides()[dimension];
    const int outer = m.GetNumberOfItems() / (n * inner);
    for (int o = 0; o < outer; ++o) {
        for (int i = 0; i < inner; ++i) {
            // For dimensions 2 x 3 x 4 and dimension 1, n is 3, inner 4 and outer 2. With o = 1
            // and i = 2 the run starts at 14 and covers cells 14, 18 and 22.
            const int base = o * n * inner + i;
            double best = -DBL_MAX;
            for (int k = 0; k < n; ++k)
                if (best < m[base + k * inner]) best = m[base + k * inner];
            for (int k = 0; k < n; ++k) m[base + k * inner] = best;
        }
    }
}

void KVR_cooperSolver::ComputeExpectedUtilities() {
    KVR_nodeValue* utility = ValueOf(*network_, utility_);
    KVR_Dmatrix* source = nullptr;
    if (!utility || utility->GetMatrix(&source) != 0) return;
    // The reduction works on a copy, since the total utility keeps its full table as a result.
    KVR_Dmatrix m(*source);
    // The nodes M's dimensions run along, in order.
    KVR_intArray along;
    const KVR_intArray& up = utility->GetIndexingParents();
    // This list mirrors the dimensions of m, so a dimension removed from m has to be deleted here
    // as well.
    for (int i = 0; i < up.NumItems(); ++i)
        if (OwnsDimension(*network_, up[i])) along.Add(up[i]);
    // The last dimension belongs to the utility itself and has no entry in the list.
    m.RemoveDimension(m.GetNumberOfDimensions() - 1);
    // For the order D1, C, D2, the table over all three is stored for D2 and maximised over D2,
    // then averaged over C with the beliefs of C, and what remains over D1 is stored for D1.
    for (int k = sequence_.NumItems() - 1; k >= 0; --k) {
        int s = sequence_[k];
        if (!utilityParents_.IsInList(s)) continue;
        int last = m.GetNumberOfDimensions() - 1;
        // Only the variable on the last dimension can be reduced.
        if (last < 0 || along.FindPosition(s) != last) continue;
        int type = TypeOf(*network_, s);
        KVR_nodeValue* value = ValueOf(*network_, s);
        if (!value) continue;
        if (IsDecisionType(type)) {
            // The table runs along the scenario variables before s in M's order: the value is
            // indexed by exactly those, so that its table stays in step with its parents.
            value->ReCreate();
            for (int j = 0; j < last; ++j) value->AddIndexingParent(along[j]);
            // The table is stored before the maximum is taken, while it still has one number per
            // alternative.
            if (value->SetMatrix(m) == 0) {
                MarkValid(*network_, s, true);
                written_.Add(s);
            }
            // Afterwards the cells along this dimension are equal, so dropping it loses nothing.
            FindBestValue(m, last);
            m.RemoveDimension(last);
            along.Delete(last);
        } else if (IsChanceType(type)) {
            KVR_Dmatrix* beliefs = nullptr;
            if (value->GetMatrix(&beliefs) != 0) continue;
            // Maps the dimensions of the belief table to those of m: parents by their place in the
            // list, the node's own outcomes to the last. For C indexed by D1 in a table over D1
            // and C, the map is 0, 1.
            KVR_intArray map;
            const KVR_intArray& parents = value->GetIndexingParents();
            bool placed = true;
            for (int j = 0; j < parents.NumItems(); ++j) {
                if (!OwnsDimension(*network_, parents[j])) continue;
                int at = along.FindPosition(parents[j]);
                placed = placed && at >= 0;
                map.Add(at);
            }
            map.Add(last);
            // If this step fails, s keeps its dimension. Earlier variables then no longer come
            // last and are passed over, so earlier decisions get no table and are not marked valid
            // through one.
            if (!placed || m.MultiplyAndMarginalize(last, *beliefs, map) != 0) continue;
            along.Delete(last);
        }
    }
}

void KVR_cooperSolver::CopyValidFlags() {
    for (int i = 0; i < privateOrder_.NumItems(); ++i) {
        int v = privateOrder_[i];
        if (!network_->IsValidNodeHandle(v) || !IsValid(private_, v)) continue;
        // A decision is valid only with a table of expected utilities (or its evidence):
        // otherwise it still holds the numbers the reset left.
        if (IsDecisionType(TypeOf(*network_, v)) && !written_.IsInList(v) &&
            !HoldsEvidence(*network_, v))
            continue;
        MarkValid(*network_, v, true);
    }
}
