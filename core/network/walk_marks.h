// Scratch marks of the relevance walks: a few bits per node-table slot that live for one walk.
// Every walk starts with all of them clear; a fresh stamp clears them in constant time, so a
// notification costs the nodes it reaches rather than the size of the table (a network built
// arc by arc sends one notification per arc).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vorne {

class WalkMarks {
  public:
    // Every mark clear, with room for slots 0 .. slots-1.
    void ClearAll(size_t slots) {
        if (marks_.size() < slots) marks_.resize(slots);
        if (++stamp_ == 0) {
            // The stamp wrapped: old stamps could read as current again.
            std::fill(marks_.begin(), marks_.end(), Mark{});
            stamp_ = 1;
        }
    }
    int Get(int h) const {
        if (h < 0 || static_cast<size_t>(h) >= marks_.size()) return 0;
        const Mark& m = marks_[static_cast<size_t>(h)];
        return m.stamp == stamp_ ? m.bits : 0;
    }
    bool Has(int h, int bits) const { return (Get(h) & bits) != 0; }
    void Set(int h, int bits) { Store(h, Get(h) | bits); }
    void Clear(int h, int bits) { Store(h, Get(h) & ~bits); }

  private:
    struct Mark {
        unsigned stamp = 0;
        int bits = 0;
    };
    void Store(int h, int bits) {
        if (h < 0) return;
        if (static_cast<size_t>(h) >= marks_.size()) marks_.resize(static_cast<size_t>(h) + 1);
        marks_[static_cast<size_t>(h)] = Mark{stamp_, bits};
    }

    std::vector<Mark> marks_;
    unsigned stamp_ = 0;
};

}  // namespace vorne
