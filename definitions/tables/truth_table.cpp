/*
 * Keeps the columns of a CPT one-hot. A column is a run of neighbouring cells, one per outcome, so
 * column c starts at c * run. Rebuilds and conversions let the CPT do its work first and then call
 * MakeDeterministic, which reduces whatever numbers came out to a single 1.0 per column. Input as
 * indices or identifiers ends in SetResultingStates, which checks all indices before it writes.
 */
#include "definitions/tables/truth_table.h"

#include <algorithm>

#include "core/network/network.h"

KVR_truthTable::KVR_truthTable(int handle, KVR_network* net) : KVR_cpt(handle, net) {
    // A new truth table starts with every column at its first outcome.
    int own = Table().OwnDimension();
    // Without an own dimension run is 0, and count is then made 0 as well: the loop below advances
    // by run and would not end otherwise.
    int run = own >= 0 ? Table().Matrix().GetSizeOfDimension(own) : 0;
    double* cells = Table().Items().Items();
    int count = run > 0 ? Table().NumberOfItems() : 0;
    // With 3 outcomes and 6 cells, cells 0 and 3 get the 1.0. MakeDeterministic would choose the
    // last outcome of a uniform column instead of the first.
    for (int start = 0; start < count; start += run) {
        std::fill_n(cells + start, run, 0.0);
        cells[start] = 1.0;
    }
    KVR_truthTable::CheckConsistency(0);
}

KVR_truthTable::KVR_truthTable(const KVR_truthTable& other) : KVR_cpt(other) {
    // While the CPT part is being built, virtual calls do not reach this class, so its own test
    // has to be made here.
    KVR_truthTable::CheckConsistency(0);
}

// The comparison is exact, and a NaN fails it too. A column such as 1, 1, 0 gets through the loop
// and is left to the CPT's test.
int KVR_truthTable::CheckConsistency(int deep) {
    const KVR_doubleArray& items = Table().Items();
    for (int i = 0; i < items.GetSize(); ++i) {
        if (items[i] != 0.0 && items[i] != 1.0) {
            ClearConsistent();
            return 0;
        }
    }
    return KVR_cpt::CheckConsistency(deep);
}

int KVR_truthTable::FinishParentEdit() {
    return MakeDeterministic();
}

int KVR_truthTable::RebuildFromParents() {
    int status = KVR_cpt::RebuildFromParents();
    return status ? status : MakeDeterministic();
}

int KVR_truthTable::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return 0;
    int status = ConvertContent(src);
    if (status) return status;
    // Comes before FinishConversion, so that the conversion is closed on one-hot columns.
    MakeDeterministic();
    return FinishConversion();
}

int KVR_truthTable::MakeDeterministic() {
    if (!IsReady()) return kNotReady;
    int run = GetNumberOfOutcomes();
    double* cells = Table().Items().Items();
    int count = Table().NumberOfItems();
    for (int start = 0; start < count; start += run) {
        double* column = cells + start;
        double best = 0.0;
        int chosen = run - 1;  // a column without an item >= 0 keeps to its last outcome
        for (int j = 0; j < run; ++j) {
            // The >= lets a later tie win: 0.4, 0.4, 0.2 chooses index 1 and becomes 0, 1, 0.
            // Negative items and NaN fail the comparison with best and are passed over.
            if (column[j] >= best) {
                best = column[j];
                chosen = j;
            }
        }
        std::fill_n(column, run, 0.0);
        column[chosen] = 1.0;
    }
    return 0;
}

int KVR_truthTable::SetResultingStates(const KVR_intArray& states) {
    if (!IsReady()) return kNotReady;
    int columns = GetNumberOfColumns();
    int run = GetNumberOfOutcomes();
    if (PrescribedLength(states) != columns) return kOutOfRange;
    for (int c = 0; c < columns; ++c)
        if (states[c] < 0 || states[c] >= run) return kOutOfRange;
    double* cells = Table().Items().Items();
    std::fill_n(cells, Table().NumberOfItems(), 0.0);
    // With 3 outcomes, the states {2, 0} set cells 0 * 3 + 2 = 2 and 1 * 3 + 0 = 3.
    for (int c = 0; c < columns; ++c) cells[c * run + states[c]] = 1.0;
    CheckConsistency(0);
    SendEvent(KVR_network::kEventNumbersChanged);
    return 0;
}

int KVR_truthTable::SetDefinitionInts(const KVR_intArray& ints) {
    if (!IsReady()) return kNotReady;
    // Tested here as well, so that a wrong count is reported as kInconsistentNumbers; an index out
    // of range still comes back as kOutOfRange.
    if (PrescribedLength(ints) != GetNumberOfColumns()) return kInconsistentNumbers;
    return SetResultingStates(ints);
}

int KVR_truthTable::SetDefinitionStrings(const KVR_stringArray& names) {
    if (!IsReady()) return kNotReady;
    int columns = GetNumberOfColumns();
    if (PrescribedLength(names) != columns) return kInconsistentNumbers;
    KVR_intArray states(columns);
    for (int c = 0; c < columns; ++c) {
        int found = names[c] ? Ids().FindPosition(names[c]) : -1;
        states[c] = found >= 0 ? found : 0;
    }
    states.SetNumberOfItems(columns);
    return SetResultingStates(states);
}

// The names are added behind what out already holds. If an Add fails, those of the earlier columns
// remain in it.
int KVR_truthTable::GetResultingStates(KVR_stringArray& out) {
    if (!out.IsReady() || !IsReady()) return kNotReady;
    int columns = GetNumberOfColumns();
    int run = GetNumberOfOutcomes();
    const double* cells = Table().Items().Items();
    for (int c = 0; c < columns; ++c) {
        const double* column = cells + c * run;
        int found = static_cast<int>(std::find(column, column + run, 1.0) - column);
        int status = out.Add(Ids()[found < run ? found : 0]);
        if (status) return status;
    }
    return 0;
}
