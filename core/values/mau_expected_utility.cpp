#include "core/values/mau_expected_utility.h"

#include "core/base/double_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"

KVR_mauExpectedUtility::KVR_mauExpectedUtility(int handle, KVR_network* net)
    : KVR_tableValue(handle, net) {
    ShapeOwnDimension();
}

KVR_mauExpectedUtility::KVR_mauExpectedUtility(const KVR_mauExpectedUtility& other)
    : KVR_tableValue(other) {
    KVR_mauExpectedUtility::CopyFrom(&other);
}

int KVR_mauExpectedUtility::MapCoordinates(int parent, const KVR_intArray& coords,
                                           KVR_intArray& out) const {
    KVR_network* net = GetNetwork();
    KVR_node* node = net ? net->GetNode(parent) : nullptr;
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
    if (!value) return kOutOfRange;
    const KVR_intArray& theirs = value->GetIndexingParents();
    const KVR_intArray& mine = GetIndexingParents();
    KVR_intArray mapped;
    for (int i = 0; i < theirs.NumItems(); ++i) {
        int position = mine.FindPosition(theirs[i]);
        if (position < 0 || position >= coords.NumItems()) return kOutOfRange;
        if (int status = mapped.Add(coords[position])) return status;
    }
    out.Swap(mapped);
    return 0;
}

double KVR_mauExpectedUtility::ComputeCombinationUtility(const KVR_doubleArray& /*u*/,
                                                         int /*index*/) const {
    // An unset parent utility makes the combination unset; without the definition's weights
    // and expressions every combination is.
    return kUnsetMarker;
}

int KVR_mauExpectedUtility::AssembleFromParents() {
    return kWrongNodeType;
}
