// KVR_sysCoordinates: walks the cells of a KVR_Dmatrix in flat order, keeping the current
// coordinates and flat index in step. Locked coordinates keep their values, so a walk covers
// only the slice they fix. The iterator does not notice shape changes of its table: after one
// the owner links it again.
#pragma once

#include "core/base/int_array.h"
#include "core/base/object.h"
#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"

class KVR_sysCoordinates : public KVR_object {
  public:
    KVR_sysCoordinates() = default;
    explicit KVR_sysCoordinates(KVR_Dmatrix* matrix);
    ~KVR_sysCoordinates() override;

    // Link to a table (not owned; null unlinks), then Reset.
    int LinkToMatrix(KVR_Dmatrix* matrix);
    // Link to the table a node definition hands out through GetDefinitionMatrix. A template
    // so that this header needs nothing of the definition classes; a definition without a
    // table leaves the iterator unlinked and its status is returned.
    template <typename Definition>
    int LinkToDefinition(Definition* definition) {
        KVR_Dmatrix* table = nullptr;
        int status = definition ? definition->GetDefinitionMatrix(&table) : kOutOfRange;
        if (status) table = nullptr;
        int linked = LinkToMatrix(table);
        return status ? status : linked;
    }

    // One coordinate and one lock per dimension of the table, all 0; index 0.
    int Reset();
    // Index and every coordinate (locked ones too) 0; the locks stay.
    int GoFirst();
    // Coordinates from the index; an index outside the table moves to index 0 with every
    // coordinate 0 and answers -2.
    int GoToIndex(int index);
    // Index from the coordinates; coordinates outside the table (or no table) set index and
    // coordinates to 0 and answer -2.
    int RecomputeIndex();
    // One step through the slice: 0, or -2 after its last cell with nothing changed.
    int Next();
    int LockCoordinate(int d);
    int UnlockAll();
    // The table's cell at the current index; null when there is none (no table, or an index
    // that no longer lies inside it).
    double* CurrentValuePtr();

    KVR_Dmatrix* GetMatrix() const { return matrix_; }
    KVR_intArray& GetCoordinates() { return coordinates_; }
    const KVR_intArray& GetCoordinates() const { return coordinates_; }
    const KVR_intArray& GetLocks() const { return locks_; }
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }

  private:
    int SizeForTable(KVR_intArray& list) const;

    KVR_Dmatrix* matrix_ = nullptr;  // the table walked; not owned
    KVR_intArray coordinates_;       // one per dimension of the table
    int index_ = 0;                  // flat index of the coordinates
    KVR_intArray locks_;             // one per dimension: 1 locked, 0 free
};
