// KVR_smallArray: the growable list behind KVR_intArray and KVR_doubleArray. It keeps up to
// InlineCount items inside the object, so the short lists that dominate the engine (parents,
// coordinates, dimension sizes) cost no allocation. Size is the allocated slot count, numItems
// the slots in use; appending works on numItems, SetSize + operator[] fill slots directly.
#pragma once

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "core/base/permutation.h"
#include "core/base/status_codes.h"

// The reorder rule shared by every list: a permutation as long as the list's item count
// reorders the items, one as long as its allocated size reorders every slot; it must hold each
// of 0..n-1 exactly once. Answers n, or kOutOfRange (kOutOfMemory when the check cannot run).
template <typename IntList>
int PermutationLength(const IntList& perm, int numItems, int size) {
    int n;
    if (perm.NumItems() == numItems)
        n = numItems;
    else if (perm.NumItems() == size)
        n = size;
    else
        return kOutOfRange;
    const int status = vorne::CheckPermutation(perm, n);
    return status ? status : n;
}

template <typename T, int InlineCount>
class KVR_smallArray {
  public:
    explicit KVR_smallArray(int n = 0) { SetSize(n); }
    KVR_smallArray(const KVR_smallArray& other) { CopyFrom(other); }
    ~KVR_smallArray() { ReleaseHeap(); }

    KVR_smallArray& operator=(const KVR_smallArray& other) {
        Assign(other);
        return *this;
    }

    // Status form of assignment: the error of SetSize, or 0.
    int Assign(const KVR_smallArray& other) {
        if (this == &other) return 0;
        return CopyFrom(other);
    }

    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }

    int GetSize() const { return size_; }
    int NumItems() const { return numItems_; }
    int GetNumberOfItems() const { return numItems_; }
    T* Items() { return items_; }
    const T* Items() const { return items_; }
    bool UsesInlineBuffer() const { return items_ == inline_; }

    int IsValidIndex(int i) const { return i >= 0 && i < size_; }

    void SetNumberOfItems(int n) { numItems_ = (n >= 0 && n < size_) ? n : size_; }

    // Doubles the allocated size (an empty list takes the inline buffer); all slots move over.
    int Grow() {
        if (size_ > std::numeric_limits<int>::max() / 2) return kOutOfMemory;
        int newSize = size_ == 0 ? InlineCount : 2 * size_;
        if (newSize <= InlineCount) {
            size_ = newSize;  // still on the inline buffer
            return 0;
        }
        T* buffer = new (std::nothrow) T[newSize];
        if (!buffer) return kOutOfMemory;
        std::copy(items_, items_ + size_, buffer);
        std::fill(buffer + size_, buffer + newSize, T());
        ReleaseHeap();
        items_ = buffer;
        size_ = newSize;
        return 0;
    }

    int Add(T v) {
        if (numItems_ == size_) {
            int status = Grow();
            if (status) return status;
        }
        items_[numItems_++] = v;
        return 0;
    }

    int Insert(int pos, T v) {
        if (pos < 0 || pos > numItems_) return kOutOfRange;
        if (numItems_ == size_) {
            int status = Grow();
            if (status) return status;
        }
        std::copy_backward(items_ + pos, items_ + numItems_, items_ + numItems_ + 1);
        items_[pos] = v;
        ++numItems_;
        return 0;
    }

    int Delete(int pos) {
        if (pos < 0 || pos >= numItems_) return kOutOfRange;
        std::copy(items_ + pos + 1, items_ + numItems_, items_ + pos);
        --numItems_;
        return 0;
    }

    void CleanUp() {
        ReleaseHeap();
        size_ = numItems_ = 0;
    }

    void Flush() { numItems_ = 0; }

    // Contents are not carried over unless n equals the current size; numItems becomes 0.
    int SetSize(int n) {
        if (n < 0) return kOutOfRange;
        numItems_ = 0;
        if (n == size_) return 0;
        if (n <= InlineCount) {
            ReleaseHeap();
            size_ = n;
            return 0;
        }
        T* buffer = new (std::nothrow) T[n]();
        if (!buffer) return kOutOfMemory;
        ReleaseHeap();
        items_ = buffer;
        size_ = n;
        return 0;
    }

    int EnsureSize(int n) {
        if (n < 0) return kOutOfRange;
        numItems_ = 0;
        return n > size_ ? SetSize(n) : 0;
    }

    int FillFrom(const KVR_smallArray& other) {
        std::copy(other.items_, other.items_ + std::min(size_, other.size_), items_);
        return 0;
    }

    void FillWith(T v) { std::fill(items_, items_ + size_, v); }

    // new[i] = old[perm[i]] over numItems items (or over all slots when the permutation is
    // as long as the allocation); the permutation must be a bijection of 0..n-1.
    template <typename IntList>
    int ChangeOrder(const IntList& perm) {
        int n = PermutationLength(perm, numItems_, size_);
        if (n < 0) return n;
        std::vector<T> scratch(items_, items_ + n);
        for (int i = 0; i < n; ++i) items_[i] = scratch[perm[i]];
        return 0;
    }

    // Exchanges the complete contents without allocating.
    void Swap(KVR_smallArray& other) {
        bool mineInline = UsesInlineBuffer();
        bool theirsInline = other.UsesInlineBuffer();
        std::swap_ranges(inline_, inline_ + InlineCount, other.inline_);
        std::swap(items_, other.items_);
        if (mineInline) other.items_ = other.inline_;
        if (theirsInline) items_ = inline_;
        std::swap(size_, other.size_);
        std::swap(numItems_, other.numItems_);
    }

  private:
    void ReleaseHeap() {
        if (items_ != inline_) delete[] items_;
        items_ = inline_;
    }

    int CopyFrom(const KVR_smallArray& other) {
        int status = SetSize(other.size_);
        if (status) return status;
        std::copy(other.items_, other.items_ + other.size_, items_);
        numItems_ = other.numItems_;
        return 0;
    }

    T inline_[InlineCount] = {};
    T* items_ = inline_;  // never null: the inline buffer whenever size <= InlineCount
    int size_ = 0;
    int numItems_ = 0;
};
