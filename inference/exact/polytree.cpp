#include "inference/exact/polytree.h"

#include <algorithm>
#include <memory>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "inference/value_table.h"

namespace {

constexpr int kObservedFlags = KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence;

// A message scaled to sum 1; a message that is truly all zero stays zero.
void ScaleMessage(std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    if (!(sum > 0.0)) return;
    for (double& x : v) x /= sum;
}

// Advances the parent coordinates as an odometer, the last parent fastest; false after the
// last configuration.
bool NextConfiguration(std::vector<int>& coordinates, const std::vector<KVR_polytreeNode*>& parents) {
    for (size_t j = parents.size(); j-- > 0;) {
        if (++coordinates[j] < parents[j]->GetNumberOfOutcomes()) return true;
        coordinates[j] = 0;
    }
    return false;
}

}  // namespace

KVR_polytreeNode::KVR_polytreeNode(KVR_node* node, const KVR_Dmatrix* table, int evidence)
    : node_(node), table_(table), evidence_(evidence) {
    int d = table ? table->GetNumberOfDimensions() : 0;
    n_ = d > 0 ? table->GetSizeOfDimension(d - 1) : 0;
    lambda_.assign(static_cast<size_t>(n_), 1.0);
    pi_.assign(static_cast<size_t>(n_), 1.0);
}

void KVR_polytreeNode::LinkParents(KVR_polytreeNode* parent, int index) {
    if (index != static_cast<int>(parents_.size())) return;
    parents_.push_back(parent);
    parentMessages_.push_back({std::vector<double>(static_cast<size_t>(parent->n_), 1.0), false});
    placeInParent_.push_back(-1);
    coordinates_.assign(parents_.size(), 0);
}

void KVR_polytreeNode::LinkChildren(KVR_polytreeNode* child, int index) {
    if (index != static_cast<int>(children_.size())) return;
    children_.push_back(child);
    childMessages_.push_back({std::vector<double>(static_cast<size_t>(n_), 1.0), false});
    placeInChild_.push_back(-1);
}

void KVR_polytreeNode::Initialize() {
    // Each neighbour's list holds this node once (the graph has no loop, so no two arcs join
    // the same pair).
    for (size_t j = 0; j < parents_.size(); ++j) {
        const auto& siblings = parents_[j]->children_;
        placeInParent_[j] = static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    }
    for (size_t k = 0; k < children_.size(); ++k) {
        const auto& coparents = children_[k]->parents_;
        placeInChild_[k] = static_cast<int>(std::find(coparents.begin(), coparents.end(), this) - coparents.begin());
    }
    if (evidence_ >= 0) {
        std::fill(lambda_.begin(), lambda_.end(), 0.0);
        std::fill(pi_.begin(), pi_.end(), 0.0);
        lambda_[static_cast<size_t>(evidence_)] = 1.0;
        pi_[static_cast<size_t>(evidence_)] = 1.0;
        return;
    }
    std::fill(lambda_.begin(), lambda_.end(), 1.0);
    if (parents_.empty())
        for (int x = 0; x < n_; ++x) pi_[static_cast<size_t>(x)] = (*table_)[x];
}

void KVR_polytreeNode::ComputePi() {
    // pi[x] = sum over the parent configurations u of P(x | u) times the parents' messages.
    std::fill(pi_.begin(), pi_.end(), 0.0);
    std::fill(coordinates_.begin(), coordinates_.end(), 0);
    const double* cell = table_->GetItems().Items();
    do {
        double weight = 1.0;
        for (size_t j = 0; j < parents_.size(); ++j)
            weight *= parentMessages_[j].values[static_cast<size_t>(coordinates_[j])];
        for (int x = 0; x < n_; ++x) pi_[static_cast<size_t>(x)] += weight * cell[x];
        cell += n_;
    } while (NextConfiguration(coordinates_, parents_));
    // Observed, only the evidence outcome remains.
    if (evidence_ >= 0)
        for (int x = 0; x < n_; ++x)
            if (x != evidence_) pi_[static_cast<size_t>(x)] = 0.0;
}

void KVR_polytreeNode::ComputeLambda() {
    for (int x = 0; x < n_; ++x) {
        double l = evidence_ < 0 || x == evidence_ ? 1.0 : 0.0;
        for (const KVR_polytreeMessage& m : childMessages_) l *= m.values[static_cast<size_t>(x)];
        lambda_[static_cast<size_t>(x)] = l;
    }
}

void KVR_polytreeNode::ComputeBelief() {
    if (evidence_ >= 0) return;
    KVR_Dmatrix* matrix = vorne::OneDimensionalValueTable(node_, n_);
    if (!matrix) return;
    double* belief = matrix->GetItems().Items();
    for (int x = 0; x < n_; ++x) belief[x] = lambda_[static_cast<size_t>(x)] * pi_[static_cast<size_t>(x)];
    vorne::NormalizePolytreeVector(n_, belief);
}

void KVR_polytreeNode::SendLambdaMessage(int j) {
    // message[u] = sum over the cells with parent j at u of P(x | ...) lambda[x] times the
    // other parents' messages.
    KVR_polytreeNode* parent = parents_[static_cast<size_t>(j)];
    KVR_polytreeMessage& out = parent->childMessages_[static_cast<size_t>(placeInParent_[static_cast<size_t>(j)])];
    std::fill(out.values.begin(), out.values.end(), 0.0);
    std::fill(coordinates_.begin(), coordinates_.end(), 0);
    const double* cell = table_->GetItems().Items();
    do {
        double weight = 1.0;
        for (size_t k = 0; k < parents_.size(); ++k)
            if (static_cast<int>(k) != j)
                weight *= parentMessages_[k].values[static_cast<size_t>(coordinates_[k])];
        double s = 0.0;
        for (int x = 0; x < n_; ++x) s += cell[x] * lambda_[static_cast<size_t>(x)];
        out.values[static_cast<size_t>(coordinates_[static_cast<size_t>(j)])] += weight * s;
        cell += n_;
    } while (NextConfiguration(coordinates_, parents_));
    ScaleMessage(out.values);
    out.received = true;
}

void KVR_polytreeNode::SendPiMessage(int k) {
    // pi times the other children's lambda messages: the belief divided by child k's
    // message, and defined where that message is 0.
    KVR_polytreeNode* child = children_[static_cast<size_t>(k)];
    KVR_polytreeMessage& out = child->parentMessages_[static_cast<size_t>(placeInChild_[static_cast<size_t>(k)])];
    for (int x = 0; x < n_; ++x) {
        double p = pi_[static_cast<size_t>(x)];
        for (size_t c = 0; c < childMessages_.size(); ++c)
            if (static_cast<int>(c) != k) p *= childMessages_[c].values[static_cast<size_t>(x)];
        out.values[static_cast<size_t>(x)] = p;
    }
    ScaleMessage(out.values);
    out.received = true;
}

int KVR_polytreeNode::FirstParentWithoutMessage() const {
    for (size_t j = 0; j < parentMessages_.size(); ++j)
        if (!parentMessages_[j].received) return static_cast<int>(j);
    return -1;
}

namespace vorne {
namespace {

bool TableFits(KVR_network& network, int h, const KVR_Dmatrix* table) {
    if (!table) return false;
    const KVR_intArray& parents = *network.GetParents(h);
    if (table->GetNumberOfDimensions() != parents.NumItems() + 1) return false;
    for (int j = 0; j < parents.NumItems(); ++j) {
        KVR_nodeDefinition* d = network.GetNode(parents[j])->GetDefinition();
        if (!d || table->GetSizeOfDimension(j) != d->GetNumberOfOutcomes()) return false;
    }
    return table->GetSizeOfDimension(parents.NumItems()) >= 1;
}

// One neighbour step of the walk over a part: the record reached and the one it was reached
// from, with whether that one is its parent.
struct Visit {
    KVR_polytreeNode* record;
    KVR_polytreeNode* from;
    int place;        // from's place among record's parents or children
    bool fromParent;  // from is a parent of record
};

// Sends the message of v's record towards the neighbour it was reached from.
void SendTowardsFrom(const Visit& v) {
    if (!v.from) return;
    if (v.fromParent) {
        v.record->SendLambdaMessage(v.place);
    } else {
        v.record->ComputePi();
        v.record->SendPiMessage(v.place);
    }
}

void PropagatePart(KVR_polytreeNode* start, std::vector<unsigned char>& reached,
                   const std::vector<int>& indexOf) {
    // Depth first over the undirected tree with an explicit stack; a part is as deep as the
    // model file makes it.
    std::vector<Visit> order;
    std::vector<Visit> stack{{start, nullptr, -1, false}};
    reached[static_cast<size_t>(indexOf[static_cast<size_t>(start->GetNode()->GetHandle())])] = 1;
    while (!stack.empty()) {
        Visit v = stack.back();
        stack.pop_back();
        order.push_back(v);
        auto reach = [&](KVR_polytreeNode* other, int place, bool fromParent) {
            unsigned char& seen =
                reached[static_cast<size_t>(indexOf[static_cast<size_t>(other->GetNode()->GetHandle())])];
            if (seen) return;
            seen = 1;
            stack.push_back({other, v.record, place, fromParent});
        };
        const auto& parents = v.record->Parents();
        for (size_t j = 0; j < parents.size(); ++j)
            reach(parents[j], v.record->PlaceInParent(j), false);
        const auto& children = v.record->Children();
        for (size_t k = 0; k < children.size(); ++k)
            reach(children[k], v.record->PlaceInChild(k), true);
    }
    // Towards the start: each record sends once everything beyond it has arrived.
    for (size_t i = order.size(); i-- > 1;) {
        order[i].record->ComputeLambda();
        SendTowardsFrom(order[i]);
    }
    // Back out: each record, now holding every message, writes its belief and sends on.
    for (const Visit& v : order) {
        KVR_polytreeNode* r = v.record;
        r->ComputePi();
        r->ComputeLambda();
        r->ComputeBelief();
        for (size_t j = 0; j < r->Parents().size(); ++j)
            if (r->Parents()[j] != v.from) r->SendLambdaMessage(static_cast<int>(j));
        for (size_t k = 0; k < r->Children().size(); ++k)
            if (r->Children()[k] != v.from) r->SendPiMessage(static_cast<int>(k));
    }
}

}  // namespace

void NormalizePolytreeVector(int n, double* v) {
    if (n < 1) return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i];
    for (int i = 0; i < n; ++i) v[i] = sum == 0.0 ? 1.0 / n : v[i] / sum;
}

int PolytreeUpdate(KVR_network& network) {
    if (!network.IsSinglyConnected())
        return KVR_errorLog::Instance()->ReportError(
            kFailure,
            "PolyTree algorithm can not be applied to this network, because it is not singly "
            "connected.");
    if (network.GetNumberOfNodes() == 0) return kNoError;
    const KVR_intArray& topological = *network.GetTopologicalOrder();
    std::vector<int> order(topological.Items(), topological.Items() + topological.NumItems());
    std::vector<int> indexOf(static_cast<size_t>(network.GetLastNode()) + 1, -1);
    std::vector<std::unique_ptr<KVR_polytreeNode>> records;
    records.reserve(order.size());
    for (int h : order) {
        KVR_node* node = network.GetNode(h);
        KVR_nodeDefinition* definition = node->GetDefinition();
        const KVR_Dmatrix* table = definition ? definition->GetDefinitionMatrixPointer() : nullptr;
        if (!TableFits(network, h, table)) return kNotConsistent;
        KVR_nodeValue* value = node->GetValue();
        int evidence = value && (value->GetValueFlags() & kObservedFlags) ? value->GetEvidence() : -1;
        if (evidence >= table->GetSizeOfDimension(table->GetNumberOfDimensions() - 1)) evidence = -1;
        indexOf[static_cast<size_t>(h)] = static_cast<int>(records.size());
        records.emplace_back(new KVR_polytreeNode(node, table, evidence));
    }
    for (size_t i = 0; i < order.size(); ++i) {
        int h = order[i];
        KVR_polytreeNode* r = records[i].get();
        const KVR_intArray& parents = *network.GetParents(h);
        for (int j = 0; j < parents.NumItems(); ++j)
            r->LinkParents(records[static_cast<size_t>(indexOf[static_cast<size_t>(parents[j])])].get(), j);
        const KVR_intArray& children = *network.GetChildren(h);
        for (int k = 0; k < children.NumItems(); ++k)
            r->LinkChildren(records[static_cast<size_t>(indexOf[static_cast<size_t>(children[k])])].get(), k);
    }
    for (auto& r : records) r->Initialize();
    // Every connected part from its own first record in topological order.
    std::vector<unsigned char> reached(records.size(), 0);
    for (size_t i = 0; i < records.size(); ++i)
        if (!reached[i]) PropagatePart(records[i].get(), reached, indexOf);
    for (int h : order)
        if (KVR_nodeValue* value = network.GetNode(h)->GetValue())
            value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
    return kNoError;
}

}  // namespace vorne
