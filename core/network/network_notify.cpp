// The network's change notifications: arcs, evidence and definition events. Each handler is
// gated by the relevance flags and the change-event mask, clears the valid flag of exactly the
// values the change can affect (a walk over the graph by d-separation given the evidence),
// checks evidence for impossible and conflicting observations, and ends with a belief update
// when the network asks for one after every change.
//
// Every walk keeps its own stack: a model file decides how deep a graph is. The walks visit in
// the order a depth-first recursion would (list order, children before parents), because the
// marks one branch leaves decide what a later branch does.
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/node/node_part.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"

namespace {

// Walk marks (in the network's scratch marks) and the directions of a step, which share the
// numbers of the marks they leave.
constexpr int kVisited = KVR_nodeEntry::kVisited;
constexpr int kEvidenceAncestor = KVR_nodeEntry::kAncestor;
constexpr int kFromChild = 128;
constexpr int kFromParent = 256;
constexpr int kUp = kFromChild;
constexpr int kDown = kFromParent;
// In the entry's own flags, on the one node whose evidence is being removed.
constexpr int kEvidenceBeingCleared = 0x200;

constexpr int kObservedFlags = KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence;

KVR_nodeValue* ValueOf(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    return node ? node->GetValue() : nullptr;
}

int ValueFlagsOf(const KVR_network& net, int h) {
    KVR_nodeValue* value = ValueOf(net, h);
    return value ? value->GetValueFlags() : 0;
}

bool IsObserved(const KVR_network& net, int h) {
    return (ValueFlagsOf(net, h) & kObservedFlags) != 0;
}

int TypeOf(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    return definition ? definition->GetType() : kTypeNone;
}

void ClearValid(const KVR_network& net, int h) {
    if (KVR_nodeValue* value = ValueOf(net, h))
        value->SetValueFlags(value->GetValueFlags() & ~KVR_nodeValue::kValid);
}

// The evidence outcome of an observed node, else -1: the coordinate the evidence checks give
// a node in a table over it.
int EvidenceCoordinate(const KVR_network& net, int h) {
    KVR_nodeValue* value = ValueOf(net, h);
    if (!value || !(value->GetValueFlags() & kObservedFlags)) return -1;
    int e = value->GetEvidence();
    return e >= 0 ? e : -1;
}

// Coordinates over h's table: each parent's evidence coordinate, then own.
KVR_intArray ParentEvidenceCoordinates(KVR_network& net, int h, int own) {
    KVR_intArray coordinates;
    const KVR_intArray& parents = *net.GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i)
        coordinates.Add(EvidenceCoordinate(net, parents[i]));
    coordinates.Add(own);
    return coordinates;
}

KVR_Dmatrix* DefinitionTable(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    return definition ? definition->GetDefinitionMatrixPointer() : nullptr;
}

// The evidence checks read a table only when it has one dimension per parent and one of the
// node's own: a table of any other shape would pair outcomes with the wrong nodes.
KVR_Dmatrix* TableOverParents(KVR_network& net, int h) {
    KVR_Dmatrix* table = DefinitionTable(net, h);
    if (!table || table->GetNumberOfDimensions() != net.NumberOfParents(h) + 1) return nullptr;
    return table;
}

// A handler acts only while relevance is on and its event is in the change-event mask.
bool Notifies(const KVR_network& net, int event) {
    return (net.GetRelevanceFlags() & KVR_network::kRelevanceOn) &&
           (net.GetChangeEventMask() & event);
}

int ReportConflict(const KVR_network& net, int a, int b) {
    std::string message = "ERROR: conficting evidence between nodes [";
    message += KVR_nodePart::NodeIdOf(&net, a);
    message += "] and [";
    message += KVR_nodePart::NodeIdOf(&net, b);
    message += "]";
    return KVR_errorLog::Instance()->ReportError(kConflictingEvidence, message.c_str());
}

// The relevance walk from one or more starting steps. A frame is a node whose children and
// then parents are still to be entered; entering a node applies the rules of one step and may
// push its frame.
class RelevanceWalk {
  public:
    RelevanceWalk(KVR_network& net, vorne::WalkMarks& marks, int* decisionsDirty)
        : net_(net), marks_(marks), dirty_(decisionsDirty) {}

    // Enters y in direction, then everything the rules lead on to.
    void Visit(int y, int direction) {
        Frame frame;
        if (Enter(y, direction, frame)) Run(frame);
    }
    // Enters x's children (direction down) when children is set, then its parents (up).
    void VisitNeighbours(int x, bool children, bool parents) {
        Run(Frame{x, children, parents, 0, 0});
    }

  private:
    struct Frame {
        int node = 0;
        bool children = false;
        bool parents = false;
        int stage = 0;  // 0 the children, 1 the parents
        int next = 0;   // position in the list of the stage
    };

    void MarkDirtyIfUtility(int type) {
        if (IsUtilityType(type) && dirty_) *dirty_ = 1;
    }

    // The rules of one step into y; true with frame filled when y's lists follow.
    bool Enter(int y, int direction, Frame& frame) {
        if (!net_.IsValidNodeHandle(y)) return false;
        int type = TypeOf(net_, y);
        int valueFlags = ValueFlagsOf(net_, y);
        bool observed = (valueFlags & kObservedFlags) != 0;
        int marks = marks_.Get(y);
        if (IsDecisionType(type)) {
            // The walk never passes through a decision; only a step up makes it stale.
            if (direction == kUp && !observed) ClearValid(net_, y);
            return false;
        }
        if ((valueFlags & KVR_nodeValue::kPropagatedEvidence) && !(marks & kEvidenceAncestor))
            return false;  // blocked by evidence that other evidence forces
        bool beingCleared = (net_.GetEntry(y)->flags & kEvidenceBeingCleared) != 0;
        if (!observed && !beingCleared) {
            if (marks & kVisited) {
                // Entered from a parent before: its parents wait for a step up.
                if (direction != kUp || !(marks & kFromParent)) return false;
                marks_.Clear(y, kFromParent);
                frame = Frame{y, false, true, 0, 0};
                return true;
            }
            marks_.Set(y, direction | kVisited);
            ClearValid(net_, y);
            MarkDirtyIfUtility(type);
            frame = Frame{y, true, direction == kUp || (marks & kEvidenceAncestor) != 0, 0, 0};
            return true;
        }
        // An observed node passes a step down on to its parents: a converging connection.
        if ((marks & kVisited) || direction != kDown) return false;
        marks_.Set(y, kVisited);
        frame = Frame{y, false, true, 0, 0};
        return true;
    }

    void Run(const Frame& first) {
        stack_.clear();
        stack_.push_back(first);
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            bool wanted = top.stage == 0 ? top.children : top.parents;
            const KVR_intArray& list =
                top.stage == 0 ? *net_.GetChildren(top.node) : *net_.GetParents(top.node);
            if (!wanted || top.next >= list.NumItems()) {
                if (top.stage == 0) {
                    top.stage = 1;
                    top.next = 0;
                } else {
                    stack_.pop_back();
                }
                continue;
            }
            int y = list[top.next++];
            int direction = top.stage == 0 ? kDown : kUp;
            Frame frame;
            // top may move when the stack grows: nothing of it is used after this point.
            if (Enter(y, direction, frame)) stack_.push_back(frame);
        }
    }

    KVR_network& net_;
    vorne::WalkMarks& marks_;
    int* dirty_;
    std::vector<Frame> stack_;
};

// The conflicting-evidence check as a resumable state per node: where a recursive check
// would call itself on a neighbour, the neighbour's state is pushed, and the caller's loop
// goes on from where it stood when the neighbour's check ends with 0.
class ConflictCheck {
  public:
    ConflictCheck(KVR_network& net, vorne::WalkMarks& marks) : net_(net), marks_(marks) {}

    int Run(int start) {
        int status = Begin(start);
        if (status) return status;
        while (!stack_.empty()) {
            status = Step();
            if (status) return status;  // a failure anywhere ends every check at once
        }
        return 0;
    }

  private:
    struct State {
        int node = 0;
        int evidence = 0;
        int stage = 0;  // 0 children, 1 parents
        int child = 0;
        int outcome = 0;
        int parent = 0;
        KVR_intArray coordinates;  // over node's table, for the parents
    };

    int Begin(int x) {
        if (!net_.IsValidNodeHandle(x) || !IsObserved(net_, x)) return kOutOfRange;
        State state;
        state.node = x;
        state.evidence = ValueOf(net_, x)->GetEvidence();
        marks_.Set(x, kVisited);
        stack_.push_back(std::move(state));
        return 0;
    }

    bool IsSkipped(int h) {
        int type = TypeOf(net_, h);
        return IsUtilityType(type) || IsDecisionType(type);
    }

    // Takes outcome on h as derived evidence and checks from h when no check ran from it.
    // A value that cannot hold derived evidence derives nothing further.
    int Derive(int h, int outcome) {
        KVR_nodeValue* value = ValueOf(net_, h);
        if (!value || value->SetPropagatedEvidence(outcome) != 0) return 0;
        return marks_.Has(h, kVisited) ? 0 : Begin(h);
    }

    int Step() {
        State& s = stack_.back();
        return s.stage == 0 ? StepDown(s) : StepUp(s);
    }

    // One outcome of one child: is the child certain to take it, given the evidence?
    int StepDown(State& s) {
        const KVR_intArray& children = *net_.GetChildren(s.node);
        if (s.child >= children.NumItems()) {
            if (IsDecisionType(TypeOf(net_, s.node))) {
                stack_.pop_back();
                return 0;
            }
            s.stage = 1;
            s.coordinates = ParentEvidenceCoordinates(net_, s.node, s.evidence);
            return 0;
        }
        int c = children[s.child];
        KVR_Dmatrix* table = IsSkipped(c) ? nullptr : TableOverParents(net_, c);
        int outcomes = table && table->GetNumberOfDimensions() > 0
                           ? table->GetSizeOfDimension(table->GetNumberOfDimensions() - 1)
                           : 0;
        if (s.outcome >= outcomes) {
            ++s.child;
            s.outcome = 0;
            return 0;
        }
        int j = s.outcome++;
        int x = s.node;
        KVR_intArray coordinates = ParentEvidenceCoordinates(net_, c, j);
        if (table->IsAllEqual(1.0, coordinates) != 1) return 0;
        if (!IsObserved(net_, c)) return Derive(c, j);  // may push: s is not used after
        if (ValueOf(net_, c)->GetEvidence() != j) return ReportConflict(net_, x, c);
        return 0;
    }

    // One parent: is exactly one of its outcomes possible, given the evidence?
    int StepUp(State& s) {
        const KVR_intArray& parents = *net_.GetParents(s.node);
        KVR_Dmatrix* table = TableOverParents(net_, s.node);
        if (s.parent >= parents.NumItems() || !table ||
            s.coordinates.NumItems() != parents.NumItems() + 1) {
            stack_.pop_back();
            return 0;
        }
        int i = s.parent++;
        int p = parents[i];
        if (IsSkipped(p)) return 0;
        int possible = 0;
        int last = -1;
        int outcomes = table->GetSizeOfDimension(i);
        for (int k = 0; k < outcomes && possible < 2; ++k) {
            s.coordinates[i] = k;
            if (table->IsAllEqual(0.0, s.coordinates) == 0) {
                ++possible;
                last = k;
            }
        }
        // The parent's coordinate stays free for the parents after it.
        s.coordinates[i] = -1;
        if (possible != 1) return 0;
        int x = s.node;
        if (!IsObserved(net_, p)) return Derive(p, last);  // may push: s is not used after
        if (ValueOf(net_, p)->GetEvidence() != last) return ReportConflict(net_, x, p);
        return 0;
    }

    KVR_network& net_;
    vorne::WalkMarks& marks_;
    std::vector<State> stack_;
};

}  // namespace

// ---- evidence queries of the handlers ----

bool KVR_network::HasObservedNodes() {
    unsigned long long epoch = KVR_nodeValue::EvidenceEpoch();
    if (epoch == observedScanEpoch_) return hasObservedNodes_;
    hasObservedNodes_ = false;
    for (int h = GetFirstNode(); h >= 0 && !hasObservedNodes_; h = GetNextNode(h))
        hasObservedNodes_ = IsObserved(*this, h);
    observedScanEpoch_ = epoch;
    return hasObservedNodes_;
}

bool KVR_network::IsImpossibleEvidence(int h) {
    KVR_Dmatrix* table = TableOverParents(*this, h);
    KVR_nodeValue* value = GetNode(h)->GetValue();
    if (!table || !value) return false;
    // The slice of the node's table at the observed outcomes of its parents (a parent
    // without evidence leaves its coordinate free) and at the node's own outcome.
    int outcome = value->GetEvidence();
    KVR_intArray coordinates = ParentEvidenceCoordinates(*this, h, outcome);
    // An outcome outside the table answers -2 here: nothing to refuse.
    return table->IsAllEqual(0.0, coordinates) == 1 && outcome >= 0;
}

int KVR_network::ReportImpossibleOutcome(int h) {
    KVR_node* node = GetNode(h);
    int outcome = node->GetValue()->GetEvidence();
    KVR_idArray* names = node->GetDefinition()->GetOutcomesNames();
    const char* name = names && outcome < names->NumItems() ? (*names)[outcome] : nullptr;
    std::string message = "Outcome [";
    message += name ? name : "";
    message += "] of node [";
    message += KVR_nodePart::NodeIdOf(this, h);
    message += "] is impossible";
    return KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());
}

void KVR_network::StartRelevanceWalk() {
    walkMarks_.ClearAll(entries_.size());
    if (!HasObservedNodes()) return;
    // The ancestors of every node with evidence of its own. A node already marked was
    // reached with all its ancestors, so each node is entered once however many observed
    // descendants it has.
    std::vector<int> stack;
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        int flags = ValueFlagsOf(*this, h);
        if (!(flags & KVR_nodeValue::kEvidence) || (flags & KVR_nodeValue::kPropagatedEvidence))
            continue;
        stack.push_back(h);
        while (!stack.empty()) {
            int v = stack.back();
            stack.pop_back();
            const KVR_intArray& parents = Entry(v).parents;
            for (int i = 0; i < parents.NumItems(); ++i) {
                int p = parents[i];
                if (!IsValidNodeHandle(p) || walkMarks_.Has(p, kEvidenceAncestor)) continue;
                walkMarks_.Set(p, kEvidenceAncestor);
                stack.push_back(p);
            }
        }
    }
}

// ---- the handlers ----

int KVR_network::OnArcAdded(int /*parent*/, int child) {
    if (!Notifies(*this, kEventArcAdded)) return 0;
    int status = PropagateRelevance(child);
    if (settings_.relevanceFlags & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnArcRemoved(int /*parent*/, int child) {
    if (!Notifies(*this, kEventArcRemoved)) return 0;
    int status = PropagateRelevance(child);
    if (settings_.relevanceFlags & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnNodeChanged(int h, int event) {
    if (!Notifies(*this, event)) return 0;
    int status = 0;
    if (event == kEventOutcomesChanged || event == kEventNumbersChanged ||
        event == kEventStructureChanged)
        status = PropagateRelevance(h);
    if (settings_.relevanceFlags & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnEvidenceSet(int h) {
    if (!Notifies(*this, kEventEvidenceSet)) return 0;
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    if (IsImpossibleEvidence(h)) return ReportImpossibleOutcome(h);

    // The new evidence changes what its neighbours depend on; its own value stays.
    StartRelevanceWalk();
    walkMarks_.Set(h, kVisited);
    int dirty = 0;
    RelevanceWalk(*this, walkMarks_, &dirty).VisitNeighbours(h, true, true);

    int status = 0;
    if (settings_.relevanceFlags & kConflictCheck) {
        walkMarks_.ClearAll(entries_.size());
        status = ConflictCheck(*this, walkMarks_).Run(h);
    }
    if (dirty) InvalidateDecisionValues();
    if (settings_.relevanceFlags & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnEvidenceCleared(int h) {
    if (!Notifies(*this, kEventEvidenceCleared)) return 0;
    KVR_nodeEntry* e = IsValidNodeHandle(h) ? GetEntry(h) : nullptr;
    if (e) e->flags |= kEvidenceBeingCleared;
    int status = PropagateRelevance(h);
    if (KVR_nodeEntry* again = GetEntry(h)) again->flags &= ~kEvidenceBeingCleared;
    if (settings_.relevanceFlags & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnEvidenceClearedAll(int /*h*/) {
    if (!(settings_.relevanceFlags & kRelevanceOn)) return 0;
    InvalidateValues();
    if (settings_.relevanceFlags & kAutoUpdate) UpdateBeliefs();
    return 0;
}

// ---- the walk ----

int KVR_network::InvalidateValues() {
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h))
        if (!IsObserved(*this, h)) ClearValid(*this, h);
    return 0;
}

int KVR_network::InvalidateDecisionValues() {
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        if (!IsDecisionType(TypeOf(*this, h))) continue;
        if (ValueFlagsOf(*this, h) & KVR_nodeValue::kValid) ClearValid(*this, h);
    }
    return 0;
}

int KVR_network::PropagateRelevance(int h) {
    if (!(settings_.relevanceFlags & kRelevanceOn)) return 0;
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    if (HasObservedNodes()) {
        // Derived evidence is derived again from the evidence as it now stands.
        ClearPropagatedEvidence();
        if (settings_.relevanceFlags & kConflictCheck) {
            walkMarks_.ClearAll(entries_.size());
            // Statuses are not kept: the messages are logged, the change itself stands.
            for (int v = GetFirstNode(); v >= 0; v = GetNextNode(v))
                if (IsObserved(*this, v)) ConflictCheck(*this, walkMarks_).Run(v);
        }
    }
    StartRelevanceWalk();
    walkMarks_.Set(h, kVisited);

    bool observed = IsObserved(*this, h);
    int dirty = 0;
    if (!observed) {
        ClearValid(*this, h);
        if (IsUtilityType(TypeOf(*this, h))) dirty = 1;
    }
    // Up only where the change reaches the parents: through evidence at or below h.
    bool up =
        !IsDecisionType(TypeOf(*this, h)) && (observed || walkMarks_.Has(h, kEvidenceAncestor) ||
                                              (Entry(h).flags & kEvidenceBeingCleared));
    RelevanceWalk(*this, walkMarks_, &dirty).VisitNeighbours(h, !observed, up);
    if (dirty) InvalidateDecisionValues();
    return 0;
}

int KVR_network::VisitForRelevance(int h, int direction, int* decisionsDirty) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    RelevanceWalk(*this, walkMarks_, decisionsDirty).Visit(h, direction);
    return 0;
}

int KVR_network::CheckConflictingEvidence(int h) {
    return ConflictCheck(*this, walkMarks_).Run(h);
}
