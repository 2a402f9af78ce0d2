#include "inference/sampling/forward.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/values/node_value.h"
#include "inference/relevance/relevance_component.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_graph.h"
#include "inference/relevance/relevance_view.h"
#include "inference/sampling/sampling_support.h"

namespace vorne {
namespace {

enum class Method { kLogic, kLikelihood, kSelfImportance, kBackward };

// Self-importance sampling re-estimates its tables after every sample whose number is a
// positive multiple of this.
constexpr int kReestimationPeriod = 100;

// One component under sampling: its records in sampling order and what it collected.
struct ComponentRun {
    RelevanceComponent* component = nullptr;
    std::vector<SampleRecord> records;
    // Accepted samples (logic sampling) or summed weights.
    double totalWeight = 0.0;
};

// Scratch of backward sampling, sized once per run to the largest record.
struct BackwardScratch {
    std::vector<double> table;  // the potential reduced at the known coordinates
    std::vector<int> freeDims;  // the parent positions still unknown, in order
    std::vector<int> digits;    // odometer over the free dimensions
};

int RowOffset(const ComponentRun& run, const SampleRecord& r) {
    int offset = 0;
    for (int j = 0; j < r.parentCount; ++j)
        offset += run.records[static_cast<size_t>(r.parentIndexes[static_cast<size_t>(j)])].state *
                  r.parentStrides[static_cast<size_t>(j)];
    return offset;
}

const double* Cells(const KVR_Dmatrix& m) {
    return m.GetItems().Items();
}

// Every parent of a record lies in its component and its table has one dimension per parent
// and its own outcomes last; a record that breaks this cannot be indexed.
int BuildSampleRecords(RelevanceComponent* component, Method method, ComponentRun& run) {
    RelevanceView view(component);
    int n = view.GetNumberOfNodes();
    run.component = component;
    run.records.assign(static_cast<size_t>(n), SampleRecord());
    for (int i = 0; i < n; ++i) {
        SampleRecord& r = run.records[static_cast<size_t>(i)];
        r.node = component->GetRecord(i)->GetNode();
        r.outcomes = view.GetNumberOfOutcomes(i);
        r.potential = view.GetPotential(i);
        r.evidence = view.GetEvidence(i);
        view.GetParents(i, r.parentIndexes);
        r.parentCount = static_cast<int>(r.parentIndexes.size());
        const KVR_Dmatrix* p = r.potential;
        if (!p || r.outcomes < 1 || p->GetNumberOfDimensions() != r.parentCount + 1 ||
            p->GetSizeOfDimension(r.parentCount) != r.outcomes || r.evidence >= r.outcomes)
            return kNotConsistent;
        r.parentStrides.resize(r.parentIndexes.size());
        for (int j = 0; j < r.parentCount; ++j) {
            int parent = r.parentIndexes[static_cast<size_t>(j)];
            if (parent < 0 || parent >= n ||
                p->GetSizeOfDimension(j) != view.GetNumberOfOutcomes(parent))
                return kNotConsistent;
            r.parentStrides[static_cast<size_t>(j)] = p->GetStrides()[j];
        }
        r.weightedCounts.assign(static_cast<size_t>(r.outcomes), 0.0);
        if (method == Method::kSelfImportance) {
            r.importance = *p;
            r.accumulated = *p;
            if (r.importance.GetNumberOfItems() != p->GetNumberOfItems() ||
                r.accumulated.GetNumberOfItems() != p->GetNumberOfItems())
                throw std::bad_alloc();
            r.accumulated.FillWith(0.0);
        }
    }
    return kNoError;
}

void Count(ComponentRun& run, double weight) {
    run.totalWeight += weight;
    for (SampleRecord& r : run.records) r.weightedCounts[static_cast<size_t>(r.state)] += weight;
}

// ---- one sample of a component ----

void LogicSample(ComponentRun& run) {
    for (SampleRecord& r : run.records) {
        int k = DrawFromRow(Cells(*r.potential) + RowOffset(run, r), r.outcomes,
                            KVR_ForwardSamplingUniform());
        // Rejected: drawing stops, which also saves the random numbers.
        if (k < 0 || (r.evidence >= 0 && k != r.evidence)) return;
        r.state = k;
    }
    Count(run, 1.0);
}

void LikelihoodSample(ComponentRun& run) {
    double weight = 1.0;
    for (SampleRecord& r : run.records) {
        const double* row = Cells(*r.potential) + RowOffset(run, r);
        if (r.evidence >= 0) {
            r.state = r.evidence;
            weight *= row[r.evidence];
            if (weight == 0.0) return;
        } else {
            int k = DrawFromRow(row, r.outcomes, KVR_ForwardSamplingUniform());
            if (k < 0) return;
            r.state = k;
        }
    }
    Count(run, weight);
}

void Reestimate(ComponentRun& run) {
    for (SampleRecord& r : run.records) {
        // The accumulated weights are normalised in place and kept: later weights add to them.
        r.accumulated.Normalize();
        r.importance.Add(r.accumulated, *r.potential);
        r.importance.Normalize();
    }
}

void SelfImportanceSample(ComponentRun& run, int s) {
    double ratio = 1.0, evidenceWeight = 1.0;
    for (SampleRecord& r : run.records) {
        int offset = RowOffset(run, r);
        const double* p = Cells(*r.potential) + offset;
        if (r.evidence >= 0) {
            r.state = r.evidence;
            evidenceWeight *= p[r.evidence];
            if (evidenceWeight == 0.0) return;
            continue;
        }
        const double* q = Cells(r.importance) + offset;
        int k = DrawFromRow(q, r.outcomes, KVR_ForwardSamplingUniform());
        if (k < 0) return;
        r.state = k;
        if (q[k] != 0.0) ratio *= p[k] / q[k];
        if (ratio == 0.0) return;
    }
    double weight = ratio * evidenceWeight;
    Count(run, weight);
    for (SampleRecord& r : run.records)
        r.accumulated.GetItems()[RowOffset(run, r) + r.state] += weight;
    if (s > 0 && s % kReestimationPeriod == 0) Reestimate(run);
}

// ---- backward sampling ----

// Draws x's unknown parents from its potential at the known coordinates, normalised;
// multiplies *weight by the normaliser. False when the sample is dropped.
bool DrawParentsBackward(ComponentRun& run, SampleRecord& x, BackwardScratch& scratch,
                         double* weight) {
    x.mark = SampleRecord::kDrewParents;
    int base = x.state;  // the own dimension has stride 1
    int unknown = 0;
    for (int j = 0; j < x.parentCount; ++j) {
        int state = run.records[static_cast<size_t>(x.parentIndexes[static_cast<size_t>(j)])].state;
        if (state < 0)
            scratch.freeDims[static_cast<size_t>(unknown++)] = j;
        else
            base += state * x.parentStrides[static_cast<size_t>(j)];
    }
    const KVR_Dmatrix& p = *x.potential;
    const double* cells = Cells(p);
    double* table = scratch.table.data();
    int size = 1;
    for (int k = 0; k < unknown; ++k) {
        size *= p.GetSizeOfDimension(scratch.freeDims[static_cast<size_t>(k)]);
        scratch.digits[static_cast<size_t>(k)] = 0;
    }
    // The reduced table keeps the free dimensions in their order, the last varying fastest.
    int offset = base;
    for (int t = 0; t < size; ++t) {
        table[t] = cells[offset];
        for (int k = unknown - 1; k >= 0; --k) {
            int dim = scratch.freeDims[static_cast<size_t>(k)];
            int stride = x.parentStrides[static_cast<size_t>(dim)];
            offset += stride;
            if (++scratch.digits[static_cast<size_t>(k)] < p.GetSizeOfDimension(dim)) break;
            offset -= stride * p.GetSizeOfDimension(dim);
            scratch.digits[static_cast<size_t>(k)] = 0;
        }
    }
    *weight *= NormalizeVector(table, size, 0.0);
    if (*weight == 0.0) return false;
    int index = DrawFromRow(table, size, KVR_ForwardSamplingUniform());
    if (index < 0) return false;
    for (int k = unknown - 1; k >= 0; --k) {
        int dim = scratch.freeDims[static_cast<size_t>(k)];
        int outcomes = p.GetSizeOfDimension(dim);
        run.records[static_cast<size_t>(x.parentIndexes[static_cast<size_t>(dim)])].state =
            index % outcomes;
        index /= outcomes;
    }
    return true;
}

bool HasUnknownParent(const ComponentRun& run, const SampleRecord& x) {
    for (int j = 0; j < x.parentCount; ++j)
        if (run.records[static_cast<size_t>(x.parentIndexes[static_cast<size_t>(j)])].state < 0)
            return true;
    return false;
}

void BackwardSample(ComponentRun& run, BackwardScratch& scratch) {
    for (SampleRecord& r : run.records) {
        r.state = r.evidence;
        r.mark = SampleRecord::kUnmarked;
    }
    double weight = 1.0;
    // From each observed record up its first-parent chain, drawing the parents that are not
    // known yet from the potential of the record below them.
    for (SampleRecord& r : run.records) {
        if (r.evidence < 0 || r.parentCount == 0 || r.mark == SampleRecord::kDrewParents) continue;
        SampleRecord* x = &r;
        for (;;) {
            if (HasUnknownParent(run, *x) && !DrawParentsBackward(run, *x, scratch, &weight))
                return;
            if (x->parentCount == 0) break;
            x = &run.records[static_cast<size_t>(x->parentIndexes[0])];
            if (x->mark == SampleRecord::kDrewParents) break;
        }
    }
    // The rest forward; a record whose parents it drew contributed through the normaliser.
    for (SampleRecord& r : run.records) {
        const double* row = Cells(*r.potential) + RowOffset(run, r);
        if (r.state < 0) {
            int k = DrawFromRow(row, r.outcomes, KVR_ForwardSamplingUniform());
            if (k < 0) return;
            r.state = k;
        } else if (r.mark != SampleRecord::kDrewParents) {
            weight *= row[r.state];
            if (weight == 0.0) return;
        }
    }
    Count(run, weight);
}

void SizeBackwardScratch(const std::vector<ComponentRun>& runs, BackwardScratch& scratch) {
    size_t cells = 1, parents = 0;
    for (const ComponentRun& run : runs)
        for (const SampleRecord& r : run.records) {
            cells = std::max(cells, static_cast<size_t>(r.potential->GetNumberOfItems()));
            parents = std::max(parents, r.parentIndexes.size());
        }
    scratch.table.assign(cells, 0.0);
    scratch.freeDims.assign(parents, 0);
    scratch.digits.assign(parents, 0);
}

// ---- the frame ----

// Writes the component's estimates; -5 with its unobserved values invalid when nothing
// useful was collected.
int WriteResults(ComponentRun& run) {
    RelevanceView view(run.component);
    int n = static_cast<int>(run.records.size());
    if (run.totalWeight == 0.0) {
        for (const SampleRecord& r : run.records) {
            KVR_nodeValue* value = r.node && r.evidence < 0 ? r.node->GetValue() : nullptr;
            if (value) value->SetValueFlags(value->GetValueFlags() & ~KVR_nodeValue::kValid);
        }
        return ReportNoUsefulSamples();
    }
    for (int i = 0; i < n; ++i) {
        const SampleRecord& r = run.records[static_cast<size_t>(i)];
        double* items = view.PrepareValueItems(i);
        if (!items) continue;
        for (int k = 0; k < r.outcomes; ++k)
            items[k] = r.weightedCounts[static_cast<size_t>(k)] / run.totalWeight;
        view.MarkValueValid(i);
    }
    return kNoError;
}

void DrawSamples(std::vector<ComponentRun>& runs, Method method, int samples) {
    if (method == Method::kBackward) {
        // Component by component: all samples of one before the next.
        BackwardScratch scratch;
        SizeBackwardScratch(runs, scratch);
        for (ComponentRun& run : runs)
            for (int s = 0; s < samples; ++s) BackwardSample(run, scratch);
        return;
    }
    // Sample by sample, and within a sample component by component: the components share one
    // sequence of random numbers, so this order is part of the result.
    for (int s = 0; s < samples; ++s)
        for (ComponentRun& run : runs) {
            if (method == Method::kLogic)
                LogicSample(run);
            else if (method == Method::kLikelihood)
                LikelihoodSample(run);
            else
                SelfImportanceSample(run, s);
        }
}

int RunForwardSampler(KVR_network& network, Method method) {
    int status = kNoError;
    std::unique_ptr<RelevanceComponentList> components =
        RelevanceDecompose(network, true, true, &status);
    if (!components) return status;

    // A component of one record has its answer in its potential and draws nothing.
    std::vector<ComponentRun> runs;
    for (int c = 0; c < components->GetCount(); ++c) {
        RelevanceComponent* component = components->Get(c);
        if (component->GetNumberOfRecords() == 1) {
            component->GetRecord(0)->CopyPotentialToValue();
            continue;
        }
        if (method == Method::kLogic)
            RelevanceGraph::SortWithCounts(component->Records());
        else
            RelevanceGraph::SortTopologically(component->Records());
        runs.emplace_back();
        if ((status = BuildSampleRecords(component, method, runs.back())) != kNoError)
            return status;
    }
    DrawSamples(runs, method, network.GetNumSamples());
    status = kNoError;
    for (ComponentRun& run : runs) status = WriteResults(run);
    return status;
}

}  // namespace
}  // namespace vorne

int RunLogicSampling(KVR_network& network) {
    return vorne::RunForwardSampler(network, vorne::Method::kLogic);
}

int RunLikelihoodWeighting(KVR_network& network) {
    return vorne::RunForwardSampler(network, vorne::Method::kLikelihood);
}

int RunSelfImportanceSampling(KVR_network& network) {
    return vorne::RunForwardSampler(network, vorne::Method::kSelfImportance);
}

int RunBackwardSampling(KVR_network& network) {
    return vorne::RunForwardSampler(network, vorne::Method::kBackward);
}
