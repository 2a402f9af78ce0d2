// The table of a node's value shaped for the beliefs an algorithm writes: one dimension of n
// cells, resized or set up anew only when it is not that already.
#pragma once

#include "core/node/node.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"

namespace vorne {

// Null when the node has no value table, n is below 1 or the table cannot take the shape.
inline KVR_Dmatrix* OneDimensionalValueTable(KVR_node* node, int n) {
    KVR_nodeValue* value = node ? node->GetValue() : nullptr;
    KVR_Dmatrix* table = value ? value->GetValueMatrixPointer() : nullptr;
    if (!table || n < 1) return nullptr;
    if (table->GetNumberOfDimensions() == 1 && table->GetSizeOfDimension(0) == n) return table;
    int size = n;
    int status = table->GetNumberOfDimensions() == 1 ? table->ResizeDimension(0, n)
                                                     : table->Setup(&size, 1);
    return status ? nullptr : table;
}

}  // namespace vorne
