// PointerArray: a list of pointers to records that the list does not own, in a fixed order
// that the relevance decomposition and the algorithms index by position. Appending grows the
// room geometrically; callers that know the final count reserve it first.
#pragma once

#include <cstddef>
#include <vector>

namespace vorne {

template <typename T>
class PointerArray {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    T* operator[](int i) const { return items_[static_cast<size_t>(i)]; }
    T*& operator[](int i) { return items_[static_cast<size_t>(i)]; }
    void Reserve(int n) {
        if (n > 0) items_.reserve(static_cast<size_t>(n));
    }
    void AppendPointer(T* p) { items_.push_back(p); }
    // Keeps the first n pointers.
    void Truncate(int n) {
        if (n >= 0 && n < Count()) items_.resize(static_cast<size_t>(n));
    }
    void Clear() { items_.clear(); }
    typename std::vector<T*>::iterator begin() { return items_.begin(); }
    typename std::vector<T*>::iterator end() { return items_.end(); }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

  private:
    std::vector<T*> items_;
};

}  // namespace vorne
