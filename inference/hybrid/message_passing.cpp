// Message passing between the hybrid sample nodes, in the manner of loopy belief propagation:
// each node sends a λ message to each parent (what the evidence below says about the parent)
// and a π message to each child (what the rest of the network says about the node, without
// that child's own λ). Messages are estimated from weighted points and normalised by the
// message objects; the product of a node's λ messages becomes its own message, from which
// the importance tables are built at the end. Per-edge marks decide which messages an
// iteration recomputes. Every computation reads the current messages and writes only work
// messages, which the end of the iteration normalises, multiplies and swaps in.
//
// A message points at the variable of the node it is about, so drawing from it sets that
// node's current state or value, and AddSample and ProbabilityOfCurrent read it there. The
// draws made here overwrite the current states and values of the nodes that are not fixed;
// the sampling that follows starts from whatever they left.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "definitions/hybrid/helement.h"
#include "definitions/hybrid/helement_table.h"
#include "expressions/expression.h"
#include "inference/hybrid/gaussian_mixture_numerics.h"
#include "inference/hybrid/hybrid_draws.h"
#include "inference/hybrid/hybrid_sample_node.h"
#include "inference/hybrid/hybrid_sampler.h"
#include "inference/hybrid/state_proposal_element.h"
#include "inference/relevance/network_view.h"

namespace {

using Node = KVR_hybridSampleNode;
using Message = KVR_hybridMessage;

// Own-message components lighter than this take no part in an importance mixture.
constexpr double kNegligibleImportance = 1e-7;

// A continuous node defined by an equation. A discrete truth table carries the same
// deterministic bit, but it has no element to evaluate: it takes the path of the tables.
bool IsEquationNode(const Node& node) {
    return IsHybridEquationType(node.GetView()->GetDefinitionType(node.GetHandle()));
}

// A point weight a message can take: an estimate is a sum of such weights, and a NaN, an
// infinity or a negative answer of an element would spoil every point beside it.
bool IsUsableWeight(double w) {
    return std::isfinite(w) && w > 0.0;
}

KVR_discreteSampleNode& AsDiscrete(Node& node) {
    return static_cast<KVR_discreteSampleNode&>(node);
}
KVR_continuousSampleNode& AsContinuous(Node& node) {
    return static_cast<KVR_continuousSampleNode&>(node);
}

// A uniform message over the node's own state or value.
KVR_messagePtr NewMessageOver(Node& node) {
    const KVR_hybridSampler& sampler = *node.GetOwner();
    if (node.IsContinuous()) {
        KVR_continuousSampleNode& c = AsContinuous(node);
        return std::make_unique<KVR_continuousMessage>(
            c.ValuePtr(), c.LowerBoundPtr(), c.UpperBoundPtr(), true,
            sampler.GetMixtureComponents(), sampler.GetMixtureParameter1(),
            sampler.GetMixtureParameter2());
    }
    KVR_discreteSampleNode& d = AsDiscrete(node);
    return std::make_unique<KVR_discreteMessage>(d.StatePtr(), d.GetNumberOfOutcomes(), true);
}

// A message from the parent about its variable: fixed to its evidence when it is fixed.
KVR_messagePtr NewMessageFrom(Node& parent) {
    KVR_messagePtr message = NewMessageOver(parent);
    if (parent.IsFixed()) {
        if (parent.IsContinuous())
            message->SetEvidenceValue(AsContinuous(parent).GetEvidenceValueField());
        else
            message->SetEvidenceState(AsDiscrete(parent).GetEvidenceStateValue());
    }
    return message;
}

void CreateMessagesOf(Node& node) {
    node.ResetMessageSlots();
    const KVR_hybridSampler& sampler = *node.GetOwner();
    if (!node.IsFixed()) {
        node.ownMessage = NewMessageOver(node);
        node.ownWorkMessage = NewMessageOver(node);
        node.estimateMessage = NewMessageOver(node);
        // Under restricted scheduling only the ancestors of evidence hear from their children.
        if (node.HasFlag(Node::kEvidenceAncestor) ||
            !sampler.HasFlag(KVR_hybridSampler::kRestrictedScheduling)) {
            for (size_t c = 0; c < node.childMessages.size(); ++c) {
                node.childMessages[c] = NewMessageOver(node);
                node.childWorkMessages[c] = NewMessageOver(node);
            }
        }
    }
    const std::vector<int>& parents = node.GetParents();
    for (size_t i = 0; i < parents.size(); ++i) {
        Node* parent = sampler.GetNode(parents[i]);
        if (!parent) continue;
        node.parentMessages[i] = NewMessageFrom(*parent);
        node.parentWorkMessages[i] = NewMessageFrom(*parent);
    }
}

// The current state or value of every parent but the one at position except (-1 for
// none) drawn from its π message; skipSolved leaves the solved parents to their equation.
void DrawParentsFromPi(Node& node, int except, bool skipSolved) {
    const std::vector<int>& parents = node.GetParents();
    for (size_t i = 0; i < parents.size(); ++i) {
        if (static_cast<int>(i) == except || !node.parentMessages[i]) continue;
        if (skipSolved) {
            const Node* parent = node.GetOwner()->GetNode(parents[i]);
            if (parent && parent->HasFlag(Node::kSolved)) continue;
        }
        node.parentMessages[i]->Sample();
    }
}

// The node's element for its parents' current states, with the continuous parents bound.
KVR_Helement* BoundElement(const Node& node) {
    KVR_Helement* element = node.CurrentElement();
    node.SetParentValues(element);
    return element;
}

// The own message's probability (density) at the node's current state (value); 1.0 while
// it is missing or uniform, when it says nothing.
double OwnFactor(Node& node) {
    Message* own = node.ownMessage.get();
    return own && !own->IsUniform() ? own->ProbabilityOfCurrent() : 1.0;
}

// The node's conditional probability (density) of its current state (value).
double ConditionalOfCurrent(Node& node, KVR_Helement* element) {
    if (!node.IsContinuous()) {
        KVR_discreteSampleNode& d = AsDiscrete(node);
        return d.StateProbability(element, d.GetStateValue());
    }
    if (!element || element->IsEquation()) return 0.0;
    return element->Density(AsContinuous(node).GetCurrentValue());
}

// Draws the node from the product of its conditional and its own message and answers the
// conditional over the proposal, times the own message: the weight of the draw as a point
// of a message that carries the node's own evidence. 0.0 when no draw could be made.
double DrawFromOwnProduct(Node& node, KVR_Helement* element) {
    double q = 0.0;
    if (node.IsContinuous()) {
        double x = 0.0;
        q = node.DrawValueFromMessageProduct(element, node.ownMessage.get(), &x);
        if (!(q > 0.0) || std::isnan(x)) return 0.0;
        node.SetValue(x);
    } else {
        int s = -1;
        q = node.DrawStateFromMessageProduct(element, node.ownMessage.get(), &s);
        if (!(q > 0.0) || !AsDiscrete(node).IsValidState(s)) return 0.0;
        node.SetState(s);
    }
    return ConditionalOfCurrent(node, element) / q * OwnFactor(node);
}

// The λ message from node to its parent at position k: the parent, and the current and
// work messages about it that hold node's λ. Empty when the parent does not list node
// among its children or holds no message from it.
struct LambdaEdge {
    Node* parent = nullptr;
    Message* current = nullptr;
    Message* work = nullptr;
};

LambdaEdge LambdaEdgeTo(const Node& node, int k) {
    LambdaEdge edge;
    Node* parent = node.GetOwner()->GetNode(node.GetParents()[static_cast<size_t>(k)]);
    int j = parent ? parent->ChildPosition(node.GetHandle()) : -1;
    if (j < 0) return edge;
    edge.parent = parent;
    edge.current = parent->childMessages[static_cast<size_t>(j)].get();
    edge.work = parent->childWorkMessages[static_cast<size_t>(j)].get();
    return edge;
}

// The frame of the sampled λ messages. For every marked parent: points for the parent drawn
// from the current λ, each weighed by the average of weigh() over innerSamples draws of the
// other parents (weigh draws or weighs node itself and answers the quantity to average),
// divided by the current λ at the point when that is not uniform, since the points were
// drawn from it.
template <class Weigh>
void SendSampledLambda(Node& node, Weigh weigh) {
    const KVR_hybridSampler& sampler = *node.GetOwner();
    const int inner = sampler.GetInnerSamples() > 0 ? sampler.GetInnerSamples() : 1;
    for (int k = 0; k < node.GetNumberOfParents(); ++k) {
        if (!node.parentMarks[static_cast<size_t>(k)]) continue;
        LambdaEdge edge = LambdaEdgeTo(node, k);
        if (!edge.current || !edge.work) continue;
        edge.parent->MarkNeighbours(node.GetHandle(), false);
        for (int point = 0; point < sampler.GetMessagePoints(); ++point) {
            edge.current->Sample();
            double proposal =
                edge.current->IsUniform() ? 1.0 : edge.current->ProbabilityOfCurrent();
            if (!(proposal > 0.0)) continue;
            double sum = 0.0;
            for (int draw = 0; draw < inner; ++draw) {
                DrawParentsFromPi(node, k, false);
                sum += weigh();
            }
            double weight = sum / inner / proposal;
            if (IsUsableWeight(weight)) edge.work->AddSample(weight);
        }
    }
}

// The π messages of a node to its marked children: the children's work messages about the
// node, and the node's λ from each child (to be left out of that child's π).
struct PiEdge {
    Message* target = nullptr;
    Message* lambda = nullptr;
};

// Marks the receivers and answers the edges, each child's position looked up once.
std::vector<PiEdge> MarkedPiEdges(Node& node) {
    std::vector<PiEdge> edges;
    const std::vector<int>& children = node.GetChildren();
    for (size_t c = 0; c < children.size(); ++c) {
        if (!node.childMarks[c]) continue;
        Node* child = node.GetOwner()->GetNode(children[c]);
        int j = child ? child->ParentPosition(node.GetHandle()) : -1;
        if (j < 0 || !child->parentWorkMessages[static_cast<size_t>(j)]) continue;
        child->MarkNeighbours(node.GetHandle(), true);
        edges.push_back(
            {child->parentWorkMessages[static_cast<size_t>(j)].get(), node.childMessages[c].get()});
    }
    return edges;
}

bool AnyMark(const std::vector<bool>& marks) {
    for (bool mark : marks)
        if (mark) return true;
    return false;
}

// The prior of a root handed to a child's work message at once, without points: one
// component of weight 1 with the conditional's moments (continuous) or the conditional's
// probabilities (discrete). False, with nothing changed, when the conditional gives no
// moments; the caller then samples the π.
bool HandPrior(Node& node, Message& target) {
    KVR_Helement* element = BoundElement(node);
    if (node.IsContinuous()) {
        auto* message = dynamic_cast<KVR_continuousMessage*>(&target);
        double mean = 0.0, variance = 0.0;
        if (!message || !element || element->GetMoments(&mean, &variance) != kNoError ||
            !(variance > 0.0) || !std::isfinite(mean) || !std::isfinite(variance))
            return false;
        // Written in place: the message's own mixture is the work mixture, so nothing is
        // allocated for a message that already has its components.
        KVR_gaussianMixture& mixture = message->GetMixture();
        if (mixture.count < 1) mixture.count = 1;
        if (mixture.components.size() < static_cast<size_t>(mixture.count))
            mixture.components.resize(static_cast<size_t>(mixture.count));
        for (KVR_mixtureComponent& c : mixture.components) c = KVR_mixtureComponent{};
        mixture.components[0] = {1.0, mean, variance};
    } else {
        auto* message = dynamic_cast<KVR_discreteMessage*>(&target);
        if (!message) return false;
        KVR_discreteSampleNode& d = AsDiscrete(node);
        std::vector<double>& p = message->GetProbabilities();
        for (size_t s = 0; s < p.size(); ++s)
            p[s] = d.StateProbability(element, static_cast<int>(s));
    }
    target.SetFlag(Message::kUniform, false);
    target.SetFlag(Message::kDirty, false);
    target.SetFlag(Message::kUpdated, true);
    return true;
}

// The π messages of a node that is not fixed: points of the node drawn given its parents'
// π messages (and, for a node that evidence lies below, its own message), each child's
// weight leaving out that child's own λ.
void SendSampledPi(Node& node, bool deterministic) {
    if (!AnyMark(node.childMarks)) return;
    const KVR_hybridSampler& sampler = *node.GetOwner();
    std::vector<PiEdge> edges = MarkedPiEdges(node);
    if (edges.empty()) return;
    if (!deterministic && node.GetNumberOfParents() == 0 &&
        (node.GetNumberOfChildren() == 1 || !node.ownMessage || node.ownMessage->IsUniform())) {
        // With no parents and no other child's evidence, the π is the prior itself.
        bool handed = true;
        for (const PiEdge& edge : edges) handed = HandPrior(node, *edge.target) && handed;
        if (handed) return;
    }
    const bool ancestor = node.HasFlag(Node::kEvidenceAncestor);
    for (int point = 0; point < sampler.GetMessagePoints(); ++point) {
        DrawParentsFromPi(node, -1, false);
        KVR_Helement* element = BoundElement(node);
        double e = 0.0;
        if (deterministic) {
            double x = 0.0;
            if (!element || element->Evaluate(&x) != kNoError || std::isnan(x)) continue;
            node.SetValue(x);
            e = ancestor && node.ownMessage ? node.ownMessage->ProbabilityOfCurrent() : 1.0;
        } else {
            e = DrawFromOwnProduct(node, element);
        }
        for (const PiEdge& edge : edges) {
            double w = e;
            if (ancestor && edge.lambda && !edge.lambda->IsUniform()) {
                double lambda = edge.lambda->ProbabilityOfCurrent();
                w = lambda > 0.0 ? e / lambda : 0.0;
            }
            if (IsUsableWeight(w)) edge.target->AddSample(w);
        }
    }
}

// Whether the node passes its π messages and its λ messages, and how.
void SendMessagesOf(KVR_hybridSampler& sampler, Node& node) {
    const int h = node.GetHandle();
    const bool equation = IsEquationNode(node);
    const bool sendsLambda = node.GetNumberOfParents() > 0 && !node.HasFlag(Node::kParentsFixed);
    if (node.IsFixed()) {
        if (!sendsLambda) return;
        if (equation)
            sampler.SendLambdaFromFixedEquation(h);
        else
            sampler.SendLambdaFromFixed(h);
        return;
    }
    if (node.GetNumberOfChildren() > 0 && !node.HasFlag(Node::kChildrenFixed)) {
        if (equation)
            sampler.SendDeterministicPi(h);
        else
            sampler.SendPi(h);
    }
    if (sendsLambda && node.HasFlag(Node::kEvidenceAncestor)) {
        if (equation)
            sampler.SendDeterministicLambda(h);
        else
            sampler.SendLambda(h);
    }
}

// The factor child c contributes to the product: its new λ when one came this iteration,
// else the current one; null when it says nothing yet.
Message* ProductFactor(const Node& node, size_t c) {
    const Message* work = node.childWorkMessages[c].get();
    Message* factor = work && work->HasFlag(Message::kUpdated) ? node.childWorkMessages[c].get()
                                                               : node.childMessages[c].get();
    return factor && !factor->IsUniform() ? factor : nullptr;
}

// The work message takes the current one's place; the old current is emptied for the next
// iteration's points.
void SwapWhenUpdated(KVR_messagePtr& current, KVR_messagePtr& work) {
    if (!work || !work->HasFlag(Message::kUpdated)) return;
    std::swap(current, work);
    if (work) work->Reset();
}

void NormalizeWhenDirty(Message* message) {
    if (!message || !message->HasFlag(Message::kDirty)) return;
    message->Normalize();
    message->SetFlag(Message::kUpdated, true);
}

void AddWeightedStatistic(double weight, double x, double& mean, double& variance) {
    mean += weight * x;
    variance += weight * x * x;
}

}  // namespace

// ---------------------------------------------------------------- sample nodes

void KVR_hybridSampleNode::ResetMessageSlots() {
    childMessages.clear();
    childWorkMessages.clear();
    parentMessages.clear();
    parentWorkMessages.clear();
    childMessages.resize(children_.size());
    childWorkMessages.resize(children_.size());
    parentMessages.resize(parents_.size());
    parentWorkMessages.resize(parents_.size());
    ownMessage.reset();
    ownWorkMessage.reset();
    estimateMessage.reset();
}

void KVR_hybridSampleNode::DeleteMessages() {
    ResetMessageSlots();
    importanceTable.reset();
    pendingParentMarks.clear();
    parentMarks.clear();
    pendingChildMarks.clear();
    childMarks.clear();
}

void KVR_hybridSampleNode::CreateMessages() {}

void KVR_hybridSampleNode::MarkNeighbours(int from, bool fromParent) {
    const bool restricted = owner_->HasFlag(KVR_hybridSampler::kRestrictedScheduling);
    const bool sampling = owner_->HasFlag(KVR_hybridSampler::kSamplingWithMessages);
    auto fixed = [this](int h) {
        const KVR_hybridSampleNode* n = owner_->GetNode(h);
        return !n || n->IsFixed();
    };
    // Under restricted scheduling a π goes only where evidence lies below, unless sampling
    // does not follow.
    auto wantsPi = [&](int h) {
        return !fixed(h) &&
               (!restricted || !sampling || owner_->GetNode(h)->HasFlag(kEvidenceAncestor));
    };
    if (!fromParent) {
        for (size_t i = 0; i < parents_.size(); ++i)
            if (!fixed(parents_[i])) pendingParentMarks[i] = true;
        for (size_t c = 0; c < children_.size(); ++c)
            if (wantsPi(children_[c]) && (!restricted || children_[c] != from))
                pendingChildMarks[c] = true;
        return;
    }
    if (!restricted) {
        for (size_t i = 0; i < parents_.size(); ++i)
            if (!fixed(parents_[i])) pendingParentMarks[i] = true;
    } else if (ownMessage && !ownMessage->IsUniform() &&
               (HasFlag(kEvidenceAncestor) || IsFixed())) {
        for (size_t i = 0; i < parents_.size(); ++i)
            if (parents_[i] != from && !fixed(parents_[i])) pendingParentMarks[i] = true;
    }
    if (IsFixed()) return;
    for (size_t c = 0; c < children_.size(); ++c)
        if (wantsPi(children_[c])) pendingChildMarks[c] = true;
}

void KVR_hybridSampleNode::CommitMarks() {
    parentMarks = pendingParentMarks;
    childMarks = pendingChildMarks;
    pendingParentMarks.assign(pendingParentMarks.size(), false);
    pendingChildMarks.assign(pendingChildMarks.size(), false);
}

void KVR_hybridSampleNode::NormalizeChangedMessages() {
    bool childChanged = false;
    for (KVR_messagePtr& work : childWorkMessages) {
        if (!work || !work->HasFlag(KVR_hybridMessage::kDirty)) continue;
        NormalizeWhenDirty(work.get());
        childChanged = true;
    }
    // The own message is the product of the λ messages: one changed, so must it.
    if (childChanged && ownWorkMessage) ownWorkMessage->SetFlag(KVR_hybridMessage::kDirty, true);
    for (KVR_messagePtr& work : parentWorkMessages) NormalizeWhenDirty(work.get());
}

void KVR_hybridSampleNode::SwapUpdatedMessages() {
    for (size_t c = 0; c < childMessages.size(); ++c)
        SwapWhenUpdated(childMessages[c], childWorkMessages[c]);
    SwapWhenUpdated(ownMessage, ownWorkMessage);
    for (size_t i = 0; i < parentMessages.size(); ++i)
        SwapWhenUpdated(parentMessages[i], parentWorkMessages[i]);
}

void KVR_hybridSampleNode::MessageProduct() {}
void KVR_hybridSampleNode::BuildImportanceTable() {}
void KVR_hybridSampleNode::ComputeLocalDistribution() {}

// ---------------------------------------------------------------- discrete sample nodes

void KVR_discreteSampleNode::CreateMessages() {
    CreateMessagesOf(*this);
}

void KVR_discreteSampleNode::MessageProduct() {
    auto* own = dynamic_cast<KVR_discreteMessage*>(ownWorkMessage.get());
    if (!own || !own->HasFlag(KVR_hybridMessage::kDirty)) return;
    own->Reset();
    std::vector<double>& p = own->GetProbabilities();
    for (double& x : p) x = 1.0;
    bool any = false;
    for (size_t c = 0; c < childMessages.size(); ++c) {
        const KVR_hybridMessage* factor = ProductFactor(*this, c);
        if (!factor) continue;
        any = true;
        for (size_t s = 0; s < p.size(); ++s) p[s] *= factor->Probability(static_cast<int>(s));
    }
    own->Normalize();
    // No λ says anything yet: the product stays the uniform it started as.
    if (!any) own->SetFlag(KVR_hybridMessage::kUniform, true);
    own->SetFlag(KVR_hybridMessage::kUpdated, true);
}

void KVR_discreteSampleNode::BuildImportanceTable() {
    if (GetNumberOfParents() > 0 || !ownMessage || ownMessage->IsUniform()) return;
    const HelementTable* definition = GetView()->GetDefinitionData(GetHandle());
    // A root has one configuration; a table-defined root has no element table at all.
    if (definition && definition->GetNumberOfElements() != 1) return;
    KVR_Helement* element = CurrentElement();
    std::vector<double> row(static_cast<size_t>(numOutcomes_));
    double sum = 0.0;
    for (int s = 0; s < numOutcomes_; ++s) {
        row[static_cast<size_t>(s)] = StateProbability(element, s) * ownMessage->Probability(s);
        sum += row[static_cast<size_t>(s)];
    }
    // A row without mass could draw no state, and every sample would be lost: the node then
    // keeps drawing from the product with its own message, which falls back to uniform.
    if (!(sum > 0.0) || !std::isfinite(sum)) return;
    for (double& x : row) x /= sum;
    auto table = definition ? std::make_unique<HelementTable>(*definition)
                            : std::make_unique<HelementTable>();
    if (!definition && table->ResetElements(1) != kNoError) return;
    KVR_intArray origin;
    if (origin.Add(0) != kNoError) return;
    if (table->SetElement(origin, std::make_unique<vorne::StateProposalElement>(std::move(row))))
        return;
    importanceTable = std::move(table);
}

void KVR_discreteSampleNode::ComputeLocalDistribution() {
    if (IsFixed()) return;
    if (GetNumberOfParents() == 0) {
        KVR_Helement* element = BoundElement(*this);
        const bool useOwn = ownMessage && !ownMessage->IsUniform();
        for (int s = 0; s < numOutcomes_; ++s)
            weights_[s] =
                StateProbability(element, s) * (useOwn ? ownMessage->Probability(s) : 1.0);
        return;
    }
    const int n = GetView()->GetNumberOfSamples();
    for (int i = 0; i < n; ++i) {
        DrawParentsFromPi(*this, -1, false);
        double w = DrawFromOwnProduct(*this, BoundElement(*this));
        if (!IsUsableWeight(w)) continue;
        weights_[state_] += w;
        AddWeightedStatistic(w, state_, mean_, variance_);
    }
}

// ---------------------------------------------------------------- continuous sample nodes

void KVR_continuousSampleNode::CreateMessages() {
    CreateMessagesOf(*this);
}

void KVR_continuousSampleNode::MessageProduct() {
    auto* own = dynamic_cast<KVR_continuousMessage*>(ownWorkMessage.get());
    if (!own || !own->HasFlag(KVR_hybridMessage::kDirty)) return;
    own->Reset();
    // The list keeps its room from one product to the next.
    mixtureList.clear();
    for (size_t c = 0; c < childMessages.size(); ++c)
        if (auto* factor = dynamic_cast<KVR_continuousMessage*>(ProductFactor(*this, c)))
            mixtureList.push_back(&factor->GetMixture());
    if (mixtureList.empty()) {
        own->SetFlag(KVR_hybridMessage::kUniform, true);
        own->SetFlag(KVR_hybridMessage::kUpdated, true);
        return;
    }
    if (mixtureList.size() == 1) {
        own->CopyDensity(*mixtureList[0]);
        own->SetFlag(KVR_hybridMessage::kUpdated, true);
        return;
    }
    const int method = GetOwner()->GetFittingMethod();
    for (int point = 0; point < GetOwner()->GetMessagePoints(); ++point) {
        double weight = 0.0;
        double x = method == 2   ? SampleMixtureProductGibbs(mixtureList, &weight)
                   : method == 3 ? SampleMixtureProductIndependent(mixtureList, &weight)
                                 : SampleMixtureProductSequential(mixtureList, &weight);
        if (IsUsableWeight(weight)) own->AddValueSample(x, weight);
    }
    // No usable point: the current product stays, as for any message that got none.
    if (own->GetSampleCount() == 0) return;
    own->Normalize();
    own->SetFlag(KVR_hybridMessage::kUpdated, true);
}

void KVR_continuousSampleNode::BuildImportanceTable() {
    if (!ownMessage || ownMessage->IsUniform()) return;
    // The product with the own message is taken per configuration of discrete parents; a
    // continuous parent would move the conditional from draw to draw.
    if (GetNumberOfParents() != GetNumberOfDiscreteParents()) return;
    const HelementTable* definition = GetView()->GetDefinitionData(GetHandle());
    auto* message = dynamic_cast<KVR_continuousMessage*>(ownMessage.get());
    if (!definition || !message || definition->GetNumberOfElements() < 1) return;
    const KVR_gaussianMixture& own = message->GetMixture();
    const size_t k = own.count > 0 ? static_cast<size_t>(own.count) : 0;
    if (k == 0 || own.components.size() < k) return;

    auto table = std::make_unique<HelementTable>(*definition);
    for (int i = 0; i < table->GetNumberOfElements(); ++i) {
        // Every cell must be a distribution with moments: a cell the table could not draw
        // from would weigh its samples 0 and lose that configuration altogether.
        auto* e = dynamic_cast<KVR_distributionElement*>(table->GetElementAtIndex(i));
        double mc = 0.0, vc = 0.0;
        if (!e || e->GetMoments(&mc, &vc) != kNoError || !(vc > 0.0) || !std::isfinite(mc) ||
            !std::isfinite(vc))
            return;
        KVR_gaussianMixture& p = e->GetMixture();
        p = KVR_gaussianMixture(lowerBound_, upperBound_, own.count,
                                GetOwner()->GetMixtureParameter1(),
                                GetOwner()->GetMixtureParameter2());
        p.low = lowerBound_;
        p.high = upperBound_;
        double sum = 0.0;
        for (size_t j = 0; j < k; ++j) {
            const KVR_mixtureComponent& c = own.components[j];
            KVR_mixtureComponent& out = p.components[j];
            if (c.weight < kNegligibleImportance || !(c.variance > 0.0)) continue;
            vorne::ComponentProduct q = vorne::MultiplyByNormal(c, mc, vc);
            double weight = q.density > 0.0 ? q.scale / q.density : 0.0;
            if (!std::isfinite(weight)) weight = 0.0;
            out = {weight, q.mean, q.variance};
            sum += weight;
        }
        // No component left: the own message and the conditional do not meet anywhere this
        // mixture could tell, and a table that draws nothing would lose every sample.
        if (!(sum > 0.0)) return;
        for (KVR_mixtureComponent& c : p.components) c.weight /= sum;
    }
    importanceTable = std::move(table);
}

void KVR_continuousSampleNode::ComputeLocalDistribution() {
    if (IsFixed()) return;
    if (histogram_.NumItems() != kHistogramBins) ResetStatistics();
    const int n = GetView()->GetNumberOfSamples();
    for (int i = 0; i < n; ++i) {
        DrawParentsFromPi(*this, -1, false);
        double w = DrawFromOwnProduct(*this, BoundElement(*this));
        if (!IsUsableWeight(w)) continue;
        histogram_[BinOf(value_)] += w;
        AddWeightedStatistic(w, value_, mean_, variance_);
    }
}

// ---------------------------------------------------------------- the sampler

void KVR_hybridSampler::PassMessages() {
    if (HasFlag(kMessagesPassed)) return;
    SetFlag(kMessagesPassed, true);
    for (int h : order_) GetNode(h)->CreateMessages();
    InitialiseMarks();
    for (int iteration = 0; iteration < messageIterations_; ++iteration) {
        for (int h : order_) SendMessagesOf(*this, *GetNode(h));
        for (int h : order_)
            if (!GetNode(h)->IsFixed()) GetNode(h)->NormalizeChangedMessages();
        for (int h : order_)
            if (!GetNode(h)->IsFixed()) GetNode(h)->MessageProduct();
        for (int h : order_)
            if (!GetNode(h)->IsFixed()) GetNode(h)->SwapUpdatedMessages();
        for (int h : order_) GetNode(h)->CommitMarks();
    }
    for (int h : order_) GetNode(h)->BuildImportanceTable();
}

void KVR_hybridSampler::InitialiseMarks() {
    const bool restricted = HasFlag(kRestrictedScheduling);
    const bool sampling = HasFlag(kSamplingWithMessages);
    for (int h : order_) {
        KVR_hybridSampleNode& node = *GetNode(h);
        const std::vector<int>& children = node.GetChildren();
        const std::vector<int>& parents = node.GetParents();
        node.childMarks.assign(children.size(), false);
        node.pendingChildMarks.assign(children.size(), false);
        node.parentMarks.assign(parents.size(), false);
        node.pendingParentMarks.assign(parents.size(), false);
        // Restricted, the first iteration starts from the roots (π downwards, towards the
        // evidence) and from the fixed nodes (λ upwards).
        auto startsPi = [&](int child) {
            if (node.IsFixed()) return false;
            if (!restricted) return true;
            const KVR_hybridSampleNode* c = GetNode(child);
            return parents.empty() &&
                   (!sampling || (c && c->HasFlag(KVR_hybridSampleNode::kEvidenceAncestor)));
        };
        for (size_t c = 0; c < children.size(); ++c) node.childMarks[c] = startsPi(children[c]);
        for (size_t i = 0; i < parents.size(); ++i) {
            const KVR_hybridSampleNode* parent = GetNode(parents[i]);
            node.parentMarks[i] = parent && !parent->IsFixed() && (!restricted || node.IsFixed());
        }
    }
}

void KVR_hybridSampler::SendLambdaFromFixed(int h) {
    KVR_hybridSampleNode& node = *GetNode(h);
    SendSampledLambda(node, [&node] { return node.ConditionalProbability(); });
}

void KVR_hybridSampler::SendLambda(int h) {
    KVR_hybridSampleNode& node = *GetNode(h);
    SendSampledLambda(node, [&node] { return DrawFromOwnProduct(node, BoundElement(node)); });
}

void KVR_hybridSampler::SendDeterministicLambda(int h) {
    KVR_hybridSampleNode& node = *GetNode(h);
    SendSampledLambda(node, [&node] {
        KVR_Helement* element = BoundElement(node);
        double x = 0.0;
        if (!element || element->Evaluate(&x) != kNoError || std::isnan(x)) return 0.0;
        node.SetValue(x);
        return OwnFactor(node);
    });
}

void KVR_hybridSampler::SendLambdaFromFixedEquation(int h) {
    KVR_hybridSampleNode& node = *GetNode(h);
    double y = 0.0;
    node.GetValue(&y);
    for (int k = 0; k < node.GetNumberOfParents(); ++k) {
        if (!node.parentMarks[static_cast<size_t>(k)]) continue;
        LambdaEdge edge = LambdaEdgeTo(node, k);
        if (!edge.work) continue;
        KVR_hybridSampleNode& parent = *edge.parent;
        if (parent.IsContinuous()) {
            parent.MarkNeighbours(h, false);
            // The parent's value that the node's value implies, for other parents drawn.
            for (int point = 0; point < messagePoints_; ++point) {
                DrawParentsFromPi(node, k, false);
                double v = 0.0;
                if (!vorne::EvaluateSolvedForm(BoundElement(node), node.GetId(), y,
                                               parent.GetId(), &v))
                    continue;
                parent.SetValue(v);
                edge.work->AddSample(1.0);
            }
            continue;
        }
        // A discrete parent selects the element; the value is inverted through the solved
        // parent, and each state weighs by how likely that parent's π finds the value.
        KVR_hybridSampleNode* solved = GetNode(node.GetSolvedParent());
        int solvedPosition = solved ? node.ParentPosition(solved->GetHandle()) : -1;
        if (solvedPosition < 0 || !node.parentMessages[static_cast<size_t>(solvedPosition)])
            continue;
        KVR_hybridMessage& solvedPi = *node.parentMessages[static_cast<size_t>(solvedPosition)];
        const int states = AsDiscrete(parent).GetNumberOfOutcomes();
        // A state whose element holds no solved form would get no weight and never be drawn:
        // the parent then hears nothing from this node rather than a λ that rules it out.
        bool solvable = true;
        for (int s = 0; s < states && solvable; ++s) {
            parent.SetState(s);
            auto* equation = dynamic_cast<KVR_equationElement*>(node.CurrentElement());
            KVR_expression* form = nullptr;
            solvable = equation && equation->FindVariableByName(solved->GetId(), &form) == kNoError;
        }
        if (!solvable) continue;
        parent.MarkNeighbours(h, false);
        for (int point = 0; point < messagePoints_; ++point) {
            DrawParentsFromPi(node, k, true);
            for (int s = 0; s < states; ++s) {
                parent.SetState(s);
                double v = 0.0;
                if (!vorne::EvaluateSolvedForm(BoundElement(node), node.GetId(), y,
                                               solved->GetId(), &v))
                    continue;
                solved->SetValue(v);
                double w = solvedPi.ProbabilityOfCurrent();
                if (IsUsableWeight(w)) edge.work->AddSample(w);
            }
        }
    }
}

void KVR_hybridSampler::SendPi(int h) {
    SendSampledPi(*GetNode(h), false);
}

void KVR_hybridSampler::SendDeterministicPi(int h) {
    SendSampledPi(*GetNode(h), true);
}
