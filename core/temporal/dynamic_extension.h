// KVR_dynamicExtension: the temporal part of a network, made on first use: the number of time
// slices, the temporal arcs with one temporal definition per plate node and order, and the
// drawing of the plate. The network tells it of every edit so that it keeps in step.
//
// The temporal definitions are ordinary definitions of nodes in a private network that the
// extension owns: a definition node D(N, k) per plate node N and order k, whose parents are
// private copies of N's parents (the static part, first) followed by the temporal parents of
// every existing order up to k, ascending. Every parent list changes through the private
// network's arc operations, so each definition keeps its own table in step by its own rules.
// The unrolling into slices and the temporal update are in unrolling.cpp.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/records/rectangle.h"
#include "core/temporal/unrolling.h"

class KVR_intArray;
class KVR_network;
class KVR_nodeDefinition;

class KVR_dynamicExtension {
  public:
    static constexpr int kDefaultSlices = 10;

    explicit KVR_dynamicExtension(KVR_network* owner);
    KVR_dynamicExtension(KVR_network* owner, const KVR_dynamicExtension& other);
    KVR_dynamicExtension(const KVR_dynamicExtension&) = delete;
    KVR_dynamicExtension& operator=(const KVR_dynamicExtension&) = delete;
    ~KVR_dynamicExtension();

    // ---- structure ----
    // -2 for an order below 1, a handle that names no plate node, or an arc that exists;
    // -51 when the temporal definition refuses the parent (nothing changes then).
    int AddTemporalArc(int parent, int child, int order);
    bool HasTemporalArc(int parent, int child, int order) const;
    int GetTemporalOrders(int node, KVR_intArray& out) const;
    int GetTemporalParents(int node, int order, KVR_intArray& out) const;
    // The definition of D(node, order), null when there is none. The caller may set its
    // table; its parents are those GetSliceDefinition (node, order) lists.
    KVR_nodeDefinition* GetTemporalDefinition(int node, int order);
    // -4 for n < 1 (the count is kept).
    int SetNumberOfSlices(int n);
    int GetNumberOfSlices() const { return slices_; }
    // Whether node may take the temporal type newType (its old type still stored): -2 when
    // its arcs forbid it, -4 for a type outside 0..3. On success the temporal definitions
    // of the node's plate children already follow the new type.
    int ValidateDynamicType(int node, int newType);

    // ---- the network's edits ----
    void OnArcAdded(int parent, int child);
    // Called while parent is still among child's parents.
    void OnArcRemoved(int parent, int child);
    // Called after the node's arcs were removed and its entry freed.
    void OnNodeDeleted(int node);
    void OnDefinitionTypeChanged(int node);
    void OnOutcomeInserted(int node, int pos);
    void OnOutcomeRemoved(int node, int pos);
    void OnOutcomesReordered(int node, const KVR_intArray& order);

    // The plate as the model editor draws it; the engine only keeps it. The rectangle is
    // taken only from a ready source (-567 otherwise); the widths are stored in any case.
    int SetPlateLayout(const KVR_rectangle& rect, int leftWidth, int rightWidth);
    void GetPlateLayout(KVR_rectangle& rect, int& leftWidth, int& rightWidth) const;

    KVR_network* GetOwner() const { return owner_; }

    // ---- unrolling (unrolling.cpp) ----
    // Unrolls the owner, updates the unrolled network and copies the values back: every
    // plate node's value gets one row per slice. A failing unrolling or inner update is
    // answered as it is and leaves the owner's values untouched.
    int UpdateBeliefs();
    // target becomes the owner unrolled over all slices; handles[t x count + i] is the handle
    // in target of plate node i's copy in slice t (kNoSliceCopy where none could be made).
    // -42 (logged) when the result would pass kMaxUnrolledNodes or kMaxUnrolledCells; the
    // status of the plain copy when the owner cannot be copied.
    int Unroll(KVR_network& target, std::vector<int>& handles);
    // handles receives the owner's plate nodes in ascending order and is then resized to
    // slices x count entries, the new ones kNoSliceCopy. Answers count, or -42 with handles
    // empty when the unrolled network would pass the bounds above.
    int ListPlateNodes(std::vector<int>& handles);
    // The temporal definition that node's copy in slice uses (handle -1: none, the node's own
    // definition serves) and its parents, each with the order at which it acts (0 for the
    // static part). -2 for a slice below 1 or a node that is not a plate node.
    int GetSliceDefinition(int node, int slice, std::vector<KVR_sliceParent>& parents, int& handle);
    // The identifier of node's copy in slice ("%s_%d"), empty when target already uses it.
    void MakeSliceId(std::string& out, const KVR_network& target, int node, int slice) const;
    void CutTerminalParentArcs(KVR_network& target);
    void ConnectTerminalNodes(KVR_network& target, const std::vector<int>& handles);

  private:
    using DefinitionIndex = std::map<std::pair<int, int>, int>;  // (node, order) -> private
    using CopyPairs = std::set<std::pair<int, int>>;             // (node, private copy)

    bool IsPlateNode(int node) const;
    bool IsNormalOrPlate(int node) const;
    bool AnyParentOfType(const KVR_intArray& list, int typeA, int typeB) const;
    int CountNormalOrPlateParents(int node) const;
    int Origin(int privateHandle) const;
    int PrivateParentCount(int privateHandle) const;
    // The (order, private handle) of every temporal definition of node, ascending.
    std::vector<std::pair<int, int>> DefinitionsOf(int node) const;
    int FindDefinition(int node, int order) const;
    // Where the own part of D(node, order) begins.
    int OwnPartStart(int node, int order) const;
    // The own parts of node's definitions: (order, temporal parent), as they stand.
    std::vector<std::pair<int, int>> TemporalArcsOf(int node) const;
    bool IsTemporalParentAnywhere(int node) const;

    int MakePrivateCopy(int node);
    int AddTemporalDefinitionNode(int node, int order);
    void CopyOwnTableInto(int node, int definition);
    int AddTemporalParent(int node, int definition, int position);
    // Removes, among the first n parents of every definition of child, the first copy of
    // parent; true when any arc went.
    bool RemoveStaticParent(int parent, int child);
    void DeletePrivateNode(int privateHandle);
    void DeleteDefinitionsOf(int node);
    void PruneTemporalDefinitions(int removedParent);
    void AddToTemporalDefinitions(int node);
    void RemoveFromTemporalDefinitions(int node);
    // Rebuilds node's definitions from their temporal arcs: the static part from the owner's
    // parents as they are now, then each temporal parent again, order by order.
    void RebuildDefinitions(int node, const std::vector<std::pair<int, int>>& arcs);
    // Brings the outcome count of every private node that stands for node to node's own;
    // the private children follow by their parent-outcome rules.
    void KeepOutcomesInStep(int node);
    void KeepAllOutcomesInStep();
    // Every private node that stands for node: its copies, then its definitions.
    std::vector<int> PrivateNodesOf(int node) const;
    // Takes out every index entry that names a private node the copy could not make.
    void DropDanglingEntries();

    // Adds to target a node of the source node's definition type and outcome count (with its
    // outcome identifiers when withNames is set), under id or a default identifier.
    static int AddNodeCopy(KVR_network& target, const KVR_network& source, int node, const char* id,
                           bool withNames);
    // The definition of node b in B copies its table into that of node a in A, but only when
    // a has as many parents as b: a node that lost a parent (an arc its definition refused, a
    // node the copy could not make) keeps its own table rather than one of another shape.
    static void CopyTableBetweenNetworks(KVR_network& a, int nodeA, const KVR_network& b,
                                         int nodeB);

    // ---- unrolling helpers (unrolling.cpp) ----
    // The owner's plate nodes, ascending.
    std::vector<int> PlateNodes() const;
    int CheckUnrolledSize(const std::vector<int>& plate);
    // Marks the owner's nodes that target holds under their own handles: present in target
    // and not a slice copy listed in handles. A node the plain copy dropped may have left its
    // handle to a slice copy, which must not be taken for it.
    std::vector<char> NodesCopiedInto(const KVR_network& target, const std::vector<int>& handles,
                                      int count) const;
    int SliceCopyOf(const std::vector<int>& plate, const std::vector<int>& handles, int node,
                    int slice) const;
    // The parent in target that stands for the owner's node X in a slice: X's copy there
    // when X is a plate node, X itself otherwise; kNoSliceCopy when there is none.
    int SliceParent(const std::vector<int>& plate, const std::vector<int>& handles,
                    const std::vector<char>& copied, int node, int slice) const;
    void AddSliceCopies(KVR_network& target, const std::vector<int>& plate,
                        std::vector<int>& handles, int slice);
    void WireSliceCopy(KVR_network& target, const std::vector<int>& plate,
                       const std::vector<int>& handles, const std::vector<char>& copied,
                       int position, int slice);
    void CopyValuesBack(KVR_network& unrolled, const std::vector<int>& handles);
    void CopyPlateValueBack(KVR_network& unrolled, const std::vector<int>& handles, int count,
                            int position, int node);

    KVR_network* owner_;
    std::unique_ptr<KVR_network> private_;
    DefinitionIndex definitions_;
    CopyPairs copies_;
    std::map<int, int> origins_;  // private handle -> owner node
    int slices_ = kDefaultSlices;
    KVR_rectangle plate_{320, 170, 600, 300};
    int leftWidth_ = 120;
    int rightWidth_ = 120;
};
