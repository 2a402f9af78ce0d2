/*
 * Translates a cell position in this value's table into the matching position in the table of
 * another node's value. MapDimensions pairs up the indexing parents the two share and
 * PickCoordinates reads the coordinates off; MapCoordinates does both for a single cell. The
 * pairing depends on the parents and their outcome counts, so one MapDimensions result serves a
 * walk over many cells until those change.
 */
#include "core/values/mau_expected_utility.h"

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/parent_table.h"

KVR_mauExpectedUtility::KVR_mauExpectedUtility(int handle, KVR_network* net)
    : KVR_tableValue(handle, net) {
    ShapeOwnDimension();
}

KVR_mauExpectedUtility::KVR_mauExpectedUtility(const KVR_mauExpectedUtility& other)
    : KVR_tableValue(other) {
    KVR_mauExpectedUtility::CopyFrom(&other);
}

namespace {

// For every indexing parent of value, the dimension of value's table it owns, or -1.
KVR_intArray DimensionsOfIndexingParents(KVR_network* net, const KVR_nodeValue& value,
                                         int ownSize) {
    // DimensionSizes also returns the sizes; only the map it fills through the pointer is wanted
    // here.
    KVR_intArray dimensionOf;
    KVR_parentTable::DimensionSizes(
        net, value.GetIndexingParents(), ownSize,
        [net](int p) { return KVR_parentTable::OutcomeCount(net, p); }, &dimensionOf);
    return dimensionOf;
}

}  // namespace

int KVR_mauExpectedUtility::MapDimensions(int parent, KVR_intArray& out) const {
    KVR_network* net = GetNetwork();
    KVR_node* node = net ? net->GetNode(parent) : nullptr;
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
    if (!value) return kOutOfRange;
    // A table has a dimension only for the indexing parents that own one, so positions in
    // the lists and dimensions of the tables differ as soon as one parent owns none.
    int theirOwnSize = value->GetType() == kType || value->GetType() == 4
                           ? 1
                           : KVR_parentTable::OutcomeCount(net, parent);
    KVR_intArray theirDimensions = DimensionsOfIndexingParents(net, *value, theirOwnSize);
    KVR_intArray myDimensions = DimensionsOfIndexingParents(net, *this, 1);
    const KVR_intArray& theirs = value->GetIndexingParents();
    const KVR_intArray& mine = GetIndexingParents();
    KVR_intArray mapped;
    // If this table runs along A, B and the parent's along B, A, mapped becomes {1, 0}, and
    // coordinates {2, 0, 0} here pick {0, 2} there. The parent's own last dimension gets no entry.
    for (int i = 0; i < theirs.NumItems(); ++i) {
        if (theirDimensions[i] < 0) continue;
        int position = mine.FindPosition(theirs[i]);
        int dimension = position >= 0 ? myDimensions[position] : -1;
        if (dimension < 0) return kOutOfRange;
        if (int status = mapped.Add(dimension)) return status;
    }
    // Swapping only at the end leaves out as it was on every error return.
    out.Swap(mapped);
    return 0;
}

int KVR_mauExpectedUtility::PickCoordinates(const KVR_intArray& dimensions,
                                            const KVR_intArray& coords, KVR_intArray& out) {
    KVR_intArray picked;
    for (int i = 0; i < dimensions.NumItems(); ++i) {
        if (dimensions[i] >= coords.NumItems()) return kOutOfRange;
        if (int status = picked.Add(coords[dimensions[i]])) return status;
    }
    // Because picked is complete before the swap, out may be the same array as coords.
    out.Swap(picked);
    return 0;
}

int KVR_mauExpectedUtility::MapCoordinates(int parent, const KVR_intArray& coords,
                                           KVR_intArray& out) const {
    KVR_intArray dimensions;
    if (int status = MapDimensions(parent, dimensions)) return status;
    return PickCoordinates(dimensions, coords, out);
}
