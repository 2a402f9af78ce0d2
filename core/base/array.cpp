/*
 * Implements growable lists of owned texts and, on top of them, lists whose items are meant to be
 * unique identifiers. The size counts allocated slots and the item count says how many of them are
 * in use, so a slot beyond the count may still hold a text. The identifier list tests a text first
 * and leaves storage to the string list. Its index holds views into the stored texts and is
 * trusted only while the change count matches, so code that alters counted items must call
 * NoteChange. AddEmpty and AssignStrings bypass the tests; CheckConsistency detects what they let
 * in and FixIds repairs it.
 */
#include "core/base/array.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "core/base/identifier.h"

// ---------------------------------------------------------------------------------------------
// KVR_array

KVR_array::KVR_array(int growBy) : growBy_(growBy > 0 ? growBy : kDefaultGrowBy) {
    SetFlags(kConsistent);
    SetReady();
}

int KVR_array::CleanUp(int) {
    size_ = numItems_ = 0;
    NoteChange();
    growBy_ = kDefaultGrowBy;
    return CheckReadiness(0);
}

bool KVR_array::HasReadyShape(bool hasTable) const {
    if (!hasTable) return size_ == 0 && numItems_ == 0 && growBy_ >= 1;
    return size_ > 0 && numItems_ >= 0 && numItems_ <= size_ && growBy_ > 0;
}

// ---------------------------------------------------------------------------------------------
// KVR_stringArray

KVR_stringArray::KVR_stringArray() : KVR_array(kDefaultGrowBy) {}

KVR_stringArray::KVR_stringArray(int size, int growBy) : KVR_array(growBy) {
    SetSize(size);
    // SetSize falls back to the default step when it reallocates; the caller's step stays.
    if (growBy > 0) growBy_ = growBy;
}

KVR_stringArray::KVR_stringArray(const KVR_stringArray& other) : KVR_array(kDefaultGrowBy) {
    Assign(other);
}

// The table has to go first: the base CleanUp ends in the virtual CheckReadiness, which would see
// a table left over beside a size of 0 and mark the list not ready.
int KVR_stringArray::CleanUp(int deep) {
    table_.clear();
    table_.shrink_to_fit();
    return KVR_array::CleanUp(deep);
}

int KVR_stringArray::CheckReadiness(int) {
    SetReadyBit(HasReadyShape(!table_.empty()));
    return kNoError;
}

// The index is checked against the size, not the count, so a slot beyond the count can be filled;
// the count does not change.
int KVR_stringArray::SetString(int i, const char* s) {
    if (!IsReady()) return kNotReady;
    if (!IsValidIndex(i)) return kOutOfRange;
    NoteChange();
    return table_[i].Set(s);
}

int KVR_stringArray::Add(const char* s) {
    return Insert(numItems_, s);
}

int KVR_stringArray::Insert(int pos, const char* s) {
    if (!IsReady()) return kNotReady;
    if (pos < 0 || pos > numItems_) return kOutOfRange;
    // The text is copied before anything moves, since s may point into this very list. A failed
    // copy or growth also leaves the items as they were.
    OwnedText copy;
    int status = copy.Set(s);
    if (status) return status;
    if (numItems_ == size_) {
        status = Grow();
        if (status) return status;
    }
    // Slot numItems may hold a text set beyond the count; the shift replaces (frees) it.
    std::move_backward(table_.begin() + pos, table_.begin() + numItems_,
                       table_.begin() + numItems_ + 1);
    // The shift has vacated this slot: inserting at 1 into a, b, c moves b and c to slots 2 and 3
    // first.
    table_[pos] = std::move(copy);
    ++numItems_;
    NoteChange();
    return kNoError;
}

const char* KVR_stringArray::operator[](int i) const {
    return IsValidIndex(i) ? table_[i].Get() : nullptr;
}

int KVR_stringArray::Delete(int i) {
    if (!IsReady() || i < 0 || i >= numItems_) return kOutOfRange;
    // Closes the gap, then empties the last counted slot: deleting 1 from a, b, c leaves a, c and
    // a free slot 2. The size stays the same.
    std::move(table_.begin() + i + 1, table_.begin() + numItems_, table_.begin() + i);
    table_[numItems_ - 1].Clear();
    --numItems_;
    NoteChange();
    return kNoError;
}

int KVR_stringArray::Grow() {
    return GrowTable(table_);
}

// Null slots are skipped. The answer for a text not found is kOutOfRange, which IsInList relies on
// being negative.
int KVR_stringArray::FindPosition(const char* s) const {
    if (!IsReady() || !s) return kOutOfRange;
    for (int i = 0; i < numItems_; ++i) {
        const char* item = table_[i].Get();
        if (item && std::strcmp(item, s) == 0) return i;
    }
    return kOutOfRange;
}

// Sets the number of slots and does not preserve the list: the count always drops to 0, and a
// different size discards the texts and resets the growth step. If memory runs out the list is
// left empty and ready.
int KVR_stringArray::SetSize(int n) {
    if (n < 0) return kOutOfRange;
    if (!IsReady()) CleanUp(0);
    numItems_ = 0;
    NoteChange();
    // With an equal size the table is kept, along with the texts in its slots.
    if (n == size_) return kNoError;
    CleanUp(0);
    if (n == 0) return kNoError;
    try {
        table_.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    size_ = n;
    return CheckReadiness(0);
}

// Keeps the slots for reuse, where CleanUp gives them up.
void KVR_stringArray::Flush() {
    for (OwnedText& text : table_) text.Clear();
    numItems_ = 0;
    NoteChange();
}

int KVR_stringArray::Assign(const KVR_stringArray& other) {
    if (!other.IsReady()) return kNotReady;
    // Without this test SetSize would zero the count of the very list it is then read back from.
    if (this == &other) return kNoError;
    int status = SetSize(other.size_);
    if (status) return status;
    numItems_ = other.numItems_;
    // Must follow SetSize, which may have put the default step back.
    growBy_ = other.growBy_;
    NoteChange();
    // Slots beyond the count are copied too, so the copy matches slot for slot.
    for (int i = 0; i < size_; ++i) {
        status = table_[i].Set(other.table_[i].Get());
        if (status) return status;
    }
    return kNoError;
}

// Item i of the result is the old item perm[i]: {2, 0, 1} turns a, b, c into c, a, b. A negative
// answer from PermutationLength is returned as the status before anything moves.
int KVR_stringArray::ChangeOrder(const KVR_intArray& perm) {
    int n = PermutationLength(perm, numItems_, size_);
    if (n < 0) return n;
    NoteChange();
    std::vector<OwnedText> scratch(static_cast<size_t>(n));
    // The texts go through a scratch table because moving them in place would overwrite ones still
    // to be read.
    for (int i = 0; i < n; ++i) scratch[i] = std::move(table_[perm[i]]);
    std::move(scratch.begin(), scratch.end(), table_.begin());
    return kNoError;
}

// ---------------------------------------------------------------------------------------------
// KVR_idArray

KVR_idArray::KVR_idArray(bool allowEmpty) : allowEmpty_(allowEmpty) {}

KVR_idArray::KVR_idArray(const KVR_idArray& other)
    : KVR_stringArray(other), allowEmpty_(other.allowEmpty_) {}

int KVR_idArray::Assign(const KVR_idArray& other) {
    int status = KVR_stringArray::Assign(other);
    // The rule on empty entries changes only together with the items, so a failed copy keeps the
    // old one.
    if (status == kNoError) allowEmpty_ = other.allowEmpty_;
    return status;
}

bool KVR_idArray::IsTakenExcept(const char* s, int except) const {
    if (!IsReady()) return false;
    if (numItems_ <= kIndexedFrom) {
        for (int j = 0; j < numItems_; ++j) {
            const char* item = (*this)[j];
            if (j != except && item && std::strcmp(item, s) == 0) return true;
        }
        return false;
    }
    const TextIndex& index = Index();
    auto found = index.find(s);
    if (found == index.end()) return false;
    // Of two or more occurrences at least one lies outside the excepted position. A single one
    // counts as taken unless it is that position: x held only at 5 is free for except 5 and taken
    // for except -1.
    if (found->second.count > 1) return true;
    const char* at = except >= 0 && except < numItems_ ? (*this)[except] : nullptr;
    return !(at && std::strcmp(at, s) == 0);
}

const KVR_idArray::TextIndex& KVR_idArray::Index() const {
    if (indexedAt_ != GetChangeCount()) {
        index_.clear();
        // try_emplace leaves an existing entry alone, so first stays the lowest position while
        // count rises: a, b, a gives a the count 2 and first 0.
        for (int j = 0; j < numItems_; ++j)
            if (const char* item = (*this)[j])
                ++index_.try_emplace(item, IndexEntry{0, j}).first->second.count;
        indexedAt_ = GetChangeCount();
    }
    return index_;
}

void KVR_idArray::IndexAdded(bool wasFresh, int pos) {
    // An insert before the end moves the positions the index holds: it is rebuilt instead.
    if (!wasFresh || pos != numItems_ - 1) return;
    if (const char* item = (*this)[pos])
        ++index_.try_emplace(item, IndexEntry{0, pos}).first->second.count;
    // Marks the index as current again after the change that Insert noted; without this each
    // append to a long list would cause a full rebuild.
    indexedAt_ = GetChangeCount();
}

int KVR_idArray::FindPosition(const char* s) const {
    if (numItems_ <= kIndexedFrom || !IsReady() || !s) return KVR_stringArray::FindPosition(s);
    const TextIndex& index = Index();
    auto found = index.find(s);
    return found == index.end() ? kOutOfRange : found->second.first;
}

int KVR_idArray::IsValidId(const char* s) const {
    // Position -1 matches no item, so nothing is excepted.
    return IsValidIdAt(s, -1);
}

int KVR_idArray::IsValidIdAt(const char* s, int i) const {
    if (!s) return 0;
    if (!*s) return allowEmpty_ ? 1 : 0;  // empty entries may repeat
    return IsPlainIdentifier(s) && !IsTakenExcept(s, i) ? 1 : 0;
}

int KVR_idArray::CheckConsistency(int) {
    // Every item an identifier (or an allowed empty entry) and none repeated: one pass with a
    // set of the texts seen, since testing each item against all others would be quadratic
    // and outcome lists read from a file can be long.
    bool consistent = IsReady();
    std::unordered_set<std::string_view> seen;
    for (int i = 0; consistent && i < numItems_; ++i) {
        const char* s = (*this)[i];
        if (!s)
            consistent = false;
        else if (!*s)
            consistent = allowEmpty_;
        else
            consistent = IsPlainIdentifier(s) && seen.insert(s).second;
    }
    // The verdict is kept in the consistent bit; the return value is kNoError even for a list that
    // fails.
    SetConsistentBit(consistent);
    return kNoError;
}

int KVR_idArray::SetString(int i, const char* s) {
    // Slot i itself is excepted, so writing an item's own text back is accepted.
    if (!IsValidIdAt(s, i)) return kOutOfRange;
    return KVR_stringArray::SetString(i, s);
}

int KVR_idArray::Add(const char* s) {
    if (!IsValidId(s)) return kOutOfRange;
    // The string list's Add calls the virtual Insert, so the text passes through the override
    // below, which also keeps the index up to date.
    return KVR_stringArray::Add(s);
}

int KVR_idArray::Insert(int pos, const char* s) {
    if (!IsValidId(s)) return kOutOfRange;
    // Has to be read before the insert, which raises the change count and would make the index
    // look stale every time.
    const bool fresh = indexedAt_ == GetChangeCount();
    int status = KVR_stringArray::Insert(pos, s);
    if (status == kNoError) IndexAdded(fresh, pos);
    return status;
}

int KVR_idArray::AddEmpty() {
    // The qualified call avoids the override, so this works even on a list that does not allow
    // empty entries.
    return KVR_stringArray::Insert(NumItems(), "");
}

int KVR_idArray::MakeValidId(std::string& s) {
    if (s.empty()) return kOutOfRange;
    bool needsPrefix = !IsIdentifierLetter(s[0]);
    // The final length is checked before any edit, so a refused text stays unchanged. As an
    // example of a repair, "2nd try" becomes "x2nd_try". Uniqueness is not looked at here.
    if (s.size() + (needsPrefix ? 1 : 0) > static_cast<size_t>(kMaxIdLength)) return kOutOfRange;
    if (needsPrefix) s.insert(s.begin(), 'x');
    for (size_t i = 1; i < s.size(); ++i)
        if (!IsIdentifierChar(s[i])) s[i] = '_';
    return kNoError;
}

int KVR_idArray::MakeValidId(char* s) {
    if (!s) return kOutOfRange;
    std::string text(s);
    int status = MakeValidId(text);
    // The caller's buffer is written only on success; the extra byte is the terminator.
    if (status == kNoError) std::memcpy(s, text.c_str(), text.size() + 1);
    return status;
}

int KVR_idArray::MakeUniqueId(const char* base, int start, std::string& out) const {
    out.clear();
    std::string text = (base && *base) ? base : "x";
    if (MakeValidId(text)) return kOutOfRange;
    // Only a negative start tries the text without a number. If the list holds a_b, base "a b"
    // with start -1 finds a_b taken and gives a_b0, while start 2 goes straight to a_b2.
    if (start < 0 && IsValidId(text.c_str())) {
        out = text;
        return kNoError;
    }
    // Every candidate is the repaired base plus digits, so only being taken can refuse it;
    // the taken texts are gathered once, which keeps numbering many duplicates (FixIds on a
    // hostile list) from turning cubic.
    std::unordered_set<std::string_view> taken;
    if (IsReady())
        for (int j = 0; j < numItems_; ++j)
            if ((*this)[j]) taken.insert((*this)[j]);
    // A negative number can never be part of an identifier ('-' is refused), so counting may
    // begin at 0. Every candidate is a distinct identifier, so at most NumItems() + 1 are tried.
    for (long long n = std::max(start, 0);; ++n) {
        std::string candidate = text + std::to_string(n);
        if (candidate.size() > static_cast<size_t>(kMaxIdLength)) return kOutOfRange;
        if (!taken.count(candidate)) {
            out = std::move(candidate);
            return kNoError;
        }
    }
}

int KVR_idArray::MakeUniqueId(const char* base, int start, char* out) const {
    if (!out) return kOutOfRange;
    std::string id;
    int status = MakeUniqueId(base, start, id);
    // A failure leaves id empty, so out then receives just a terminator.
    std::memcpy(out, id.c_str(), id.size() + 1);
    return status;
}

int KVR_idArray::AddUnique(const char* base, int start) {
    std::string id;
    int status = MakeUniqueId(base, start, id);
    return status ? status : Add(id.c_str());
}

int KVR_idArray::InsertUnique(const char* base, int start, int pos) {
    std::string id;
    int status = MakeUniqueId(base, start, id);
    // The identifier was formed against this list, so it is not tested again. The index goes stale
    // and is rebuilt at the next lookup that uses it.
    return status ? status : KVR_stringArray::Insert(pos, id.c_str());
}

// Items are added back in order, so the first of several equal texts keeps its name: a, a, "b c"
// becomes a, a2, b_c.
int KVR_idArray::FixIds() {
    if (!IsReady()) return kNotReady;
    KVR_idArray saved(allowEmpty_);
    // Copied without tests, because the texts to be repaired are the ones a tested copy would
    // refuse.
    int status = saved.AssignStrings(*this);
    if (status) return status;
    CleanUp(0);
    bool failed = false;
    for (int i = 0; !failed && i < saved.NumItems(); ++i) {
        const char* item = saved[i];
        if (Add(item) == kNoError) continue;
        std::string repaired;
        if (item) {
            repaired = item;
            MakeValidId(repaired);  // an unrepairable text stays as it was and is numbered below
            if (Add(repaired.c_str()) == kNoError) continue;
        }
        std::string numbered;
        // Numbering starts at 2 and does not try the bare text, which was just refused. A null
        // item has no base and becomes x2 if that is free.
        failed = MakeUniqueId(item ? repaired.c_str() : nullptr, 2, numbered) != kNoError ||
                 Add(numbered.c_str()) != kNoError;
    }
    if (!failed) return kNoError;
    // One item that cannot be repaired undoes the whole pass: the saved texts, count and growth
    // step come back, so the list is never left half fixed.
    KVR_stringArray::Assign(saved);
    return kOutOfRange;
}
