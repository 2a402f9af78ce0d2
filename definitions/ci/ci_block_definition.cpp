/*
 * Keeps three things in step: the rows of the parameter table, the list of parents that own blocks
 * and the list of block sizes. An edit changes the rows, updates both lists and calls the subclass
 * hook so that its own per-parent data follows. It then invalidates the CPT, which GetCpt computes
 * again on the next request. A conversion empties the blocks, takes outcomes from the source,
 * rebuilds over the node's parents and only then lets the subclass take parameters.
 */
#include "definitions/ci/ci_block_definition.h"

#include <algorithm>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/parent_table.h"

int KVR_ciBlockDefinition::CleanUp(int deep) {
    if (deep) ClearBlocks();
    return KVR_ciDefinition::CleanUp(deep);
}

int KVR_ciBlockDefinition::ExpectedRows() const {
    // The count starts at 1 for the leak row: block sizes 3 and 2 give 6 rows.
    int rows = 1;
    for (int size : sizes_) rows += size;
    return rows;
}

int KVR_ciBlockDefinition::GetBlockParent(int i) const {
    return i >= 0 && i < blocks_.Count() ? blocks_.Handle(i) : kOutOfRange;
}

int KVR_ciBlockDefinition::GetParentRowOffset(int i) const {
    if (i < 0 || i >= blocks_.Count()) return kOutOfRange;
    // With block sizes 3 and 2, block 0 starts at row 0 and block 1 at row 3.
    int offset = 0;
    for (int j = 0; j < i; ++j) offset += BlockSize(j);
    return offset;
}

int KVR_ciBlockDefinition::IsConstrainedCell(int index) const {
    // Cells are stored row by row, so with 4 columns index 9 lies in row 2. Columns answers 0 for
    // a table that is not two-dimensional, which the test below keeps out of the division.
    int columns = ci_support::Columns(*const_cast<KVR_ciBlockDefinition*>(this)->GetParameters());
    return columns > 0 && index >= 0 ? IsConstrainedRow(index / columns) : 0;
}

void KVR_ciBlockDefinition::RemoveBlock(int i) {
    // The rows go first, while the lists still give the block's offset and size; the hook also
    // runs before the lists shrink. The index must be that of an existing block.
    ci_support::RemoveRows(*GetParameters(), GetParentRowOffset(i), BlockSize(i));
    OnBlockRemoved(i);
    sizes_.erase(sizes_.begin() + i);
    blocks_.Remove(i);
}

void KVR_ciBlockDefinition::ClearBlocks() {
    blocks_.Clear();
    sizes_.clear();
}

void KVR_ciBlockDefinition::CopyBlocksFrom(const KVR_ciBlockDefinition& other) {
    blocks_ = other.blocks_;
    sizes_ = other.sizes_;
}

bool KVR_ciBlockDefinition::HasSameBlocks(const KVR_ciBlockDefinition& other) const {
    // Equal size lists also mean equally many blocks, so the loop can use the same index on both
    // sides.
    if (other.sizes_ != sizes_) return false;
    for (int i = 0; i < blocks_.Count(); ++i)
        if (other.blocks_.Handle(i) != blocks_.Handle(i)) return false;
    return true;
}

void KVR_ciBlockDefinition::AddParentsOfNode() {
    OfferParents(GetNetwork(), GetHandle(), [this](int parent) { return AddParent(parent); });
}

int KVR_ciBlockDefinition::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    KVR_network* net = GetNetwork();
    if (!net || !net->GetNode(parent)) return kOutOfRange;
    if (ci_support::KindOfParent(KVR_parentTable::NodeType(net, parent)) !=
        ci_support::ParentKind::kTable)
        return kOutOfRange;
    if (ci_support::ParentPosition(net, GetHandle(), parent) < 0) return kOutOfRange;
    if (blocks_.Find(parent) >= 0) return kOutOfRange;
    int m = KVR_parentTable::OutcomeCount(net, parent);
    // A parent without outcomes is accepted but gets no block; OutcomeInsertedWithoutBlock adds it
    // once it has some.
    if (m < 1) return kNoError;

    int at = blocks_.InsertPosition(net, GetHandle(), parent);
    // A block at the end goes just before the leak row. With sizes 3 and 2, a new last block
    // starts at row 5, while one between the two starts at row 3.
    int start = at < blocks_.Count() ? GetParentRowOffset(at) : ExpectedRows() - 1;
    KVR_Dmatrix& p = *GetParameters();
    KVR_Dmatrix grown;
    if (int status = ci_support::InsertRows(p, start, m, 0.0, grown)) return status;
    p.Swap(grown);  // grown now holds the rows as they were, for a refusal of the subclass
    blocks_.Insert(at, parent);
    sizes_.insert(sizes_.begin() + at, m);
    // The hook runs with rows and lists already holding the new block, so the subclass can ask for
    // its offset and size.
    if (int status = OnBlockAdded(at, start, m)) {
        // Rows, blocks and the subclass's lists stay as they were: the arc is refused whole.
        p.Swap(grown);
        sizes_.erase(sizes_.begin() + at);
        blocks_.Remove(at);
        return status;
    }
    p.Normalize();
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

int KVR_ciBlockDefinition::RemoveParent(int parent) {
    if (!IsReady()) return kNotReady;
    // The network takes the arc down whatever this answers, so a parent that owns a block
    // loses it even when its type changed since it was added.
    int i = blocks_.Find(parent);
    if (i < 0) return ci_support::AnswerForParentWithoutBlock(*this, parent, false);
    RemoveBlock(i);
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

int KVR_ciBlockDefinition::OutcomeInsertedWithoutBlock(int parent) {
    if (ci_support::GainsFirstBlock(*this, parent)) return AddParent(parent);
    return ci_support::AnswerForParentWithoutBlock(*this, parent, false);
}

int KVR_ciBlockDefinition::ReorderParents(const KVR_intArray&) {
    std::vector<int> newToOld = blocks_.OrderByParentList(GetNetwork(), GetHandle());
    // The row move needs the sizes in their old order, so the size list is permuted afterwards.
    // Sizes 3, 2, 4 with newToOld 2, 0, 1 become 4, 3, 2.
    if (int status = ci_support::ReorderBlocks(*GetParameters(), sizes_, newToOld)) return status;
    std::vector<int> sizes;
    for (int old : newToOld) sizes.push_back(sizes_[static_cast<size_t>(old)]);
    sizes_.swap(sizes);
    blocks_.Reorder(newToOld);
    OnBlocksReordered(newToOld);
    InvalidateCpt();
    return kNoError;
}

int KVR_ciBlockDefinition::SetDefinitionMatrix(const KVR_Dmatrix& m) {
    if (!m.IsSameSize(*GetParameters())) return kOutOfRange;
    if (int status = GetParameters()->Assign(m)) return status;
    InvalidateCpt();
    return kNoError;
}

int KVR_ciBlockDefinition::SetDefinitionItems(const KVR_doubleArray& items) {
    KVR_doubleArray& cells = GetParameters()->GetItems();
    // The shape stays as it is: surplus items are ignored, and cells beyond a shorter list keep
    // their values.
    int count = std::min(cells.GetSize(), PrescribedLength(items));
    std::copy_n(items.Items(), count, cells.Items());
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

void KVR_ciBlockDefinition::CopyTableTo(KVR_nodeDefinition* target) {
    KVR_ciDefinition::CopyTableTo(target);
    auto* other = dynamic_cast<KVR_ciBlockDefinition*>(target);
    // The copied table has this definition's row layout, so a target of the same type needs the
    // matching block lists too.
    if (other && other != this && other->GetType() == GetType()) other->CopyBlocksFrom(*this);
}

KVR_Dmatrix* KVR_ciBlockDefinition::GetCpt() {
    if (!(GetCiFlags() & kCptValid)) CiToCpt();
    return &Cpt();
}

int KVR_ciBlockDefinition::Convert(KVR_nodeDefinition* src, bool notify) {
    if (!src || !src->IsReady()) return kNotReady;
    // This test must precede CleanUp, which would empty the blocks of a definition converted from
    // itself.
    if (src == this) return kNoError;
    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    switch (src->GetType()) {
        case kTypeNone:
        case kTypeEquation:
        case kTypeEquationScc:
            break;
        case kTypeTable:
        case kTypeList:
        case kTypeCpt:
        case kTypeTruthTable:
        case kTypeNoisyMax:
        case kTypeNoisyAdder:
            // A decision list source costs the node its parents here, so this must come before the
            // rebuild that makes blocks from them.
            ci_support::TakeOutcomesFrom(src, Ids(), GetNetwork(), GetHandle());
            RebuildFromParents();
            TakeParametersFrom(src);
            break;
        default:
            return kOutOfRange;
    }
    return FinishConversion(notify);
}
