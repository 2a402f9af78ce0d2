// KVR_dynamicExtension: the unrolling of the owner into an ordinary network over all slices,
// and the temporal update that runs the belief update on it and copies the results back.
//
// Slice 0 is a plain copy of the owner under the owner's handles; every later slice adds one
// copy of each plate node, wired inside its slice, to the temporal parents of earlier slices
// and to the nodes outside the plate, which exist once, in slice 0. Terminal nodes are joined
// to the last slice. Every walk here is a loop over the node list or the handle vector, so
// the work grows with the size of the result, and the arcs go in without the per-arc cycle
// test: slices are built in order and every arc points into the slice being built, so an arc
// closes a cycle only where the owner already holds one.
#include <algorithm>
#include <climits>
#include <memory>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "core/values/node_value.h"

namespace {

void SetValid(KVR_nodeValue& value, bool valid) {
    int flags = value.GetValueFlags();
    value.SetValueFlags(valid ? flags | KVR_nodeValue::kValid : flags & ~KVR_nodeValue::kValid);
}

bool IsValid(const KVR_nodeValue* value) {
    return value && (value->GetValueFlags() & KVR_nodeValue::kValid);
}

KVR_nodeValue* ValueOf(const KVR_network& net, int h) {
    KVR_node* node = h >= 0 ? net.GetNode(h) : nullptr;
    return node ? node->GetValue() : nullptr;
}

// The cells a slice copy of node takes: its definition's table (the largest of those it may
// use) and its value's row.
long long SliceCopyCells(KVR_nodeDefinition* definition, long long largestTemporal) {
    if (!definition) return largestTemporal;
    long long cells = std::max<long long>(definition->GetSize(), 0);
    int outcomes = definition->GetNumberOfOutcomes();
    return std::max(cells, largestTemporal) + std::max(outcomes, 0);
}

}  // namespace

std::vector<int> KVR_dynamicExtension::PlateNodes() const {
    std::vector<int> plate;
    for (int h = owner_->GetFirstNode(); h >= 0; h = owner_->GetNextNode(h))
        if (owner_->GetDynamicType(h) == kTemporalPlate) plate.push_back(h);
    return plate;
}

int KVR_dynamicExtension::CheckUnrolledSize(const std::vector<int>& plate) {
    long long count = static_cast<long long>(plate.size());
    long long later = static_cast<long long>(slices_ - 1) * count;
    if (static_cast<long long>(slices_) * count > INT_MAX) return kOutOfMemory;
    if (owner_->GetNumberOfNodes() + later > kMaxUnrolledNodes) return kOutOfMemory;
    long long perSlice = 0;
    for (int n : plate) {
        long long largest = 0;
        for (const auto& [order, d] : DefinitionsOf(n)) {
            KVR_node* temporal = private_->GetNode(d);
            if (KVR_nodeDefinition* definition = temporal ? temporal->GetDefinition() : nullptr)
                largest = std::max<long long>(largest, definition->GetSize());
        }
        perSlice += SliceCopyCells(owner_->GetNode(n)->GetDefinition(), largest);
        if (perSlice > kMaxUnrolledCells) return kOutOfMemory;
    }
    if (slices_ > 1 && perSlice > kMaxUnrolledCells / (slices_ - 1)) return kOutOfMemory;
    return 0;
}

int KVR_dynamicExtension::ListPlateNodes(std::vector<int>& handles) {
    handles = PlateNodes();
    int count = static_cast<int>(handles.size());
    if (CheckUnrolledSize(handles) != 0) {
        handles.clear();
        return kOutOfMemory;
    }
    handles.resize(static_cast<size_t>(slices_) * static_cast<size_t>(count), kNoSliceCopy);
    return count;
}

int KVR_dynamicExtension::GetSliceDefinition(int node, int slice,
                                             std::vector<KVR_sliceParent>& parents, int& handle) {
    handle = -1;
    parents.clear();
    if (slice < 1 || !IsPlateNode(node)) return kOutOfRange;
    // The definitions of orders up to the slice, each with the parent count where its own
    // part ends; the last one taken is the slice's definition.
    std::vector<std::pair<int, int>> taken;
    for (const auto& [order, d] : DefinitionsOf(node)) {
        if (order > slice) break;
        taken.emplace_back(order, PrivateParentCount(d));
        handle = d;
    }
    if (handle < 0) return 0;
    // The parents are read from the chosen definition itself, whose table they index; the
    // lower definitions only tell the order of each position.
    const KVR_intArray& list = *private_->GetParents(handle);
    int staticCount = std::min(CountNormalOrPlateParents(node), list.NumItems());
    size_t part = 0;
    for (int i = 0; i < list.NumItems(); ++i) {
        while (part + 1 < taken.size() && i >= taken[part].second) ++part;
        int order = i < staticCount ? 0 : taken[part].first;
        parents.push_back({Origin(list[i]), order});
    }
    return 0;
}

void KVR_dynamicExtension::MakeSliceId(std::string& out, const KVR_network& target, int node,
                                       int slice) const {
    out.clear();
    KVR_node* original = owner_->GetNode(node);
    const char* id = original ? original->GetId() : nullptr;
    if (!id) return;
    std::string candidate = std::string(id) + "_" + std::to_string(slice);
    if (!target.IdInUse(candidate.c_str(), -1)) out = candidate;
}

void KVR_dynamicExtension::CutTerminalParentArcs(KVR_network& target) {
    for (int t = owner_->GetFirstNode(); t >= 0; t = owner_->GetNextNode(t)) {
        if (owner_->GetDynamicType(t) != kTemporalTerminal) continue;
        KVR_intArray parents(*owner_->GetParents(t));
        if (!AnyParentOfType(parents, kTemporalPlate, kTemporalPlate)) continue;
        for (int i = parents.NumItems() - 1; i >= 0; --i) target.RemoveArc(parents[i], t);
    }
}

std::vector<char> KVR_dynamicExtension::NodesCopiedInto(const KVR_network& target,
                                                        const std::vector<int>& handles,
                                                        int count) const {
    std::vector<char> copied(static_cast<size_t>(std::max(owner_->GetCapacity(), 0)), 0);
    for (int h = owner_->GetFirstNode(); h >= 0; h = owner_->GetNextNode(h))
        copied[static_cast<size_t>(h)] = target.IsValidNodeHandle(h) ? 1 : 0;
    for (size_t i = static_cast<size_t>(count); i < handles.size(); ++i) {
        int h = handles[i];
        if (h >= 0 && static_cast<size_t>(h) < copied.size()) copied[static_cast<size_t>(h)] = 0;
    }
    return copied;
}

int KVR_dynamicExtension::SliceCopyOf(const std::vector<int>& plate,
                                      const std::vector<int>& handles, int node, int slice) const {
    auto it = std::lower_bound(plate.begin(), plate.end(), node);
    if (it == plate.end() || *it != node || slice < 0) return kNoSliceCopy;
    size_t index =
        static_cast<size_t>(slice) * plate.size() + static_cast<size_t>(it - plate.begin());
    return index < handles.size() ? handles[index] : kNoSliceCopy;
}

int KVR_dynamicExtension::SliceParent(const std::vector<int>& plate,
                                      const std::vector<int>& handles,
                                      const std::vector<char>& copied, int node, int slice) const {
    if (IsPlateNode(node)) return SliceCopyOf(plate, handles, node, slice);
    bool present =
        node >= 0 && static_cast<size_t>(node) < copied.size() && copied[static_cast<size_t>(node)];
    return present ? node : kNoSliceCopy;
}

void KVR_dynamicExtension::AddSliceCopies(KVR_network& target, const std::vector<int>& plate,
                                          std::vector<int>& handles, int slice) {
    std::string id;
    for (size_t i = 0; i < plate.size(); ++i) {
        int original = handles[i];
        if (original < 0) continue;  // the plain copy dropped it: no slice has it
        MakeSliceId(id, target, plate[i], slice);
        int copy = AddNodeCopy(target, target, original, id.empty() ? nullptr : id.c_str(), true);
        if (copy < 0) continue;
        handles[static_cast<size_t>(slice) * plate.size() + i] = copy;
        if (target.IsTarget(original) == 1) target.SetTarget(copy);
    }
}

void KVR_dynamicExtension::WireSliceCopy(KVR_network& target, const std::vector<int>& plate,
                                         const std::vector<int>& handles,
                                         const std::vector<char>& copied, int position, int slice) {
    int node = plate[static_cast<size_t>(position)];
    int copy = SliceCopyOf(plate, handles, node, slice);
    if (copy < 0) return;
    std::vector<KVR_sliceParent> parents;
    int definition = -1;
    GetSliceDefinition(node, slice, parents, definition);
    if (definition >= 0) {
        for (const KVR_sliceParent& p : parents) {
            int parent = SliceParent(plate, handles, copied, p.node, slice - p.order);
            if (parent >= 0) target.AddArcWithoutCycleTest(parent, copy);
        }
        CopyTableBetweenNetworks(target, copy, *private_, definition);
        return;
    }
    KVR_intArray own(*target.GetParents(node));
    for (int i = 0; i < own.NumItems(); ++i) {
        int parent = SliceParent(plate, handles, copied, own[i], slice);
        if (parent >= 0) target.AddArcWithoutCycleTest(parent, copy);
    }
    CopyTableBetweenNetworks(target, copy, target, node);
    // Anchors act on slice 0 only: the copy's definition drops their dimensions by its own
    // rule once the table is in.
    for (int i = own.NumItems() - 1; i >= 0; --i)
        if (owner_->GetDynamicType(own[i]) == kTemporalAnchor) target.RemoveArc(own[i], copy);
}

void KVR_dynamicExtension::ConnectTerminalNodes(KVR_network& target,
                                                const std::vector<int>& handles) {
    std::vector<int> plate = PlateNodes();
    if (plate.empty() ? !handles.empty()
                      : handles.size() != static_cast<size_t>(slices_) * plate.size())
        return;  // not a handle vector of this extension as it stands
    int count = static_cast<int>(plate.size());
    std::vector<char> copied = NodesCopiedInto(target, handles, count);
    int last = slices_ - 1;
    for (int t = owner_->GetFirstNode(); t >= 0; t = owner_->GetNextNode(t)) {
        if (owner_->GetDynamicType(t) != kTemporalTerminal || !copied[static_cast<size_t>(t)])
            continue;
        if (target.NumberOfParents(t) != 0) continue;
        KVR_intArray parents(*owner_->GetParents(t));
        for (int i = 0; i < parents.NumItems(); ++i) {
            int parent = SliceParent(plate, handles, copied, parents[i], last);
            if (parent >= 0) target.AddArcWithoutCycleTest(parent, t);
        }
        if (parents.NumItems() > 0) CopyTableBetweenNetworks(target, t, *owner_, t);
    }
}

int KVR_dynamicExtension::Unroll(KVR_network& target, std::vector<int>& handles) {
    // Outcome counts first: the size check and every table below read the private tables.
    KeepAllOutcomesInStep();
    int count = ListPlateNodes(handles);
    if (count < 0) return KVR_errorLog::Instance()->ReportError(count);
    std::vector<int> plate(handles.begin(), handles.begin() + count);
    if (int status = target.CopyFrom(*owner_, true)) {
        handles.clear();
        return status;
    }
    int flags = target.GetRelevanceFlags();
    target.SetRelevanceFlags(flags & ~KVR_network::kRelevanceOn);
    std::vector<char> copied = NodesCopiedInto(target, handles, count);
    for (int i = 0; i < count; ++i)
        if (!copied[static_cast<size_t>(plate[static_cast<size_t>(i)])])
            handles[static_cast<size_t>(i)] = kNoSliceCopy;

    CutTerminalParentArcs(target);
    for (int slice = 1; slice < slices_; ++slice) {
        AddSliceCopies(target, plate, handles, slice);
        for (int i = 0; i < count; ++i) WireSliceCopy(target, plate, handles, copied, i, slice);
    }
    ConnectTerminalNodes(target, handles);
    if (owner_->GetRelevanceFlags() & KVR_network::kRelevanceOn)
        target.SetRelevanceFlags(target.GetRelevanceFlags() | KVR_network::kRelevanceOn);
    return 0;
}

// ---- the temporal update ----

int KVR_dynamicExtension::UpdateBeliefs() {
    std::unique_ptr<KVR_network> unrolled(new KVR_network());
    std::vector<int> handles;
    if (int status = Unroll(*unrolled, handles)) return status;
    if (int status = unrolled->UpdateBeliefs()) return status;
    CopyValuesBack(*unrolled, handles);
    return 0;
}

void KVR_dynamicExtension::CopyValuesBack(KVR_network& unrolled, const std::vector<int>& handles) {
    std::vector<int> plate = PlateNodes();
    int count = static_cast<int>(plate.size());
    std::vector<char> copied = NodesCopiedInto(unrolled, handles, count);
    for (int x = owner_->GetFirstNode(); x >= 0; x = owner_->GetNextNode(x)) {
        KVR_nodeValue* value = owner_->GetNode(x)->GetValue();
        if (!value) continue;
        if (IsPlateNode(x)) {
            auto it = std::lower_bound(plate.begin(), plate.end(), x);
            CopyPlateValueBack(unrolled, handles, count, static_cast<int>(it - plate.begin()), x);
            continue;
        }
        KVR_nodeValue* result = copied[static_cast<size_t>(x)] ? ValueOf(unrolled, x) : nullptr;
        if (!IsValid(result)) {
            SetValid(*value, false);
            continue;
        }
        KVR_Dmatrix* table = nullptr;
        int status;
        if (result->GetMatrix(&table) == 0 && table) {
            status = value->SetMatrix(*table);
        } else {
            // A value without a table (equation and hybrid values) is taken over whole; the
            // copy names the unrolled network, which is about to go.
            status = value->CopyFrom(result);
            value->SetHandle(owner_, x);
        }
        SetValid(*value, status == 0);
    }
}

void KVR_dynamicExtension::CopyPlateValueBack(KVR_network& unrolled,
                                              const std::vector<int>& handles, int count,
                                              int position, int node) {
    KVR_nodeValue* value = owner_->GetNode(node)->GetValue();
    KVR_nodeDefinition* definition = owner_->GetNode(node)->GetDefinition();
    int outcomes = definition ? definition->GetNumberOfOutcomes() : kWrongNodeType;
    KVR_Dmatrix rows;
    // A node without outcomes (utility, equation and hybrid definitions) reads nothing: its
    // value is offered an empty table.
    if (outcomes >= 1) {
        int sizes[2] = {slices_, outcomes};
        if (rows.Setup(sizes, 2) != 0) {
            SetValid(*value, false);
            return;
        }
        for (int t = 0; t < slices_; ++t) {
            size_t index =
                static_cast<size_t>(t) * static_cast<size_t>(count) + static_cast<size_t>(position);
            KVR_nodeValue* slice =
                index < handles.size() ? ValueOf(unrolled, handles[index]) : nullptr;
            KVR_Dmatrix* table = nullptr;
            if (!IsValid(slice) || slice->GetMatrix(&table) != 0 || !table ||
                table->GetNumberOfItems() < outcomes) {
                SetValid(*value, false);
                return;
            }
            std::copy_n(
                table->GetItems().Items(), outcomes,
                rows.GetItems().Items() + static_cast<size_t>(t) * static_cast<size_t>(outcomes));
        }
    }
    SetValid(*value, value->SetMatrix(rows) == 0);
}
