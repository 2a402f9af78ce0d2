/*
 * Moves a position through the cells of a linked table like an odometer, the last dimension
 * turning fastest. Linking sizes the coordinates and locks to the table; GoFirst, GoToIndex or
 * RecomputeIndex then set a start and Next steps on from the coordinates, not from the index.
 * CurrentValuePtr goes by the index alone, so a caller that writes coordinates itself has to call
 * RecomputeIndex first.
 */
#include "core/tables/sys_coordinates.h"

KVR_sysCoordinates::KVR_sysCoordinates(KVR_Dmatrix* matrix) {
    LinkToMatrix(matrix);
}

KVR_sysCoordinates::~KVR_sysCoordinates() = default;

int KVR_sysCoordinates::LinkToMatrix(KVR_Dmatrix* matrix) {
    matrix_ = matrix;
    return Reset();
}

int KVR_sysCoordinates::SizeForTable(KVR_intArray& list) const {
    int n = matrix_ ? matrix_->GetNumberOfDimensions() : 0;
    int status = list.SetSize(n);
    if (status) return status;
    list.SetNumberOfItems(n);
    list.FillWith(0);
    return kNoError;
}

int KVR_sysCoordinates::Reset() {
    index_ = 0;
    int status = SizeForTable(coordinates_);
    int lockStatus = SizeForTable(locks_);
    return status ? status : lockStatus;
}

int KVR_sysCoordinates::GoFirst() {
    index_ = 0;
    coordinates_.FillWith(0);
    return kNoError;
}

int KVR_sysCoordinates::GoToIndex(int index) {
    if (matrix_ && matrix_->IndexToCoordinates(index, coordinates_) == kNoError) {
        index_ = index;
        return kNoError;
    }
    index_ = 0;
    coordinates_.FillWith(0);
    return kOutOfRange;
}

int KVR_sysCoordinates::RecomputeIndex() {
    // Coordinates are writable by the caller (often from file content), so they are checked
    // before they become an index that CurrentValuePtr would follow.
    if (matrix_ && matrix_->AreCoordinatesValid(coordinates_)) {
        index_ = matrix_->CoordinatesToIndex(coordinates_);
        return kNoError;
    }
    index_ = 0;
    // Sized anew and not just zeroed, since the caller can have changed the list's length through
    // GetCoordinates.
    SizeForTable(coordinates_);
    return kOutOfRange;
}

int KVR_sysCoordinates::Next() {
    if (!matrix_) return kOutOfRange;
    int n = matrix_->GetNumberOfDimensions();
    // A table that has gained dimensions since the link would be indexed past the end of these
    // lists.
    if (coordinates_.GetSize() < n || locks_.GetSize() < n) return kOutOfRange;
    const KVR_intArray& dims = matrix_->GetDimensions();
    // With dimensions {2, 3}, {0, 2} has its last coordinate at the limit, so d drops to 0 and the
    // step gives {1, 0}. With the last coordinate locked it gives {1, 2}.
    int d = n - 1;
    while (d >= 0 && (locks_[d] || coordinates_[d] >= dims[d] - 1)) --d;
    if (d < 0) return kOutOfRange;
    ++coordinates_[d];
    for (int j = d + 1; j < n; ++j)
        if (!locks_[j]) coordinates_[j] = 0;
    index_ = matrix_->CoordinatesToIndex(coordinates_);
    return kNoError;
}

int KVR_sysCoordinates::LockCoordinate(int d) {
    if (!locks_.IsValidIndex(d)) return kOutOfRange;
    locks_[d] = 1;
    return kNoError;
}

int KVR_sysCoordinates::UnlockAll() {
    locks_.FillWith(0);
    return kNoError;
}

double* KVR_sysCoordinates::CurrentValuePtr() {
    if (!matrix_ || index_ < 0 || index_ >= matrix_->GetNumberOfItems()) return nullptr;
    return &(*matrix_)[index_];
}
