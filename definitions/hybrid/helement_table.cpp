/*
 * Keeps the owned elements in step with the table's shape and with the child's state count.
 * Whichever path brings an element in, it must end up with the count in states_, or its per-state
 * answers would cover the wrong range. Lookups turn coordinates into a flat index through the
 * strides: the IndexOf overloads do not check their input, while GetElement and GetElementAt
 * refuse coordinates outside the table.
 */
#include "definitions/hybrid/helement_table.h"

#include <cmath>
#include <utility>

#include "core/base/status_codes.h"

namespace vorne {

std::unique_ptr<KVR_Helement> HelementCells::MakeDefault() {
    return std::make_unique<KVR_equationElement>("0");
}

}  // namespace vorne

// The clones carry their source's state count along, so they need not be told it again.
HelementTable::HelementTable(const HelementTable& other)
    : cells_(other.cells_), states_(other.states_) {}

HelementTable& HelementTable::operator=(const HelementTable& other) {
    if (&other == this) return *this;
    // On failure (no memory) the table keeps what it had.
    if (cells_.Assign(other.cells_) == kNoError) states_ = other.states_;
    return *this;
}

HelementTable::~HelementTable() = default;

int HelementTable::IndexOf(const KVR_intArray& coords) const {
    const KVR_intArray& strides = cells_.GetStrides();
    int index = 0;
    for (int d = 0; d < strides.NumItems() && d < coords.NumItems(); ++d)
        index += coords[d] * strides[d];
    return index;
}

int HelementTable::IndexOf(const int* const* coordPtrs) const {
    const KVR_intArray& strides = cells_.GetStrides();
    int index = 0;
    // Dimensions 2, 3 and 1 have strides 3, 1 and 1, so coordinates 1, 2 and 0 give 3 + 2 + 0 = 5,
    // the last cell.
    for (int d = 0; d < strides.NumItems(); ++d) index += *coordPtrs[d] * strides[d];
    return index;
}

int HelementTable::GetElement(const KVR_intArray& coords, KVR_Helement** out) const {
    int i = cells_.CoordinatesToIndex(coords);
    if (out) *out = i < 0 ? nullptr : cells_.GetCell(i);
    return i < 0 ? kOutOfRange : kNoError;
}

int HelementTable::GetElementAt(const int* const* coordPtrs, KVR_Helement** out) const {
    if (out) *out = nullptr;
    const KVR_intArray& dims = cells_.GetDimensions();
    // An empty table has no dimensions, so the loop below would refuse nothing and cell 0 would be
    // looked up.
    if (!coordPtrs || GetNumberOfElements() == 0) return kOutOfRange;
    for (int d = 0; d < dims.NumItems(); ++d)
        if (!coordPtrs[d] || *coordPtrs[d] < 0 || *coordPtrs[d] >= dims[d]) return kOutOfRange;
    if (out) *out = cells_.GetCell(IndexOf(coordPtrs));
    return kNoError;
}

int HelementTable::SetElement(const KVR_intArray& coords, std::unique_ptr<KVR_Helement> element) {
    int i = cells_.CoordinatesToIndex(coords);
    if (i < 0 || !element) return kOutOfRange;
    // The element arrives with whatever count it had, 0 if newly made, so it takes the table's
    // before it enters.
    element->SetNumberOfStates(states_);
    return cells_.SetCell(i, std::move(element));
}

int HelementTable::ResetElements(int n) {
    if (n < 1) return kOutOfRange;
    int status;
    if (GetNumberOfElements() == n) {
        // Each old element dies with the lambda's parameter, and the null returned makes the cell
        // take a default one.
        cells_.Transform([](std::unique_ptr<KVR_Helement>) { return nullptr; });
        status = kNoError;
    } else {
        KVR_intArray sizes;
        if ((status = sizes.Add(n))) return status;
        status = cells_.Setup(sizes);
    }
    // The default elements start with a count of 0, so the table's is handed out on both paths.
    if (status == kNoError) TellStateCount();
    return status;
}

int HelementTable::SyncWithMatrix(const KVR_Dmatrix& indexTable) {
    // The table names old cells by number; a value between two names the nearer one.
    KVR_Dmatrix rounded;
    if (int status = rounded.Assign(indexTable)) return status;
    // With old cells 0 and 1, an index table of 0, 0, 1 puts a clone of element 0 in the first
    // cell, element 0 itself in the second and element 1 in the third.
    for (int i = 0; i < rounded.GetNumberOfItems(); ++i) rounded[i] = std::round(rounded[i]);
    int status = cells_.Rebuild(rounded);
    if (status == kNoError) TellStateCount();
    return status;
}

void HelementTable::Clear() {
    // states_ stays, so elements made after a Clear still receive the child's count.
    cells_.CleanUp();
}

void HelementTable::TellStateCount() {
    for (int i = 0; i < GetNumberOfElements(); ++i) cells_.GetCell(i)->SetNumberOfStates(states_);
}

void HelementTable::SetNumberOfStates(int n) {
    states_ = n > 0 ? n : 0;
    TellStateCount();
}

template <class Tell>
int HelementTable::TellEveryElement(Tell tell) {
    // The loop goes on after a refusal, so that no element misses the edit and falls out of step
    // with the table's count; answers 0, -2, -5 give -2.
    int answer = kNoError;
    for (int i = 0; i < GetNumberOfElements(); ++i)
        if (int status = tell(*cells_.GetCell(i)))
            if (answer == kNoError) answer = status;
    return answer;
}

int HelementTable::StateInserted(int pos) {
    ++states_;
    return TellEveryElement([pos](KVR_Helement& e) { return e.StateInserted(pos); });
}

int HelementTable::StateRemoved(int pos) {
    // The table and its elements both stop at 0, so their counts still agree after a removal from
    // none.
    if (states_ > 0) --states_;
    return TellEveryElement([pos](KVR_Helement& e) { return e.StateRemoved(pos); });
}

int HelementTable::StatesReordered(const KVR_intArray& order) {
    return TellEveryElement([&order](KVR_Helement& e) { return e.StatesReordered(order); });
}
