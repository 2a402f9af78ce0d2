/*
 * Implements the storage behind the edge table: a full square of entries, or a hash table with
 * linear probing. Find, Insert and Erase serve the hash form alone and rely on the table never
 * being more than half full, which Insert keeps up by calling Grow.
 */
#include "inference/exact/adjacency_index.h"

namespace vorne {

void AdjacencyIndex::Reset(int n, bool sparse) {
    n_ = n > 0 ? n : 0;
    dense_ = !sparse && n_ <= kDenseAdjacencyLimit;
    rows_.clear();
    keys_.clear();
    values_.clear();
    used_ = 0;
    if (dense_) {
        rows_.assign(static_cast<size_t>(n_) * static_cast<size_t>(n_), 0);
        return;
    }
    // Room for about eight edges per position before the first growth.
    size_t capacity = 1;
    // shift_ keeps Home's result inside the table: for 5000 positions the capacity stops at
    // 131072, which is 2 to the 17th, and shift_ at 15, leaving the top 17 bits of the hash.
    shift_ = 32;
    while (capacity < static_cast<size_t>(n_) * 16 || capacity < 16) {
        capacity <<= 1;
        --shift_;
    }
    keys_.assign(capacity, 0);
    values_.assign(capacity, 0);
}

uint16_t AdjacencyIndex::Find(uint32_t key) const {
    size_t mask = keys_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        // At least half the slots are free, so a probe for an absent key always ends here.
        if (values_[i] == 0) return 0;
        if (keys_[i] == key) return values_[i];
    }
}

void AdjacencyIndex::Insert(uint32_t key, uint16_t value) {
    size_t mask = keys_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        if (values_[i] == 0) {
            keys_[i] = key;
            values_[i] = value;
            // A table of 16 slots doubles when its ninth entry goes in.
            if (++used_ * 2 > keys_.size()) Grow();
            return;
        }
        if (keys_[i] == key) {
            values_[i] = value;
            return;
        }
    }
}

void AdjacencyIndex::Erase(uint32_t key) {
    size_t mask = keys_.size() - 1;
    size_t i = Home(key);
    for (;; i = (i + 1) & mask) {
        if (values_[i] == 0) return;
        if (keys_[i] == key) break;
    }
    // Backward-shift deletion: every later entry of the probe run that may sit in the hole
    // moves into it, so lookups never need tombstones.
    values_[i] = 0;
    --used_;
    for (size_t j = (i + 1) & mask; values_[j] != 0; j = (j + 1) & mask) {
        size_t home = Home(keys_[j]);
        // True when the entry's home lies after the hole, so it must stay. With 16 slots, hole 14
        // and entry at 1, a home of 15 stays and a home of 14 moves.
        bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        keys_[i] = keys_[j];
        values_[i] = values_[j];
        values_[j] = 0;
        i = j;
    }
}

void AdjacencyIndex::Grow() {
    std::vector<uint32_t> keys;
    std::vector<uint16_t> values;
    keys.swap(keys_);
    values.swap(values_);
    keys_.assign(keys.size() * 2, 0);
    values_.assign(values.size() * 2, 0);
    // Homes depend on shift_, so it changes before the entries go back in. They fill about a
    // quarter of the new table, so these inserts cannot start another growth.
    --shift_;
    used_ = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (values[i] != 0) Insert(keys[i], values[i]);
}

}  // namespace vorne
