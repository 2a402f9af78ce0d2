/*
 * Computes a gate's table from the per-parent numbers the derived class keeps. A parent edit
 * changes the derived lists first, through InsertParentEntry, RemoveParentEntry or
 * ReorderParentEntries; then RebuildTable or Recompute fills the columns by asking TrueProbability
 * for each one. The lists and the parent dimensions of table_ must agree in length and order,
 * which is why AddParent takes its new entry out again when the rebuild fails.
 */
#include "definitions/gates/gate_definition.h"

#include <algorithm>
#include <mutex>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"

// The table stays empty here: filling it calls pure virtual functions, which can run only once the
// derived class is being constructed.
KVR_gateDefinition::KVR_gateDefinition(int handle, KVR_network* net)
    : KVR_nodeDefinition(handle, net) {
    SetReady();
}

KVR_gateDefinition::KVR_gateDefinition(const KVR_gateDefinition& other)
    : KVR_nodeDefinition(other) {
    SetReady();
}

int KVR_gateDefinition::CleanUp(int deep) {
    if (deep) {
        table_.CleanUp();
        ClearParentLists();
    }
    SetReady();
    return kNoError;
}

int KVR_gateDefinition::CheckReadiness(int) {
    SetReady();
    return kNoError;
}

int KVR_gateDefinition::CheckConsistency(int) {
    SetConsistent();
    return kNoError;
}

int KVR_gateDefinition::NumberOfNodeParents() const {
    KVR_network* net = GetNetwork();
    return net && net->IsValidNodeHandle(GetHandle()) ? net->NumberOfParents(GetHandle()) : 0;
}

KVR_idArray* KVR_gateDefinition::TrueFalse(KVR_idArray& list) {
    // The lists are shared by every gate of every network, on whichever thread asks first;
    // nobody holds a list before this returns, so filling it under the lock is enough.
    static std::mutex filling;
    std::lock_guard<std::mutex> lock(filling);
    if (list.NumItems() == 0) {
        list.Add("True");
        list.Add("False");
    }
    return &list;
}

// Three parents give four dimensions of size 2: 16 items in 8 columns. The new table is set up
// aside and swapped in only on success; old values need no carrying over because Recompute writes
// every cell.
int KVR_gateDefinition::RebuildTable() {
    int parents = TableParentCount();
    std::vector<int> sizes(static_cast<size_t>(parents) + 1, 2);
    KVR_Dmatrix rebuilt;
    if (int status = rebuilt.Setup(sizes.data(), static_cast<int>(sizes.size()))) return status;
    table_.Swap(rebuilt);
    Recompute();
    return kNoError;
}

void KVR_gateDefinition::Recompute() {
    int dims = table_.GetNumberOfDimensions();
    if (dims < 1) return;
    int parents = dims - 1;
    int columns = table_.GetNumberOfItems() / 2;
    std::vector<unsigned char> x(static_cast<size_t>(parents), 0);
    for (int c = 0; c < columns; ++c) {
        // All dimensions have size 2 and the last parent varies fastest: parent i's outcome is
        // bit (parents - 1 - i) of the column index.
        for (int i = 0; i < parents; ++i)
            x[static_cast<size_t>(i)] = static_cast<unsigned char>((c >> (parents - 1 - i)) & 1);
        // With two parents, column 1 has x = {0, 1}, the first parent True and the second False,
        // and fills cells 2 and 3.
        double p = TrueProbability(x);
        table_[2 * c] = p;
        table_[2 * c + 1] = 1.0 - p;
    }
}

int KVR_gateDefinition::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    KVR_network* net = GetNetwork();
    KVR_node* node = net ? net->GetNode(parent) : nullptr;
    if (!node) return kOutOfRange;
    if (node->GetType() != GetType()) return kWrongNodeType;
    int position = net->GetParents(GetHandle())->FindPosition(parent);
    if (position < 0) return kOutOfRange;
    // Lists shorter than the parent's position take the entry at their end, which keeps the
    // insertion index in range.
    int at = std::min(position, TableParentCount());
    if (int status = InsertParentEntry(at)) return status;
    if (int status = RebuildTable()) {
        RemoveParentEntry(at);
        return status;
    }
    CheckReadiness(0);
    return kNoError;
}

// The network must still list the parent during this call, as its position there picks the entry
// to drop.
int KVR_gateDefinition::RemoveParent(int parent) {
    if (!IsReady()) return kNotReady;
    KVR_network* net = GetNetwork();
    int position = net ? net->GetParents(GetHandle())->FindPosition(parent) : -1;
    if (position < 0) return kOutOfRange;
    if (position < TableParentCount()) RemoveParentEntry(position);
    return RebuildTable();
}

// Every dimension has size 2, so a new order keeps the shape and only the values change.
int KVR_gateDefinition::ReorderParents(const KVR_intArray& order) {
    if (int status = ReorderParentEntries(order)) return status;
    Recompute();
    return kNoError;
}

int KVR_gateDefinition::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return kNoError;
    auto* other = dynamic_cast<KVR_gateDefinition*>(src);
    if (!other || src->GetType() != GetType()) return kWrongNodeType;
    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    other->CopyTableTo(this);
    return kNoError;
}

void KVR_gateDefinition::CopyTableTo(KVR_nodeDefinition* target) {
    auto* other = dynamic_cast<KVR_gateDefinition*>(target);
    if (!other || other == this || other->GetType() != GetType()) return;
    CopyNumbersTo(*other);
    other->table_ = table_;
}

int KVR_gateDefinition::GetDefinitionItems(KVR_doubleArray** out) {
    if (!out) return kOutOfRange;
    *out = &table_.GetItems();
    return kNoError;
}

// Hands out the live table, not a copy: the next Recompute overwrites whatever was written through
// it.
int KVR_gateDefinition::GetDefinitionMatrix(KVR_Dmatrix** out) {
    if (!out) return kOutOfRange;
    *out = &table_;
    return kNoError;
}
