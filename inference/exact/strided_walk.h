// WalkStrided: visits every cell of a table together with the matching cell of another table
// that it indexes by strides, as when a node's table is multiplied into a clique or a clique
// is summed onto a separator. Neighbouring dimensions whose strides continue each other are
// merged first, and the two fastest are walked as nested loops, so a table of many short
// dimensions still costs a loop step per cell. FamilyStrides beside it places a node's table
// in a clique's, and SumOntoDimension reads a node's marginal out of a clique's table.
#pragma once

#include <vector>

namespace vorne {

constexpr int kMaxWalkDimensions = 64;

// A table summed onto one of its dimensions: its cells read as outer blocks of states runs of
// inner cells (inner the product of the sizes of the faster dimensions). sums gets one total
// per state; the answer is their sum.
inline double SumOntoDimension(const double* cells, int outer, int states, int inner,
                               std::vector<double>& sums) {
    sums.assign(static_cast<size_t>(states), 0.0);
    for (int o = 0; o < outer; ++o)
        for (int x = 0; x < states; ++x) {
            double s = 0.0;
            for (int t = 0; t < inner; ++t) s += *cells++;
            sums[static_cast<size_t>(x)] += s;
        }
    double total = 0.0;
    for (double s : sums) total += s;
    return total;
}

// The strides of a node's table (its parents in order, then the node itself, the last fastest)
// along the dimensions of a clique table over tableMembers: stride[d] for tableMembers[d], 0
// for a member outside the family. A family member with evidence is no dimension of the clique
// table and sits at its outcome from the start: the answer is the offset those outcomes make.
inline int FamilyStrides(const std::vector<int>& parents, int node, const int* tableMembers,
                         int count, const std::vector<int>& outcomes,
                         const std::vector<int>& evidence, int* stride) {
    for (int d = 0; d < count; ++d) stride[d] = 0;
    int offset = 0;
    int step = 1;
    for (size_t k = parents.size() + 1; k-- > 0;) {
        int member = k == parents.size() ? node : parents[k];
        int e = evidence[static_cast<size_t>(member)];
        if (e >= 0) offset += step * e;
        for (int d = 0; d < count; ++d)
            if (tableMembers[d] == member) stride[d] = step;
        step *= outcomes[static_cast<size_t>(member)];
    }
    return offset;
}

// extent and stride list the dimensions from the fastest; op(i, k) is called for cell i in
// order with k = offset + the strides times the coordinates of i. Tables of more than
// kMaxWalkDimensions dimensions of more than one cell do not occur (each doubles the size).
template <typename Op>
void WalkStrided(const int* extent, const int* stride, int dims, int offset, Op op) {
    int ext[kMaxWalkDimensions];
    int str[kMaxWalkDimensions];
    int count = 0;
    for (int d = 0; d < dims; ++d) {
        if (extent[d] == 1) continue;
        if (count > 0 && stride[d] == str[count - 1] * ext[count - 1]) {
            ext[count - 1] *= extent[d];
            continue;
        }
        if (count == kMaxWalkDimensions) return;
        ext[count] = extent[d];
        str[count] = stride[d];
        ++count;
    }
    const int run0 = count > 0 ? ext[0] : 1;
    const int step0 = count > 0 ? str[0] : 0;
    const int run1 = count > 1 ? ext[1] : 1;
    const int step1 = count > 1 ? str[1] : 0;
    int counter[kMaxWalkDimensions] = {};
    int k = offset;
    for (int i = 0;;) {
        for (int j = 0; j < run1; ++j) {
            const int base = k + j * step1;
            const int at = i + j * run0;
            if (step0 == 1)
                for (int t = 0; t < run0; ++t) op(at + t, base + t);
            else if (step0 == 0)
                for (int t = 0; t < run0; ++t) op(at + t, base);
            else
                for (int t = 0; t < run0; ++t) op(at + t, base + t * step0);
        }
        i += run0 * run1;
        int d = 2;
        for (; d < count; ++d) {
            if (++counter[d] < ext[d]) {
                k += str[d];
                break;
            }
            counter[d] = 0;
            k -= str[d] * (ext[d] - 1);
        }
        if (d >= count) return;
    }
}

}  // namespace vorne
