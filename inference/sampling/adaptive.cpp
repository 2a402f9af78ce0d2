#include "inference/sampling/adaptive.h"

#include <algorithm>

#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/tables/dmatrix.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_view.h"
#include "inference/sampling/sampling_support.h"

namespace {

constexpr int kLearningSamples = 25000;
constexpr int kLearningUpdatePeriod = 2500;
constexpr double kFirstLearningRate = 0.4;
constexpr double kLearningRateDecay = 0.9;

// The heuristic start raises small entries to a cut-off chosen by the outcome count; past
// the last bound it starts uniform over the possible outcomes.
double HeuristicCutoff(int outcomes) {
    if (outcomes <= 5) return 0.1;
    if (outcomes <= 8) return 0.04;
    if (outcomes <= 20) return 0.0025;
    return 0.0;
}

}  // namespace

// ---- SampleNode ----

SampleNode::SampleNode(int n) : outcomes(n) {}

void SampleNode::GetCounts(double* out) const {
    std::copy(weights.begin(), weights.end(), out);
}

void SampleNode::StoreBeliefs(RelevanceView& view, int index) const {
    if (double* items = view.PrepareValueItems(index)) GetCounts(items);
    view.MarkValueValid(index);
}

double SampleNode::Draw() {
    double u = KVR_SamplingSeedUniform();
    int first = Configuration() * outcomes;
    const double* row = importance.data() + first;
    double sum = 0.0;
    for (int k = 0; k < outcomes; ++k) {
        sum += row[k];
        if (sum >= u) {
            state = k;
            return cells[first + k] / row[k];
        }
    }
    // Rounding left the draw above the row's sum: the last outcome the row allows.
    for (int k = outcomes - 1; k >= 0; --k)
        if (row[k] != 0.0) {
            state = k;
            return cells[first + k] / row[k];
        }
    // A row without mass (a table of zeros that loaded): the sample is dropped, and the
    // state stays an outcome so that no table is read outside its row.
    state = outcomes - 1;
    return 0.0;
}

double SampleNode::GetTotalWeight() {
    double sum = 0.0;
    for (double w : weights) sum += w;
    if (sum > 0.0)
        for (double& w : weights) w /= sum;
    return sum;
}

// ---- SampleNet: construction ----

SampleNet::SampleNet(RelevanceView* view) : view_(view) {
    count_ = view->GetNumberOfNodes();
    AllocateNodeArray(count_);
    view->SortNodes();
    for (int i = 0; i < count_; ++i)
        nodes_[static_cast<size_t>(i)] = CreateNode(i, view->GetNumberOfOutcomes(i));
    for (int i = 0; i < count_; ++i) {
        SampleNode& node = GetNode(i);
        view->GetParents(i, node.parentIndexes);
        view->GetChildren(i, node.childIndexes);
        node.parentOutcomes.resize(node.parentIndexes.size());
        for (size_t j = 0; j < node.parentIndexes.size(); ++j)
            node.parentOutcomes[j] = view->GetNumberOfOutcomes(node.parentIndexes[j]);
        node.potential = view->GetPotential(i);
        int e = view->GetEvidence(i);
        if (e >= 0) node.evidence = node.state = e;
    }
    for (int i = 0; i < count_; ++i) {
        if (GetNode(i).evidence < 0) continue;
        MarkAncestors(i);
        GetNode(i).learn = false;
    }
}

SampleNet::~SampleNet() = default;

void SampleNet::AllocateNodeArray(int n) {
    nodes_.clear();
    nodes_.resize(static_cast<size_t>(n > 0 ? n : 0));
}

std::unique_ptr<SampleNode> SampleNet::CreateNode(int, int outcomes) {
    return std::unique_ptr<SampleNode>(new SampleNode(outcomes));
}

void SampleNet::MarkAncestors(int i) {
    std::vector<int> stack{i};
    GetNode(i).learn = true;
    while (!stack.empty()) {
        SampleNode& node = GetNode(stack.back());
        stack.pop_back();
        for (int p : node.parentIndexes) {
            if (p < 0 || p >= count_ || GetNode(p).learn) continue;
            GetNode(p).learn = true;
            stack.push_back(p);
        }
    }
}

int SampleNet::Initialize() {
    for (int i = 0; i < count_; ++i) {
        SampleNode& node = GetNode(i);
        const KVR_Dmatrix* p = node.potential;
        int parents = static_cast<int>(node.parentIndexes.size());
        if (!p || node.outcomes < 1 || node.evidence >= node.outcomes ||
            p->GetNumberOfDimensions() != parents + 1 ||
            p->GetSizeOfDimension(parents) != node.outcomes)
            return kNotConsistent;
        node.statePointers.assign(static_cast<size_t>(parents) + 1, &node.state);
        node.strides.assign(static_cast<size_t>(parents) + 1, 1);
        node.positionAtParent.assign(static_cast<size_t>(parents), -1);
        for (int j = parents - 1; j >= 0; --j) {
            size_t k = static_cast<size_t>(j);
            int parent = node.parentIndexes[k];
            if (parent < 0 || parent >= count_ ||
                p->GetSizeOfDimension(j) != node.parentOutcomes[k])
                return kNotConsistent;
            node.statePointers[k] = &GetNode(parent).state;
            node.strides[k] = node.parentOutcomes[k] * node.strides[k + 1];
            const std::vector<int>& siblings = GetNode(parent).childIndexes;
            auto at = std::find(siblings.begin(), siblings.end(), i);
            if (at == siblings.end()) return kNotConsistent;
            node.positionAtParent[k] = static_cast<int>(at - siblings.begin());
        }
        node.positionAtChild.assign(node.childIndexes.size(), -1);
        for (size_t c = 0; c < node.childIndexes.size(); ++c) {
            int child = node.childIndexes[c];
            if (child < 0 || child >= count_) return kNotConsistent;
            const std::vector<int>& mates = GetNode(child).parentIndexes;
            auto at = std::find(mates.begin(), mates.end(), i);
            if (at == mates.end()) return kNotConsistent;
            node.positionAtChild[c] = static_cast<int>(at - mates.begin());
        }
        node.cells = p->GetItems().Items();
        node.importance.assign(node.cells, node.cells + p->GetNumberOfItems());
        node.learning.assign(node.importance.size(), 0.0);
        node.weights.assign(static_cast<size_t>(node.outcomes), 0.0);
        SizeMessages(node);
    }
    return kNoError;
}

// ---- weights and draws ----

void SampleNet::ResetWeights() {
    for (auto& node : nodes_) {
        std::fill(node->weights.begin(), node->weights.end(), 0.0);
        if (node->evidence >= 0) node->weights[static_cast<size_t>(node->evidence)] = 1.0;
    }
}

void SampleNet::ClearLearningTables() {
    for (auto& node : nodes_) std::fill(node->learning.begin(), node->learning.end(), 0.0);
}

double SampleNet::DrawSample() {
    double w = 1.0;
    for (auto& node : nodes_) {
        if (node->evidence >= 0)
            w *= node->cells[node->Configuration() * node->outcomes + node->evidence];
        else
            w *= node->Draw();
        if (w == 0.0) return 0.0;
    }
    return w;
}

int SampleNet::WriteResults() {
    for (int i = 0; i < count_; ++i) {
        SampleNode& node = GetNode(i);
        if (node.GetTotalWeight() == 0.0) return kNoUsefulSamples;
        node.StoreBeliefs(*view_, i);
    }
    return kNoError;
}

// ---- adaptive importance sampling ----

void SampleNet::InitHeuristicImportance(int i, bool uniform) {
    SampleNode& node = GetNode(i);
    if (!node.learn) return;
    int n = node.outcomes;
    double cutoff = HeuristicCutoff(n);
    if (cutoff == 0.0) uniform = true;
    for (int first = 0; first < static_cast<int>(node.importance.size()); first += n) {
        const double* p = node.cells + first;
        double* q = node.importance.data() + first;
        int largest = 0, possible = 0;
        for (int k = 0; k < n; ++k) {
            if (p[k] > p[largest]) largest = k;
            if (p[k] != 0.0) ++possible;
        }
        if (uniform) {
            for (int k = 0; k < n; ++k) q[k] = p[k] == 0.0 ? 0.0 : 1.0 / possible;
            continue;
        }
        double added = 0.0;
        for (int k = 0; k < n; ++k) {
            if (p[k] > 0.0 && p[k] < cutoff) {
                q[k] = cutoff;
                added += cutoff - p[k];
            } else {
                q[k] = p[k];
            }
        }
        q[largest] -= added;
    }
}

void SampleNet::AccumulateLearningSample(double weight) {
    if (!(weight > 0.0)) return;
    for (auto& node : nodes_) {
        if (node->evidence >= 0) continue;
        int cell = node->Configuration() * node->outcomes + node->state;
        double x = node->importance[static_cast<size_t>(cell)] * weight;
        node->learning[static_cast<size_t>(cell)] += x * x;
    }
}

void SampleNet::UpdateImportanceTables(int i) {
    SampleNode& node = GetNode(i);
    int n = node.outcomes;
    for (size_t first = 0; first < node.importance.size(); first += static_cast<size_t>(n)) {
        double* q = node.importance.data() + first;
        const double* l = node.learning.data() + first;
        double sum = 0.0;
        for (int k = 0; k < n; ++k) sum += l[k];
        if (sum == 0.0) continue;
        for (int k = 0; k < n; ++k)
            q[k] = (1.0 - learningRate_) * q[k] + learningRate_ * l[k] / sum;
    }
    std::fill(node.learning.begin(), node.learning.end(), 0.0);
}

int SampleNet::RunLearningImportanceSampling() {
    learningRate_ = kFirstLearningRate;
    KVR_StartSamplingSeed();
    ClearLearningTables();
    ResetWeights();
    for (int i = 0; i < count_; ++i)
        if (GetNode(i).evidence < 0) InitHeuristicImportance(i, false);
    for (int i = 0; i < count_; ++i)
        if (GetNode(i).evidence >= 0)
            for (int p : GetNode(i).parentIndexes) InitHeuristicImportance(p, true);

    for (int s = 1; s <= kLearningSamples; ++s) {
        AccumulateLearningSample(DrawSample());
        if (s % kLearningUpdatePeriod != 0) continue;
        for (int i = 0; i < count_; ++i)
            if (GetNode(i).learn) UpdateImportanceTables(i);
        learningRate_ *= kLearningRateDecay;
    }
    ClearLearningTables();
    EstimateWeights();
    return WriteResults();
}

void SampleNet::EstimateWeights() {
    int samples = view_->GetNumberOfSamples();
    for (int s = 0; s < samples; ++s) {
        double w = DrawSample();
        if (!(w > 0.0)) continue;
        for (auto& node : nodes_)
            if (node->evidence < 0) node->weights[static_cast<size_t>(node->state)] += w;
    }
}

// ---- the driver ----

int RunSampleNetPerComponent(KVR_network& network, int (SampleNet::*run)()) {
    network.InvalidateValues();
    int status = kNoError;
    std::unique_ptr<RelevanceComponentList> components =
        RelevanceDecompose(network, true, true, &status);
    if (!components) return status;
    for (int c = 0; c < components->GetCount(); ++c) {
        RelevanceView view(components->Get(c));
        SampleNet net(&view);
        if ((status = net.Initialize()) != kNoError) return status;
        status = (net.*run)();
        if (status < 0) return vorne::ReportNoUsefulSamples();
    }
    return kNoError;
}

int RunSampling7(KVR_network& network) {
    return RunSampleNetPerComponent(network, &SampleNet::RunLearningImportanceSampling);
}
