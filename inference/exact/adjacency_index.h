// AdjacencyIndex: the edge table of an elimination graph, one 16-bit entry per ordered pair
// of positions (0 for no edge). A component of a few thousand positions keeps it as n rows of
// n entries, which answers in one load; a larger one keeps only the entries that are set, in
// an open-addressing table, so that memory follows the moral edges plus fill-in rather than
// n squared. Both answer alike, so the eliminations and their cliques do not depend on which
// one a component got.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/limits.h"

namespace vorne {

class AdjacencyIndex {
  public:
    // n positions, at most 32,768 (the positions of a relevance component); sparse asks for
    // the sparse form whatever n is.
    explicit AdjacencyIndex(int n = 0, bool sparse = false) { Reset(n, sparse); }
    void Reset(int n, bool sparse = false);

    uint16_t Get(int a, int b) const {
        if (dense_) return rows_[Slot(a, b)];
        return Find(Key(a, b));
    }
    // value 0 clears the entry.
    void Set(int a, int b, uint16_t value) {
        if (dense_) {
            rows_[Slot(a, b)] = value;
            return;
        }
        if (value == 0)
            Erase(Key(a, b));
        else
            Insert(Key(a, b), value);
    }
    bool IsDense() const { return dense_; }

    // The elimination graphs keep each position's neighbour list beside the index, whose entry
    // (a, b) is then b's place in a's list, counted from 1. b joins the end of a's list.
    void AddToList(std::vector<int>& list, int a, int b) {
        list.push_back(b);
        Set(a, b, static_cast<uint16_t>(list.size()));
    }
    // b leaves a's list, and the last entry takes its place.
    void RemoveFromList(std::vector<int>& list, int a, int b) {
        size_t place = static_cast<size_t>(Get(a, b)) - 1;
        int last = list.back();
        list[place] = last;
        Set(a, last, static_cast<uint16_t>(place + 1));
        list.pop_back();
        Set(a, b, 0);
    }

  private:
    size_t Slot(int a, int b) const {
        return static_cast<size_t>(a) * static_cast<size_t>(n_) + static_cast<size_t>(b);
    }
    static uint32_t Key(int a, int b) {
        return (static_cast<uint32_t>(a) << 16) | static_cast<uint32_t>(b);
    }
    size_t Home(uint32_t key) const {
        // Fibonacci hashing spreads the row-major keys over the table.
        return static_cast<size_t>((key * 2654435769u) >> shift_);
    }
    uint16_t Find(uint32_t key) const;
    void Insert(uint32_t key, uint16_t value);
    void Erase(uint32_t key);
    void Grow();

    int n_ = 0;
    bool dense_ = true;
    std::vector<uint16_t> rows_;
    // Sparse form: keys with a parallel value array; value 0 marks a free slot.
    std::vector<uint32_t> keys_;
    std::vector<uint16_t> values_;
    size_t used_ = 0;
    unsigned shift_ = 0;
};

}  // namespace vorne
