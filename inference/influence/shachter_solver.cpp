/*
 * Once CheckBestPolicy accepts the diagram, Solve orders the decisions and copies the diagram
 * while the caller's change events are masked. ExpandMauNodes then pushes weights into the utility
 * tables of the copy and MergeUtilityNodes sums those tables into M. The copy becomes a chance
 * network, and Evaluate works backwards through pending_. Handles in pending_ come from the
 * caller's network but also index private_, so the copy has to keep them unchanged. The
 * alternative found for the first pending decision is the one written back to the caller.
 */
#include "inference/influence/shachter_solver.h"

#include <vector>

#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "definitions/mau/mau.h"
#include "definitions/tables/table.h"

namespace {

const char kFailed[] = "Error when running Shachter's algorithm";

}  // namespace

KVR_shachterSolver::~KVR_shachterSolver() {
    CleanUp(0);
}

// With deep at zero, as from the destructor, this only drops the pointer to the caller's network,
// which the solver does not own.
int KVR_shachterSolver::CleanUp(int deep) {
    if (deep) {
        private_.CleanUp(1);
        pending_.Flush();
    }
    network_ = nullptr;
    return 0;
}

int KVR_shachterSolver::Solve(KVR_network* network) {
    if (!network) return kOutOfRange;
    network_ = network;
    KVR_errorLog* log = KVR_errorLog::Instance();
    // Tested before the caller's values are invalidated or arcs are added, so a refused diagram
    // keeps its results.
    if (!CheckBestPolicy())
        return log->ReportError(kOutOfRange, "Can't solve this network using best policy algorithm");
    int status = 0;
    {
        vorne::ChangeEventMaskScope mask(*network_, 0);
        network_->InvalidateValues();
        BuildScenarioSequence();
        OrderDecisions();
        // Has to follow OrderDecisions, because arcs added there can settle the order in which
        // pending_ lists the decisions.
        CollectPendingDecisions();
        status = CopyCallerNetwork();
        if (status == 0) status = ExpandMauNodes();
        if (status != 0) {
            network_->InvalidateValues();
            return log->ReportError(status, kFailed);
        }
        if ((status = MergeUtilityNodes()) != 0) return status;
    }
    private_.SetRelevanceFlags(private_.GetRelevanceFlags() & ~KVR_network::kAutoUpdate);
    // M must not hold evidence yet: with true, an observed utility table stays a utility, so
    // Evaluate sets that evidence only after the conversion.
    ConvertToChanceNetwork(true);
    ArmPrivateNetwork();
    if ((status = Evaluate()) != 0) {
        network_->InvalidateValues();
        return log->ReportError(status, kFailed);
    }
    return 0;
}

// Examines the first decision without evidence and no later one. If a parent of it is unobserved,
// its best alternative could depend on that unknown value. A diagram with no decision left passes.
bool KVR_shachterSolver::CheckBestPolicy() {
    KVR_intArray order;
    network_->GetDecisionOrder(order);
    for (int i = 0; i < order.NumItems(); ++i) {
        int d = order[i];
        if (!IsDecisionType(TypeOf(*network_, d)) || HoldsEvidence(*network_, d)) continue;
        const KVR_intArray& parents = *network_->GetParents(d);
        for (int j = 0; j < parents.NumItems(); ++j)
            if (!HoldsEvidence(*network_, parents[j])) return false;
        return true;
    }
    return true;
}

void KVR_shachterSolver::CollectPendingDecisions() {
    pending_.Flush();
    KVR_intArray order;
    network_->GetDecisionOrder(order);
    for (int i = 0; i < order.NumItems(); ++i) {
        int d = order[i];
        if (IsDecisionType(TypeOf(*network_, d)) && !HoldsEvidence(*network_, d))
            pending_.AddExclusive(d);
    }
}

// Replaces each weighted sum by scaled tables: weights 0.7 and 0.3 over cells 100 and 50 leave 70
// and 15, which the merge adds up to 85. Reverse topological order reaches a MAU before any MAU
// among its parents, so the outer weight is applied to the inner definition's items before the
// inner weights are passed on.
int KVR_shachterSolver::ExpandMauNodes() {
    KVR_intArray order;
    order.Assign(*private_.GetTopologicalOrder());
    for (int i = order.NumItems() - 1; i >= 0; --i) {
        int m = order[i];
        KVR_mau* mau = dynamic_cast<KVR_mau*>(private_.GetNode(m) ? private_.GetNode(m)->GetDefinition()
                                                                  : nullptr);
        if (!mau) continue;
        KVR_intArray parents;
        parents.Assign(*private_.GetParents(m));
        // One weight per parent, in parent order: weights indexed by decision parents (or
        // missing for a parent) would scale each parent by another parent's weight.
        const KVR_Dmatrix& weights = mau->GetWeights();
        if (mau->GetDecisionParents().NumItems() > 0 || weights.GetNumberOfItems() != parents.NumItems())
            return kOutOfRange;
        for (int j = 0; j < parents.NumItems(); ++j) {
            KVR_nodeDefinition* definition = private_.GetNode(parents[j])->GetDefinition();
            KVR_doubleArray* items = nullptr;
            if (!definition || definition->GetDefinitionItems(&items) != 0 || !items) continue;
            for (int c = 0; c < items->GetSize(); ++c) (*items)[c] *= weights[j];
        }
        private_.DeleteNode(m);
    }
    return 0;
}

int KVR_shachterSolver::MergeUtilityNodes() {
    KVR_errorLog* log = KVR_errorLog::Instance();
    // M is itself a table, so CollectUtilityNodes can list it too; the loop below leaves it out,
    // or it would be summed into itself and deleted.
    merged_ = private_.AddNode(kTypeTable, private_.MakeDefaultNodeId().c_str());
    if (merged_ < 0) return kOutOfRange;
    KVR_intArray utilities, all;
    CollectUtilityNodes(private_, all);
    for (int i = 0; i < all.NumItems(); ++i)
        if (all[i] != merged_) utilities.Add(all[i]);
    KVR_intArray union_;
    for (int i = 0; i < utilities.NumItems(); ++i) {
        const KVR_intArray& parents = *private_.GetParents(utilities[i]);
        for (int j = 0; j < parents.NumItems(); ++j) union_.AddExclusive(parents[j]);
    }
    if (union_.NumItems() > kMaxMergedParents)
        return log->ReportError(kOutOfRange,
                                "Cannot solve this network using SHACHTER's algorithm. Error while "
                                "merging utility nodes (too many parents)");
    // Counts the cells of the merged table: parents with 4, 3 and 2 outcomes need 24. Testing
    // after each factor refuses an oversized table before the arcs are added.
    long long cells = 1;
    for (int i = 0; i < union_.NumItems(); ++i) {
        KVR_nodeDefinition* definition = private_.GetNode(union_[i])->GetDefinition();
        int n = definition ? definition->GetNumberOfOutcomes() : 1;
        cells *= n > 1 ? n : 1;
        if (cells > vorne::kMaxTableCells) return log->ReportError(kOutOfMemory, kFailed);
    }
    for (int i = 0; i < union_.NumItems(); ++i) private_.AddArc(union_[i], merged_);
    KVR_table* target = dynamic_cast<KVR_table*>(private_.GetNode(merged_)->GetDefinition());
    KVR_Dmatrix* sum = target ? target->GetDefinitionMatrixPointer() : nullptr;
    if (!sum) return kOutOfRange;
    sum->FillWith(0.0);
    const KVR_intArray& sumParents = target->GetDimensionParents();
    KVR_intArray at, coordinates, own;
    for (int i = 0; i < utilities.NumItems(); ++i) {
        KVR_table* table = dynamic_cast<KVR_table*>(private_.GetNode(utilities[i])->GetDefinition());
        if (!table) continue;
        const KVR_intArray& parents = table->GetDimensionParents();
        at.Flush();
        bool mapped = true;
        for (int j = 0; j < parents.NumItems(); ++j) {
            // Records which dimension of the sum holds each parent. If the sum has parents A, B
            // and this utility only B, at is [1], and sum cell (2, 1, 0) reads utility cell (1,
            // 0).
            at.Add(sumParents.FindPosition(parents[j]));
            mapped = mapped && at[j] >= 0;
        }
        if (!mapped) continue;
        const KVR_Dmatrix& cells_ = table->GetTable();
        own.SetSize(parents.NumItems() + 1);
        own.SetNumberOfItems(parents.NumItems() + 1);
        coordinates.SetSize(sum->GetNumberOfDimensions());
        coordinates.SetNumberOfItems(sum->GetNumberOfDimensions());
        for (int c = 0; c < sum->GetNumberOfItems(); ++c) {
            sum->IndexToCoordinates(c, coordinates);
            for (int j = 0; j < parents.NumItems(); ++j) own[j] = coordinates[at[j]];
            own[parents.NumItems()] = 0;
            (*sum)[c] += cells_.Subscript(own);
        }
    }
    for (int i = 0; i < utilities.NumItems(); ++i) private_.DeleteNode(utilities[i]);
    return 0;
}

int KVR_shachterSolver::Evaluate() {
    // Observing M's first outcome turns utility into belief. Under a uniform prior, and with no
    // other evidence bearing on the choice, alternatives that give this outcome probabilities 0.3
    // and 0.6 get beliefs 1/3 and 2/3, so the larger belief marks the larger expected utility.
    if (KVR_nodeValue* value = ValueOf(private_, merged_)) value->SetEvidence(0);
    if (pending_.NumItems() == 0) return kOutOfRange;
    int first = -1;
    for (int i = pending_.NumItems() - 1; i >= 0; --i) {
        int d = pending_[i];
        if (int r = private_.UpdateBayesNet()) return r;
        KVR_nodeValue* value = ValueOf(private_, d);
        KVR_nodeDefinition* definition = private_.GetNode(d)->GetDefinition();
        const KVR_Dmatrix* beliefs = value ? value->GetValueMatrixPointer() : nullptr;
        KVR_Dmatrix* cpt = definition ? definition->GetDefinitionMatrixPointer() : nullptr;
        if (!beliefs || !cpt) return kOutOfRange;
        int n = beliefs->GetNumberOfItems();
        if (n < 1) return kOutOfRange;
        // The scan starts at the answer for equal beliefs, so a run of NaNs (utilities so far
        // apart that their rescaling overflows) still names an alternative.
        int best = n - 1;
        double most = 0.0;
        for (int k = 0; k < n; ++k) {
            // Ties go to the later alternative: beliefs 0.2, 0.4, 0.4 give best = 2.
            if (most <= (*beliefs)[k]) {
                most = (*beliefs)[k];
                best = k;
            }
        }
        cpt->FillWith(0.0);
        // Gives the same alternative to every parent configuration. With n = 3, best = 2 and six
        // cells, cells 2 and 5 become 1. The next pass then updates with this decision fixed.
        for (int row = 0; row + best < cpt->GetNumberOfItems(); row += n) (*cpt)[row + best] = 1.0;
        // The table changed behind the notifications: the next update starts afresh.
        private_.InvalidateValues();
        if (i == 0) first = best;
    }
    // The caller's value becomes a single dimension of n entries with 1 at the chosen alternative,
    // and is marked valid because Solve invalidated it at the start.
    int d0 = pending_[0];
    KVR_nodeValue* value = ValueOf(*network_, d0);
    KVR_Dmatrix* table = value ? value->GetValueMatrixPointer() : nullptr;
    KVR_nodeDefinition* definition = network_->GetNode(d0)->GetDefinition();
    int n = definition ? definition->GetNumberOfOutcomes() : 0;
    if (!table || n < 1 || table->Setup(&n, 1) != 0) return kOutOfMemory;
    table->FillWith(0.0);
    if (first >= 0 && first < n) (*table)[first] = 1.0;
    MarkValid(*network_, d0, true);
    return 0;
}
