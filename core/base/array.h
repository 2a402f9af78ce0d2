// The engine's polymorphic object lists. KVR_array holds the counts shared by the lists of
// objects; KVR_stringArray keeps owned texts (names, titles, paths, property values);
// KVR_idArray accepts only identifiers, unique within the list (outcome names, property names,
// fault labels), and repairs and numbers texts into identifiers for readers and definitions.
#pragma once

#include <climits>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/object.h"
#include "core/base/owned_text.h"

class KVR_array : public KVR_object {
  public:
    static constexpr int kDefaultGrowBy = 10;

    // growBy <= 0 gives the default step of 10.
    explicit KVR_array(int growBy = kDefaultGrowBy);

    int CleanUp(int deep) override;

    int GetSize() const { return size_; }
    int NumItems() const { return numItems_; }
    int GetNumberOfItems() const { return numItems_; }
    int GetGrowBy() const { return growBy_; }

    int IsValidIndex(int i) const { return i >= 0 && i < size_; }
    // n outside 0..size-1 (for example -1) declares every allocated slot in use.
    void SetNumberOfItems(int n) {
        numItems_ = (n >= 0 && n < size_) ? n : size_;
        NoteChange();
    }
    // Grows whenever the counted items may have changed; caches over the items compare it.
    unsigned GetChangeCount() const { return changes_; }

  protected:
    KVR_array(const KVR_array&) = delete;
    KVR_array& operator=(const KVR_array&) = delete;

    // The ready rule of the lists: either no table and nothing counted, or a table of size
    // slots with a count inside it; a positive growth step in both cases.
    bool HasReadyShape(bool hasTable) const;

    // Adds growBy empty slots to table (a vector of size_ slots): kNotReady, kOutOfMemory or 0.
    template <typename Table>
    int GrowTable(Table& table) {
        if (!IsReady()) return kNotReady;
        if (size_ > INT_MAX - growBy_) return kOutOfMemory;
        try {
            table.resize(static_cast<size_t>(size_ + growBy_));
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        size_ += growBy_;
        return kNoError;
    }

    void NoteChange() { ++changes_; }

    int size_ = 0;
    int numItems_ = 0;
    int growBy_ = kDefaultGrowBy;

  private:
    unsigned changes_ = 0;
};

class KVR_stringArray : public KVR_array {
  public:
    KVR_stringArray();
    // size null slots; numItems 0.
    KVR_stringArray(int size, int growBy);
    KVR_stringArray(const KVR_stringArray& other);
    KVR_stringArray& operator=(const KVR_stringArray& other) {
        Assign(other);
        return *this;
    }
    ~KVR_stringArray() override = default;

    int CleanUp(int deep) override;
    int CheckReadiness(int deep) override;

    // Overridden by KVR_idArray, which applies its identifier rule.
    virtual int SetString(int i, const char* s);
    virtual int Add(const char* s);
    virtual int Insert(int pos, const char* s);

    // The text in slot i; null for an empty slot and for i outside 0..size-1.
    const char* operator[](int i) const;

    int Delete(int i);
    int Grow();
    int FindPosition(const char* s) const;
    int IsInList(const char* s) const { return FindPosition(s) >= 0; }
    int SetSize(int n);
    void Flush();
    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_stringArray& other);
    int ChangeOrder(const KVR_intArray& perm);

  private:
    std::vector<OwnedText> table_;  // size_ slots; empty exactly when size_ is 0
};

class KVR_idArray : public KVR_stringArray {
  public:
    // Identifiers that the repair and numbering routines form are at most this long.
    static constexpr int kMaxIdLength = vorne::kMaxIdLength;

    explicit KVR_idArray(bool allowEmpty = false);
    KVR_idArray(const KVR_idArray& other);
    KVR_idArray& operator=(const KVR_idArray& other) {
        Assign(other);
        return *this;
    }

    bool AllowsEmpty() const { return allowEmpty_; }

    int CheckConsistency(int deep) override;
    int SetString(int i, const char* s) override;
    int Add(const char* s) override;
    int Insert(int pos, const char* s) override;

    // s is an identifier not yet in the list, or "" when empty entries are allowed.
    int IsValidId(const char* s) const;
    // The first position holding s, as the string list's search, through the index on long
    // lists.
    int FindPosition(const char* s) const;
    int IsInList(const char* s) const { return FindPosition(s) >= 0; }
    // As IsValidId, with the entry at position i left out of the uniqueness test.
    int IsValidIdAt(const char* s, int i) const;

    // Appends "" without any test.
    int AddEmpty();
    // Copies the strings of any string list without tests; allowEmpty is kept.
    int AssignStrings(const KVR_stringArray& other) { return KVR_stringArray::Assign(other); }
    // The string list's assignment, then allowEmpty taken over.
    int Assign(const KVR_idArray& other);

    // Repairs s in place: a first character that is not a letter gets an 'x' put in front
    // (so s grows by one: the buffer needs room for it), the other characters outside the
    // rule become '_'. kOutOfRange for null, empty or a result longer than kMaxIdLength.
    static int MakeValidId(char* s);
    static int MakeValidId(std::string& s);

    // Forms an identifier that this list accepts from base (see the numbering rule in the
    // source). out must hold kMaxIdLength + 1 bytes; kOutOfRange (out empty) when the
    // identifier would be longer than kMaxIdLength.
    int MakeUniqueId(const char* base, int start, char* out) const;
    int MakeUniqueId(const char* base, int start, std::string& out) const;
    int AddUnique(const char* base, int start);
    int InsertUnique(const char* base, int start, int pos);

    // Re-adds every item, repairing and numbering the ones the list refuses.
    int FixIds();

  private:
    // Lists longer than this answer uniqueness tests through an index of their texts.
    static constexpr int kIndexedFrom = 16;
    struct IndexEntry {
        int count;  // occurrences among the counted items
        int first;  // position of the first
    };
    using TextIndex = std::unordered_map<std::string_view, IndexEntry>;

    bool IsTakenExcept(const char* s, int except) const;
    const TextIndex& Index() const;
    // After an Insert of slot pos: an append keeps a fresh index fresh without a rebuild.
    void IndexAdded(bool wasFresh, int pos);

    bool allowEmpty_ = false;
    // Views into the list's own texts; valid while indexedAt_ equals the change count, and
    // rebuilt on the next test otherwise. Readers build lists of many thousand outcome names
    // and properties, which a linear test per item would make quadratic.
    mutable TextIndex index_;
    mutable unsigned indexedAt_ = ~0u;
};
