// KVR_network: the graphical decision model that every reader fills, every writer walks and
// inference works on. It owns the node table (nodes, normal and cost arcs, temporal types,
// targets), the network's descriptive records, the submodel tree, the saved evidence cases, the
// optional temporal extension and the settings that inference reads.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/base/id_index.h"
#include "core/base/int_array.h"
#include "core/base/object.h"
#include "core/network/epis_params.h"
#include "core/network/node_entry.h"
#include "core/network/walk_marks.h"
#include "core/records/creation.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/user_properties.h"

class KVR_caseList;
class KVR_dynamicExtension;
class KVR_errorLog;
class KVR_evidenceCase;
class KVR_fileFormat;
class KVR_node;
class KVR_submodelHandler;

class KVR_network : public KVR_object {
  public:
    // Arc kinds of AddArc, RemoveArc, GetParents and GetChildren: kCostArc names the
    // observation-cost arcs, any other kind the normal arcs.
    static constexpr int kNormalArc = 0;
    static constexpr int kCostArc = 1;

    // Load flags, set by ReadFile for the length of a read.
    static constexpr int kLoading = 1;
    static constexpr int kSkipCycleTest = 2;
    static constexpr int kSkipIdTest = 4;

    // Relevance flags and change-event mask values read by the notifications.
    static constexpr int kRelevanceOn = 1;
    static constexpr int kConflictCheck = 2;
    static constexpr int kAutoUpdate = 8;
    static constexpr int kEventArcAdded = 1;
    static constexpr int kEventArcRemoved = 2;
    static constexpr int kEventEvidenceSet = 4;
    static constexpr int kEventEvidenceCleared = 8;
    static constexpr int kEventOutcomesChanged = 64;
    static constexpr int kEventNumbersChanged = 128;
    static constexpr int kEventStructureChanged = 256;
    // Sent by any definition's or cost table's HandleEvent; propagates nothing by itself.
    static constexpr int kEventHandled = 123445;

    static constexpr int kDefaultTableSize = 50;
    static constexpr int kDefaultGrowBy = 50;
    static constexpr int kDefaultNumSamples = 1000;
    static constexpr int kDefaultDiscSamples = 10000;
    static constexpr int kDefaultContinuousAlgorithm = 14;
    static constexpr int kDefaultRelevanceFlags = 3;
    static constexpr int kDefaultChangeEventMask = 463;
    static constexpr int kDefaultShowAs = 3;
    static constexpr int kMainSubmodel = 0x4000;

    KVR_network();
    KVR_network(const KVR_network& other);
    KVR_network& operator=(const KVR_network&) = delete;
    ~KVR_network() override;

    // ---- life cycle ----
    int CleanUp(int deep) override;
    // Deletes every node that is not ready (with its arcs); see the source for the order.
    int CheckReadiness(int deep) override;
    // Logs -568 for the first inconsistent node and clears the consistent bit.
    int CheckConsistency(int deep) override;
    int Init(int initialSize, int growBy);
    // Empties the network before a file is read into it; records and settings stay.
    int Clear();
    int CopyFrom(const KVR_network& other, bool plainOnly);

    // ---- model files: defined in formats/network_files.cpp ----
    // The core never calls these; they belong to the formats layer, which the bridge and
    // programs reach through them.
    // A new speaker for the format code (0: by the path's extension, written back into
    // formatCode), owned by the caller; null after logging "Unknown File Format".
    KVR_fileFormat* CreateSpeaker(const char* path, int& formatCode);
    // Empties the network and loads the file; extension is the XML layout-block handler.
    int ReadFile(const char* path, int formatCode, void* extension);
    int WriteFile(const char* path, int formatCode, void* extension);

    KVR_header* Header();
    // The process-wide log; static, so that it is reached without a network at hand.
    static KVR_errorLog* GetErrorLog();
    KVR_creation& GetCreation() { return creation_; }
    KVR_userProperties& GetUserProperties() { return userProperties_; }
    KVR_documentation& GetDocumentation() { return documentation_; }
    KVR_submodelHandler* GetSubmodelHandler() const { return submodels_.get(); }
    KVR_caseList* GetCaseList() const { return caseList_.get(); }

    // ---- settings ----
    void SetDiscAvoidZero(unsigned char v) { settings_.discAvoidZero = v; }
    unsigned char GetDiscAvoidZero() const { return settings_.discAvoidZero; }
    void SetDiscSamples(int v) { settings_.discSamples = v; }
    int GetDiscSamples() const { return settings_.discSamples; }
    // Codes outside 0..12 are ignored.
    void SetDefaultAlgorithm(int code);
    int GetDefaultAlgorithm() const { return settings_.bnAlgorithm; }
    // Codes outside 13..16 are ignored.
    void SetContinuousAlgorithm(int code);
    int GetContinuousAlgorithm() const { return settings_.continuousAlgorithm; }
    // -2 and nothing stored unless p is valid (KVR_episParams::IsValid).
    int SetEpisParams(const KVR_episParams& p);
    const KVR_episParams& GetEpisParams() const { return settings_.epis; }

    // Plain settings, read and written directly by readers, writers and inference.
    int GetNumSamples() const { return settings_.numSamples; }
    void SetNumSamples(int v) { settings_.numSamples = v; }
    int GetIdAlgorithm() const { return settings_.idAlgorithm; }
    void SetIdAlgorithm(int v) { settings_.idAlgorithm = v; }
    unsigned char GetDiscretize() const { return settings_.discretize; }
    void SetDiscretize(unsigned char v) { settings_.discretize = v; }
    int GetRelevanceFlags() const { return settings_.relevanceFlags; }
    void SetRelevanceFlags(int v) { settings_.relevanceFlags = v; }
    int GetChangeEventMask() const { return settings_.changeEventMask; }
    void SetChangeEventMask(int v) { settings_.changeEventMask = v; }
    int GetLoadFlags() const { return loadFlags_; }
    void SetLoadFlags(int v) { loadFlags_ = v; }
    int GetShowAs() const { return showAs_; }
    void SetShowAs(int v) { showAs_ = v; }
    unsigned char GetNoisyMaxRelevance() const { return settings_.noisyMaxRelevance; }
    void SetNoisyMaxRelevance(unsigned char v) { settings_.noisyMaxRelevance = v; }

    // ---- node table ----
    int GetNumberOfNodes() const { return numNodes_; }
    int GetNumberOfTargets() const { return numTargets_; }
    int GetCapacity() const { return static_cast<int>(entries_.size()); }
    int GetGrowBy() const { return growBy_; }
    // The entry of any slot inside the table, free ones included; null outside it.
    KVR_nodeEntry* GetEntry(int h);
    const KVR_nodeEntry* GetEntry(int h) const;

    int IsValidNodeHandle(int h) const;
    KVR_node* GetNode(int h) const;
    int GetFirstNode() const;
    int GetNextNode(int h) const;
    int GetLastNode() const;
    int GetAllNodes(KVR_intArray& out) const;
    int FindNode(const char* id) const;
    int IdInUse(const char* id, int exceptHandle) const;
    // Room for "Node" and any number, for MakeDefaultNodeId into a caller's buffer.
    static constexpr int kDefaultIdBufferSize = 32;
    int MakeDefaultNodeId(char* out) const;  // out holds kDefaultIdBufferSize bytes
    std::string MakeDefaultNodeId() const;
    // Asked by a node's header before it stores a new identifier.
    bool CheckIdChange(int h, const char* oldId, const char* newId);

    // The network's own lists (not to be freed). For a handle outside the table the answer is
    // an empty list of the network's, so that no caller reads outside the table.
    KVR_intArray* GetParents(int h, int kind = kNormalArc);
    KVR_intArray* GetChildren(int h, int kind = kNormalArc);
    int NumberOfParents(int h, int kind = kNormalArc) const;
    int NumberOfChildren(int h, int kind = kNormalArc) const;
    int IsAdjacent(int a, int b) const;
    int GetDynamicType(int h) const;
    int SetDynamicType(int h, int type);

    int AddNode(int type, const char* id);
    int DeleteNode(int h);
    int AddArc(int parent, int child, int kind = kNormalArc);
    // A normal arc under every rule but the per-arc cycle test, for builders whose
    // construction closes no cycle the network does not already hold (the unrolling of a
    // temporal network into slices), where the test would make the build quadratic.
    int AddArcWithoutCycleTest(int parent, int child);
    int AddCostArc(int parent, int child);
    int RemoveArc(int parent, int child, int kind = kNormalArc);
    int RemoveCostArc(int parent, int child);
    int RemoveAllParents(int h);
    int ChangeOrderOfParents(int h, const KVR_intArray& order);

    int SetTarget(int h);
    int UnsetTarget(int h);
    int IsTarget(int h) const;
    int ClearAllTargets();

    // ---- marks and walks ----
    int SetMarks(int bits);
    int ClearMarks(int bits);
    int MarkAncestors(int h);
    int MarkDescendants(int h);
    int GetDescendants(int h, KVR_intArray& out);
    int IsAcyclic();
    int CreatesCycle(int parent, int child);
    int IsSinglyConnected();
    KVR_intArray* GetTopologicalOrder();
    int ComputeDepths();
    int FilterNodesByType(const KVR_intArray& list, int mask, KVR_intArray& out) const;
    int GetDiscreteParents(int h, KVR_intArray& out, int kind);
    int GetEvidenceNodes(KVR_intArray& out) const;
    int IsTestGroupCost(int h) const;

    // ---- inference kept by the network ----
    // RunContinuousAlgorithm and UpdateBeliefs forward to the entries that the inference
    // layer installs at engine start (inference_entries.h); without them they answer -51.
    int RunContinuousAlgorithm();
    int ClearPropagatedEvidence();
    int UpdateBeliefs();

    // ---- belief-update routes: defined in inference/dispatch.cpp ----
    // The core never calls these; UpdateBeliefs reaches them through the installed entry, and
    // the solvers that update private networks call UpdateBayesNet directly.
    // The Bayesian-network route: the algorithm of the network's code, with virtual evidence
    // turned into evidence on temporary nodes for the length of the run.
    int UpdateBayesNet();
    // The influence-diagram route (the solver of the network's code: 0 Cooper, 1 Shachter,
    // -2 for any other) and the equation-network route (inference/continuous/).
    int UpdateInfluenceDiagram();
    int UpdateEquationNetwork();

    // ---- influence diagrams: defined in inference/influence/influence_solver.cpp ----
    // Before a solve: every value loses its indexing parents (evidence kept), takes one
    // dimension of its node's outcomes (a single cell for utilities; a table already so shaped
    // keeps its numbers) and is marked not valid.
    void ResetValuesForDecisions();
    // The topological order with each decision moved just behind its parents: the order in
    // which the decisions are taken, each after what it observes.
    int GetDecisionOrder(KVR_intArray& out);

    // ---- notifications (relevance: arcs, evidence, definition events) ----
    // Called after the change they report. They and the forwarders below are virtual so that
    // a network can watch what it is told (tools, test doubles); the engine never overrides
    // them.
    virtual int OnArcAdded(int parent, int child);
    virtual int OnArcRemoved(int parent, int child);
    virtual int OnNodeChanged(int h, int event);
    virtual int OnEvidenceSet(int h);
    virtual int OnEvidenceCleared(int h);
    virtual int OnEvidenceClearedAll(int h = -1);
    // Every value without evidence loses its valid flag.
    virtual int InvalidateValues();
    // Every decision whose value is valid loses the flag, evidence or not.
    int InvalidateDecisionValues();
    // The walk from a changed node that clears the valid flag of exactly the values the
    // change can affect (d-separation given the evidence); marks, derived evidence and
    // conflicts as the notifications describe. 0, or -2 for a handle that names no node.
    int PropagateRelevance(int h);
    // Enters h moving along an arc (direction 256 from a parent, 128 from a child) and walks
    // on from it by the rules of the relevance walk; sets *decisionsDirty when it clears a
    // utility node. The marks of the walk under way are kept.
    int VisitForRelevance(int h, int direction, int* decisionsDirty);
    // Derives what h's evidence forces on its neighbours (propagated evidence) and reports
    // an observation that contradicts it: -26 with the two nodes named, -2 for a node without
    // evidence.
    int CheckConflictingEvidence(int h);

    // ---- forwarders to the case list and the temporal extension ----
    KVR_evidenceCase* AddCase(const char* name);
    KVR_evidenceCase* GetCase(int i) const;
    int GetNumberOfCases() const;
    KVR_dynamicExtension* GetDynamicExtension();
    // The extension when it exists, without making it.
    KVR_dynamicExtension* FindDynamicExtension() const { return extension_.get(); }
    int GetNumberOfSlices() const;
    int SetNumberOfSlices(int n);
    int AddTemporalArc(int parent, int child, int order);
    int GetTemporalOrders(int h, KVR_intArray& out);
    int GetTemporalParents(int h, int order, KVR_intArray& out);
    virtual int OnDefinitionTypeChanged(int h, int oldType);
    virtual int OnOutcomeInserted(int h, int pos);
    virtual int OnOutcomeRemoved(int h, int pos);
    virtual int OnOutcomesReordered(int h, const KVR_intArray& order);

  private:
    void InitDefaults();
    void ResetCounts();
    void DeleteAllNodes();
    int FindFreeEntry();
    int GrowNodeTable();
    KVR_nodeEntry& Entry(int h) { return entries_[static_cast<size_t>(h)]; }
    const KVR_nodeEntry& Entry(int h) const { return entries_[static_cast<size_t>(h)]; }

    int FirstOccupiedFrom(int from) const;
    int AddNormalArc(int parent, int child, bool testCycle);
    // Both handles must lie inside the table; the shorter of the two lists answers.
    bool HasArc(int parent, int child, int kind) const;
    // Appends the arc to the lists of both ends; a failure leaves both as they were.
    int LinkArc(int parent, int child, int kind);
    // Takes one arc out of both lists of its ends, without telling anyone.
    void UnlinkArc(int parent, int child, int kind);
    // Removes every arc of h, first through the ordinary removals (so definitions, cost
    // tables and notifications see each), then by unlinking whatever a removal refused.
    void DetachAllArcs(int h);
    // Empties every free entry and takes every handle that names no node out of the lists of
    // the others; used after a copy in which a node could not be made.
    void PruneDanglingHandles();
    bool IsReachable(int from, int to);
    // The node's observed outcome has probability 0 in its table, given observed parents.
    bool IsImpossibleEvidence(int h);
    // Whether some value holds evidence (flag 1 or 4); answered from the last scan while no
    // value's evidence changed since.
    bool HasObservedNodes();
    // Clears the walk marks and marks the ancestors of every node with evidence of its own.
    void StartRelevanceWalk();
    int ReportImpossibleOutcome(int h);
    int RemoveTestGroupCost(int h);

    // Tells every equation node that is not a child of h (h itself included) that h's
    // identifier changes.
    void TellEquationsOfRename(int h, const char* oldId, const char* newId);
    void NoteIdChange(int h) const;
    void SyncIdIndex() const;
    void RebuildIdIndex() const;

    KVR_creation creation_;
    KVR_userProperties userProperties_;
    KVR_documentation documentation_;
    std::unique_ptr<KVR_submodelHandler> submodels_;

    // A deque keeps every entry (and so every arc list handed out by GetParents) in place
    // while the table grows, also when a callback adds nodes during a walk over the lists.
    std::deque<KVR_nodeEntry> entries_;
    int numNodes_ = 0;
    int growBy_ = kDefaultGrowBy;
    int numTargets_ = 0;

    // The inference settings, copied whole by CopyFrom (but for an EPIS block that is not
    // valid) and reset whole by the constructors.
    struct InferenceSettings {
        int numSamples = kDefaultNumSamples;
        int discSamples = kDefaultDiscSamples;
        int bnAlgorithm = 0;
        int idAlgorithm = 0;
        int continuousAlgorithm = kDefaultContinuousAlgorithm;
        unsigned char discretize = 0;
        unsigned char discAvoidZero = 1;
        int relevanceFlags = kDefaultRelevanceFlags;
        int changeEventMask = kDefaultChangeEventMask;
        KVR_episParams epis;
        unsigned char noisyMaxRelevance = 0;
    };
    InferenceSettings settings_;
    KVR_intArray topologicalOrder_;
    int loadFlags_ = 0;
    int showAs_ = kDefaultShowAs;
    std::unique_ptr<KVR_caseList> caseList_;
    std::unique_ptr<KVR_dynamicExtension> extension_;

    // Handed out by GetParents and GetChildren for handles outside the table.
    KVR_intArray emptyList_;

    // Identifier index. A header stores its new identifier only after CheckIdChange agreed,
    // so the changed handles are noted there and filed on the next lookup.
    mutable KVR_idIndex idIndex_;
    mutable std::vector<int> pendingIds_;

    // Scratch marks of the relevance walks (walk_marks.h) and the answer of the last scan
    // for observed nodes, with the evidence epoch it was taken at.
    vorne::WalkMarks walkMarks_;
    unsigned long long observedScanEpoch_ = ~0ull;
    bool hasObservedNodes_ = true;

    // Set once an arc went in without the cycle test (load flag 2): from then on the quick
    // reachability test of CreatesCycle is not enough and the full test runs, until it finds
    // the graph acyclic again.
    bool mayHoldCycle_ = false;
    // Visit stamps of the reachability test, one per entry and direction, so that a test
    // costs only the nodes it reaches and leaves the flags words alone.
    std::vector<unsigned> forwardStamp_;
    std::vector<unsigned> backwardStamp_;
    unsigned currentStamp_ = 0;
};
