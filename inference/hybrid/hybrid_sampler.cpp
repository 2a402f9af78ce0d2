/*
 * Turns evidence in a network with continuous nodes into posteriors by drawing many joint samples,
 * each with a weight, and accumulating them per node. Construction builds one sample node per
 * network node, then marks evidence ancestors, sets up chains of inverted equations and propagates
 * values the equations settle, in that order. A run resets the statistics, lets SampleLoop repeat
 * one pass over order_ until enough samples have a usable weight, then normalizes and writes out.
 * The sample nodes hold the current values and flags that the passes share, so a node relies on
 * its parents having been visited before it.
 */
#include "inference/hybrid/hybrid_sampler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/values/val_continuous.h"
#include "definitions/hybrid/helement.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "inference/hybrid/hybrid_draws.h"
#include "inference/relevance/network_view.h"
#include "inference/sampling/sampling_support.h"

namespace {

// Handles used as table indices are 0 or larger, so this value matches no parent:
// AllParentsFixedBut(node, kNone) makes no exception, and ChooseSolvedParent returns it when no
// parent qualifies.
constexpr int kNone = -2;

// Stores in the element its equation solved for target, unless it holds that form already
// or the equation cannot be solved for it.
void StoreSolvedForm(KVR_equationElement& element, const std::string& nodeId,
                     const std::string& target) {
    // The lookup is made only for its status; finding the target means the form is already stored,
    // so repeated calls from set-up and propagation do not solve the equation again.
    KVR_expression* form = nullptr;
    if (element.FindVariableByName(target, &form) == kNoError) return;
    KVR_equationSides sides;
    // The element's text is only the right side, so the node's id is put in front to make a full
    // equation. For node Y with text 2*X+1 and target X, the sides parsed are Y and 2*X+1, and
    // solving leaves a right side equal to (Y-1)/2, which is stored under X. A failure at any step
    // leaves the element without that form.
    if (sides.Parse(nodeId + "=" + element.GetText()) || sides.SolveFor(target) ||
        !sides.GetRight())
        return;
    std::string text;
    KVR_ExpressionToStringSigned(*sides.GetRight(), text);
    element.ParseText(target, text);
}

int ReportUnsupported(const std::string& id, const char* why) {
    std::string message = "Hybrid sampling cannot handle node [" + id + "]: " + why;
    return KVR_errorLog::Instance()->ReportError(kWrongNodeType, message.c_str());
}

}  // namespace

// ---------------------------------------------------------------- construction

KVR_hybridSampler::KVR_hybridSampler(NetworkView* view) : view_(view) {
    // On failure the constructor stops here with evidence_ still empty, and the run methods check
    // kSetupFailed before they draw anything.
    if (!BuildNodes()) {
        flags_ |= kSetupFailed;
        return;
    }
    KVR_intArray evidence;
    view_->GetEvidenceNodes(evidence);
    // The evidence in the order of every pass: which node a fixed equation solves, and what
    // propagation fixes first, then do not hang on handle numbers.
    std::vector<char> observed(nodes_.size(), 0);
    for (int i = 0; i < evidence.NumItems(); ++i)
        if (evidence[i] >= 0 && evidence[i] < GetNumberOfNodes())
            observed[static_cast<size_t>(evidence[i])] = 1;
    for (int h : order_)
        if (observed[static_cast<size_t>(h)] && nodes_[static_cast<size_t>(h)]->IsFixed())
            evidence_.push_back(h);

    walked_.assign(nodes_.size(), 0);
    for (int e : evidence_) MarkEvidenceAncestors(e);
    for (int h : order_) {
        KVR_hybridSampleNode& node = *nodes_[static_cast<size_t>(h)];
        auto fixed = [this](int n) { return nodes_[static_cast<size_t>(n)]->IsFixed(); };
        const std::vector<int>& children = node.GetChildren();
        const std::vector<int>& parents = node.GetParents();
        // std::all_of answers true for an empty range, so the emptiness test keeps a node without
        // children from being flagged as having all of them fixed; the parent test below guards
        // roots the same way.
        if (!children.empty() && std::all_of(children.begin(), children.end(), fixed))
            node.SetFlag(KVR_hybridSampleNode::kChildrenFixed);
        if (!parents.empty() && std::all_of(parents.begin(), parents.end(), fixed))
            node.SetFlag(KVR_hybridSampleNode::kParentsFixed);
    }
    // Chains must be set up before propagation. With Y = X + 1 and Y observed, propagation fixes
    // X; set-up run after that would find every parent of Y fixed and answer kOutOfRange for a
    // network that can be sampled.
    for (int e : evidence_)
        if (SetupDeterministicNodes(e) == kOutOfRange) flags_ |= kSetupFailed;
    for (int e : evidence_) PropagateDeterministicEvidence(e);
}

KVR_hybridSampler::~KVR_hybridSampler() = default;

KVR_hybridSampleNode* KVR_hybridSampler::GetNode(int h) const {
    if (h < 0 || h >= GetNumberOfNodes()) return nullptr;
    return nodes_[static_cast<size_t>(h)].get();
}

// Works in three passes: create the sample nodes, link neighbours, then set coordinates. An
// unsupported node does not stop the loop, so one call logs every such node before the result
// turns out false.
bool KVR_hybridSampler::BuildNodes() {
    nodes_.resize(static_cast<size_t>(view_->GetHandleLimit()));
    // The position stays -1 for a handle that gets no sample node; ChildrenComeAfter compares
    // these positions to tell what a pass visits first.
    position_.assign(nodes_.size(), -1);
    bool supported = true;
    const KVR_intArray& order = view_->GetTopologicalOrder();
    for (int i = 0; i < order.NumItems(); ++i) {
        int h = order[i];
        if (!view_->GetNode(h) || h >= GetNumberOfNodes()) continue;
        int type = view_->GetDefinitionType(h);
        std::unique_ptr<KVR_hybridSampleNode> node;
        if (IsDiscreteType(type))
            node = std::make_unique<KVR_discreteSampleNode>(this, h);
        else if (IsContinuousHybridType(type))
            node = std::make_unique<KVR_continuousSampleNode>(this, h);
        if (!node) {
            ReportUnsupported(view_->GetNodeId(h), "its definition is neither discrete nor hybrid.");
            supported = false;
            continue;
        }
        position_[static_cast<size_t>(h)] = static_cast<int>(order_.size());
        order_.push_back(h);
        nodes_[static_cast<size_t>(h)] = std::move(node);
    }
    // Neighbours and coordinate pointers only now, when every sample node exists: a parent
    // may have a larger handle than its child.
    for (int h : order_) {
        KVR_hybridSampleNode& node = *nodes_[static_cast<size_t>(h)];
        std::vector<int> parents, parentOutcomes, children, childOutcomes;
        int discreteParents = SplitByKind(view_->GetParents(h), parents, parentOutcomes);
        int discreteChildren = SplitByKind(view_->GetChildren(h), children, childOutcomes);
        node.SetNeighbours(std::move(parents), std::move(parentOutcomes), discreteParents,
                           std::move(children), std::move(childOutcomes), discreteChildren);
    }
    // The coordinates are pointers to the discrete parents' live states, followed by the node's
    // own last coordinate. Drawing a parent therefore changes the entry its child selects without
    // any copying. The sample nodes are owned through unique_ptr and stay at their addresses,
    // which keeps these pointers valid.
    for (int h : order_) {
        KVR_hybridSampleNode& node = *nodes_[static_cast<size_t>(h)];
        std::vector<const int*> coordinates;
        for (int i = 0; i < node.GetNumberOfDiscreteParents(); ++i)
            coordinates.push_back(GetNode(node.GetParents()[static_cast<size_t>(i)])->StatePtr());
        coordinates.push_back(node.LastCoordinate());
        node.SetCoordinates(std::move(coordinates));
        node.ResetMessageSlots();
        auto* discrete = dynamic_cast<KVR_discreteSampleNode*>(&node);
        if (discrete && !discrete->SettleConditional()) {
            ReportUnsupported(node.GetId(),
                              "its definition gives no probabilities for its parents' states.");
            supported = false;
        }
    }
    return supported;
}

// Two scans keep the original relative order within each kind. Handles 4, 7, 2 with 7 continuous
// give out = 4, 2, 7, two entries in outcomes and the answer 2. Other methods rely on this layout:
// indices below the discrete count are discrete parents, the rest continuous.
int KVR_hybridSampler::SplitByKind(const KVR_intArray& handles, std::vector<int>& out,
                                   std::vector<int>& outcomes) const {
    for (int i = 0; i < handles.NumItems(); ++i) {
        KVR_hybridSampleNode* n = GetNode(handles[i]);
        if (n && !n->IsContinuous()) {
            out.push_back(handles[i]);
            outcomes.push_back(view_->GetNumberOfOutcomes(handles[i]));
        }
    }
    int discrete = static_cast<int>(out.size());
    for (int i = 0; i < handles.NumItems(); ++i) {
        KVR_hybridSampleNode* n = GetNode(handles[i]);
        if (n && n->IsContinuous()) out.push_back(handles[i]);
    }
    return discrete;
}

// Walks upwards with an explicit stack instead of recursion. If A is a parent of B and B a parent
// of observed C, the walk from C leaves C unmarked and marks B and A.
void KVR_hybridSampler::MarkEvidenceAncestors(int h) {
    // Every node is walked once over all evidence: a fixed node passes the mark on without
    // taking it, and what lies above a node already walked has been marked from it.
    if (walked_.size() != nodes_.size()) walked_.assign(nodes_.size(), 0);
    std::vector<int> stack{h};
    while (!stack.empty()) {
        KVR_hybridSampleNode* node = GetNode(stack.back());
        stack.pop_back();
        if (!node || walked_[static_cast<size_t>(node->GetHandle())]) continue;
        walked_[static_cast<size_t>(node->GetHandle())] = 1;
        if (node->HasFlag(KVR_hybridSampleNode::kEvidenceAncestor)) continue;
        if (!node->IsFixed()) node->SetFlag(KVR_hybridSampleNode::kEvidenceAncestor);
        for (int p : node->GetParents()) stack.push_back(p);
    }
}

void KVR_hybridSampler::PrepareSolvedForms(KVR_hybridSampleNode& node) {
    HelementTable* table = view_->GetDefinitionData(node.GetHandle());
    if (!table) return;
    // Every element gets its forms, so that whichever one the discrete parents select can
    // be inverted.
    const std::vector<int>& parents = node.GetParents();
    // Counts down over the continuous parents only: with five parents of which two are discrete, i
    // takes 4, 3 and 2. The decrement happens inside the test, so the unsigned index does not wrap
    // within the body.
    for (size_t i = parents.size(); i-- > static_cast<size_t>(node.GetNumberOfDiscreteParents());) {
        const std::string& target = GetNode(parents[i])->GetId();
        for (int k = 0; k < table->GetNumberOfElements(); ++k)
            if (auto* equation = dynamic_cast<KVR_equationElement*>(table->GetElementAtIndex(k)))
                StoreSolvedForm(*equation, node.GetId(), target);
    }
}

bool KVR_hybridSampler::ChildrenComeAfter(const KVR_hybridSampleNode& parent, int except,
                                          int position) const {
    for (int c : parent.GetChildren())
        if (c != except && position_[static_cast<size_t>(c)] <= position) return false;
    return true;
}

// Scans from the last parent to the first and keeps the first candidate of each kind. With parents
// 3, 5, 8 all eligible and only 8 an equation node, 8 goes to equation, 5 to plain, 3 finds its
// slot taken, and 5 is returned. A plain parent ends the chain with a density, while an equation
// parent has to be inverted in turn.
int KVR_hybridSampler::ChooseSolvedParent(const KVR_hybridSampleNode& node, int position) const {
    int plain = kNone, equation = kNone;
    const std::vector<int>& parents = node.GetParents();
    for (size_t i = parents.size(); i-- > 0;) {
        const KVR_hybridSampleNode* p = GetNode(parents[i]);
        if (p->IsFixed() || p->HasFlag(KVR_hybridSampleNode::kSolved) || !p->IsContinuous())
            continue;
        // Its value is set when the fixed node at the head of the chain is reached: every
        // other child must be drawn or weighed later than that.
        if (!ChildrenComeAfter(*p, node.GetHandle(), position)) continue;
        int& slot = IsHybridEquationType(view_->GetDefinitionType(parents[i])) ? equation : plain;
        if (slot == kNone) slot = parents[i];
    }
    return plain != kNone ? plain : equation;
}

bool KVR_hybridSampler::AllParentsFixedBut(const KVR_hybridSampleNode& node, int except) const {
    for (int p : node.GetParents())
        if (p != except && !GetNode(p)->IsFixed()) return false;
    return true;
}

// Follows one chain from the fixed node upwards. Take observed D = C + 1, C = A + B, with A and B
// distributions whose other children come late enough: D gets C as solved parent, C gets B, and
// the walk ends at B because it is no equation node. A stays unsolved and is drawn normally.
int KVR_hybridSampler::SetupDeterministicNodes(int h) {
    KVR_hybridSampleNode* head = GetNode(h);
    if (!head) return kNoError;
    // The head's position serves for the whole chain, since every solved value is set when the
    // pass reaches the head, not when it reaches the solved node.
    int position = position_[static_cast<size_t>(h)];
    for (KVR_hybridSampleNode* node = head; node;) {
        if (!IsHybridEquationType(view_->GetDefinitionType(node->GetHandle()))) return kNoError;
        PrepareSolvedForms(*node);
        // This test has to come before the next one: AllParentsFixedBut is true for a node without
        // parents, which would turn a constant equation into a set-up failure.
        if (node->GetNumberOfParents() == 0) return kNoError;
        // Neither drawn nor invertible: its value has nothing left to come from.
        if (AllParentsFixedBut(*node, kNone)) return kOutOfRange;
        int solved = ChooseSolvedParent(*node, position);
        // No parent can take the inversion (discrete ones have no solved form): the node
        // stays without one and weighs each sample by its equation.
        if (solved == kNone) return kNoError;
        node->SetFlag(KVR_hybridSampleNode::kHasSolvedParent);
        node->SetSolvedParent(solved);
        node = GetNode(solved);
        node->SetFlag(KVR_hybridSampleNode::kSolved);
    }
    return kNoError;
}

// Spreads known values in both directions from each newly fixed node. With Z = X + Y, Z = 5 and X
// = 2 observed, the upward step fixes Y at 3; an equation child of Y whose parents are then all
// fixed is evaluated and fixed as well. A node is queued again only on becoming fixed, so the work
// list runs dry.
void KVR_hybridSampler::PropagateDeterministicEvidence(int h) {
    std::vector<int> work{h};
    // The caller must have checked that the node is continuous, because the cast is unchecked.
    // Setting kFixed also makes later passes weigh the node instead of drawing it and leaves it
    // out of the statistics.
    auto fix = [&work](KVR_hybridSampleNode& node, double v) {
        auto& continuous = static_cast<KVR_continuousSampleNode&>(node);
        continuous.SetEvidenceValueField(v);
        continuous.SetValue(v);
        continuous.SetFlag(KVR_hybridSampleNode::kFixed);
        work.push_back(node.GetHandle());
    };
    while (!work.empty()) {
        KVR_hybridSampleNode* node = GetNode(work.back());
        work.pop_back();
        if (!node || !node->IsFixed()) continue;
        if (IsHybridEquationType(view_->GetDefinitionType(node->GetHandle()))) {
            KVR_hybridSampleNode* up = nullptr;
            for (int p : node->GetParents()) {
                KVR_hybridSampleNode* parent = GetNode(p);
                if (!parent->IsFixed() && parent->IsContinuous()) {
                    up = parent;
                    break;
                }
            }
            // The first unfixed continuous parent is usable only if it is the sole unfixed one. A
            // second unknown, or an unfixed discrete parent that could select another element,
            // leaves the equation undetermined.
            if (up && AllParentsFixedBut(*node, up->GetHandle())) {
                PrepareSolvedForms(*node);
                KVR_Helement* element = node->CurrentElement();
                node->SetParentValues(element);
                double x = 0.0, v = 0.0;
                node->GetValue(&x);
                // When the solved form cannot be evaluated, the parent stays unfixed and is left
                // to sampling.
                if (vorne::EvaluateSolvedForm(element, node->GetId(), x, up->GetId(), &v))
                    fix(*up, v);
            }
        }
        for (int c : node->GetChildren()) {
            KVR_hybridSampleNode* child = GetNode(c);
            if (!IsHybridEquationType(view_->GetDefinitionType(c)) || child->IsFixed() ||
                !child->IsContinuous() || !AllParentsFixedBut(*child, kNone))
                continue;
            KVR_Helement* element = child->CurrentElement();
            if (!element) continue;
            child->SetParentValues(element);
            double v = 0.0;
            // An evaluation that fails or yields NaN is not taken as evidence; the child then
            // keeps its ordinary place in the passes.
            if (element->Evaluate(&v) == kNoError && !std::isnan(v)) fix(*child, v);
        }
    }
}

// ---------------------------------------------------------------- sampling

void KVR_hybridSampler::ResetStatistics() {
    for (int h : order_) GetNode(h)->ResetStatistics();
}

void KVR_hybridSampler::NormalizeStatistics() {
    for (int h : order_)
        if (!GetNode(h)->IsFixed()) GetNode(h)->NormalizeStatistics();
}

void KVR_hybridSampler::AddSample(double weight) {
    for (int h : order_)
        if (!GetNode(h)->IsFixed()) GetNode(h)->AddSample(weight);
}

// Every node reached gets its value from its own conditional, after its parents in order_. A zero
// factor ends the pass early, since the product can no longer recover and SampleLoop drops it.
double KVR_hybridSampler::DrawForwardSample() {
    double weight = 1.0;
    for (int h : order_) {
        weight *= GetNode(h)->DrawFromConditional();
        if (weight == 0.0) break;
    }
    return weight;
}

// Fixed nodes contribute a weight, the remaining ones are drawn, and solved ones are skipped at
// their own turn because ApplySolvedEvidence sets them from the head of their chain. Until then a
// solved node still holds the previous sample's value, which is why ChooseSolvedParent insists
// that its other children come later.
double KVR_hybridSampler::GenerateSample() {
    double weight = 1.0;
    for (int h : order_) {
        KVR_hybridSampleNode& node = *GetNode(h);
        if (node.IsFixed()) {
            if (node.HasFlag(KVR_hybridSampleNode::kHasSolvedParent))
                ApplySolvedEvidence(h, weight);
            else
                weight *= node.ConditionalProbability();
        } else if (!node.HasFlag(KVR_hybridSampleNode::kSolved)) {
            weight *= node.DrawWeighted();
        }
        // A NaN weight does not compare equal to zero, so it runs through the rest of the pass and
        // is rejected in SampleLoop.
        if (weight == 0.0) break;
    }
    return weight;
}

// Carries the fixed value up the chain for the current sample. With D = C + 1, C = A + B, D
// observed as 5 and A drawn as 1, C becomes 4 and B becomes 3; B has no solved parent, so its
// density at 3 multiplies the weight and the walk stops.
void KVR_hybridSampler::ApplySolvedEvidence(int h, double& weight) {
    for (KVR_hybridSampleNode* node = GetNode(h); node;) {
        KVR_Helement* element = node->CurrentElement();
        if (!element) {
            weight = 0.0;
            return;
        }
        // The element is evaluated with the parents' values of this sample, so they are loaded
        // again at each step; the chain node above may have been set only a moment ago.
        node->SetParentValues(element);
        double x = 0.0;
        node->GetValue(&x);
        if (!node->HasFlag(KVR_hybridSampleNode::kHasSolvedParent)) {
            double y = 0.0;
            // An equation at the end of the chain has no density: it keeps the weight if it
            // reproduces the value exactly and sets it to zero otherwise.
            if (element->IsEquation())
                weight *= element->Evaluate(&y) == kNoError && y == x ? 1.0 : 0.0;
            else
                weight *= element->Density(x);
            return;
        }
        KVR_hybridSampleNode* solved = GetNode(node->GetSolvedParent());
        // Fixed by propagation from this very node: it weighs itself in its own turn.
        if (solved->IsFixed()) return;
        double v = 0.0;
        if (!vorne::EvaluateSolvedForm(element, node->GetId(), x, solved->GetId(), &v)) {
            weight = 0.0;
            return;
        }
        solved->SetValue(v);
        node = solved;
    }
}

// Only accepted samples advance count, while each draw advances attempts. With a bound of 10, ten
// draws are made and the eleventh check gives up; if the tenth draw completes the count, the loop
// ends first and the run succeeds. A requested number of zero draws nothing and answers kNoError.
template <class Draw>
int KVR_hybridSampler::SampleLoop(Draw draw) {
    long long attempts = 0;
    for (int count = 0; count < view_->GetNumberOfSamples();) {
        long long bound = std::max(vorne::kHybridAttemptsPerSample * view_->GetNumberOfSamples(),
                                   vorne::kHybridMinAttempts);
        if (attempts++ >= bound) return kNoUsefulSamples;
        double weight = draw();
        if (weight == 0.0 || std::isnan(weight)) continue;
        ++count;
        AddSample(weight);
    }
    return kNoError;
}

// Fixed nodes are written too, although they gather no statistics. The runs call this only after
// normalizing, so a failed run does not write posteriors here.
void KVR_hybridSampler::WriteOut() {
    for (int h : order_)
        if (KVR_node* node = view_->GetNode(h)) GetNode(h)->WritePosterior(node);
}

int KVR_hybridSampler::Run() {
    if (HasFlag(kSetupFailed)) return kOutOfRange;
    ResetStatistics();
    if (int status = SampleLoop([this] { return GenerateSample(); })) return status;
    NormalizeStatistics();
    WriteOut();
    return kNoError;
}

int KVR_hybridSampler::RunForwardSampling() {
    if (HasFlag(kSetupFailed)) return kOutOfRange;
    ResetStatistics();
    for (int h : order_) GetNode(h)->ResetMessageSlots();
    if (int status = SampleLoop([this] { return DrawForwardSample(); })) return status;
    NormalizeStatistics();
    WriteOut();
    return kNoError;
}

// Without evidence there is nothing to send messages from, so the call becomes plain forward
// sampling. The flags are set before PassMessages, so both message passing and drawing see them,
// and are cleared again whether or not the loop succeeds; hence the status is kept instead of
// returned at once.
int KVR_hybridSampler::RunWithMessages(bool restrict) {
    if (HasFlag(kSetupFailed)) return kOutOfRange;
    KVR_intArray evidence;
    view_->GetEvidenceNodes(evidence);
    if (evidence.NumItems() == 0) return RunForwardSampling();
    if (restrict) SetFlag(kRestrictedScheduling, true);
    SetFlag(kSamplingWithMessages, true);
    ResetStatistics();
    PassMessages();
    int status = SampleLoop([this] { return GenerateSample(); });
    if (status == kNoError) {
        NormalizeStatistics();
        WriteOut();
    }
    SetFlag(kSamplingWithMessages, false);
    if (restrict) SetFlag(kRestrictedScheduling, false);
    return status;
}

// ---------------------------------------------------------------- drivers

namespace {

// The values the last run fixed through equations are derived, not observed: each run
// derives them again from the evidence as it stands, so that a changed observation does not
// meet the old value's propagation as evidence of its own.
void StartHybridRun(KVR_network& network) {
    // Only values flagged as propagated are cleared; real observations stay. This has to happen
    // before a sampler is built, since its constructor collects the evidence.
    for (int h = network.GetFirstNode(); h >= 0; h = network.GetNextNode(h)) {
        auto* value = dynamic_cast<KVR_valcontinuous*>(network.GetNode(h)->GetValue());
        if (value && (value->GetValueFlags() & KVR_nodeValue::kPropagatedEvidence))
            value->ClearPropagatedEvidence();
    }
    network.InvalidateValues();
}

// The view is declared before the sampler because the sampler keeps a raw pointer to it and must
// be destroyed first. Any negative status, set-up failure included, ends in the same report.
template <class RunOf>
int DriveHybridSampler(KVR_network& network, RunOf run) {
    StartHybridRun(network);
    NetworkView view(&network);
    KVR_hybridSampler sampler(&view);
    return run(sampler) < 0 ? vorne::ReportNoUsefulSamples() : kNoError;
}

}  // namespace

int RunHybridSampling13(KVR_network& network) {
    return DriveHybridSampler(network, [](KVR_hybridSampler& s) { return s.RunWithMessages(true); });
}

int RunHybridSampling14(KVR_network& network) {
    return DriveHybridSampler(network, [](KVR_hybridSampler& s) { return s.Run(); });
}

// Builds the sampler and passes messages without entering SampleLoop, so no samples are
// accumulated and WriteOut is not reached.
int RunHybridSampling15(KVR_network& network) {
    StartHybridRun(network);
    NetworkView view(&network);
    KVR_hybridSampler sampler(&view);
    sampler.PassMessages();
    return kNoError;
}

int RunHybridSampling16(KVR_network& network) {
    return DriveHybridSampler(network,
                              [](KVR_hybridSampler& s) { return s.RunForwardSampling(); });
}
