// Beliefs by brute-force enumeration, for the tests of the decomposition and the dispatch:
// over a whole network from its definition tables (the reference), and over the components
// of a decomposition from their records' tables (as an algorithm would solve them). Only for
// networks of a handful of nodes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "inference/relevance/relevance_component.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_view.h"
#include "tests/inference/node_cells.h"
#include "vorne.h"

namespace vorne_test {

// Calls visit(outcomes) for every assignment of outcomes[i] in 0 .. sizes[i]-1, except that
// a fixed entry (>= 0) keeps its outcome.
template <typename Visit>
void ForEachAssignment(const std::vector<int>& sizes, const std::vector<int>& fixed, Visit visit) {
    std::vector<int> outcomes(sizes.size(), 0);
    std::vector<size_t> free;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (fixed[i] >= 0)
            outcomes[i] = fixed[i];
        else
            free.push_back(i);
    }
    for (;;) {
        visit(outcomes);
        size_t k = free.size();
        for (; k > 0; --k) {
            size_t i = free[k - 1];
            if (++outcomes[i] < sizes[i]) break;
            outcomes[i] = 0;
        }
        if (k == 0) return;
    }
}

inline double Cell(const KVR_Dmatrix& m, const std::vector<int>& coordinates) {
    KVR_intArray c;
    for (int x : coordinates) c.Add(x);
    return m.Subscript(c);
}

// Posterior of every node given the user evidence (flag 1) and virtual evidence (flag 16).
inline std::map<int, std::vector<double>> ReferencePosteriors(KVR_network& net) {
    std::vector<int> handles, sizes, fixed;
    std::map<int, size_t> index;
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        index[h] = handles.size();
        handles.push_back(h);
        KVR_nodeValue* v = net.GetNode(h)->GetValue();
        sizes.push_back(net.GetNode(h)->GetDefinition()->GetNumberOfOutcomes());
        fixed.push_back((v->GetValueFlags() & KVR_nodeValue::kEvidence) ? v->GetEvidence() : -1);
    }
    std::map<int, std::vector<double>> sums;
    for (size_t i = 0; i < handles.size(); ++i) sums[handles[i]].assign(sizes[i], 0.0);
    ForEachAssignment(sizes, fixed, [&](const std::vector<int>& x) {
        double w = 1.0;
        for (size_t i = 0; i < handles.size() && w != 0.0; ++i) {
            int h = handles[i];
            std::vector<int> c;
            const KVR_intArray& parents = *net.GetParents(h);
            for (int k = 0; k < parents.NumItems(); ++k) c.push_back(x[index[parents[k]]]);
            c.push_back(x[i]);
            w *= Cell(*net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer(), c);
            std::vector<double> likelihoods;
            if (net.GetNode(h)->GetValue()->GetVirtualEvidence(likelihoods) == 0)
                w *= likelihoods[static_cast<size_t>(x[i])];
        }
        for (size_t i = 0; i < handles.size(); ++i)
            sums[handles[i]][static_cast<size_t>(x[i])] += w;
    });
    for (auto& [h, p] : sums) {
        double total = 0.0;
        for (double q : p) total += q;
        for (double& q : p) q = total > 0.0 ? q / total : 0.0;
    }
    return sums;
}

// Solves each component by enumeration over its records and writes the beliefs of its
// unobserved records through the view, as an exact algorithm does.
inline void SolveComponents(RelevanceComponentList& components) {
    for (int c = 0; c < components.GetCount(); ++c) {
        RelevanceView view(components.Get(c));
        int n = view.GetNumberOfNodes();
        std::vector<int> sizes, fixed;
        std::vector<std::vector<int>> parents(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            sizes.push_back(view.GetNumberOfOutcomes(i));
            fixed.push_back(view.GetEvidence(i));
            view.GetParents(i, parents[static_cast<size_t>(i)]);
        }
        std::vector<std::vector<double>> sums(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sums[static_cast<size_t>(i)].assign(sizes[static_cast<size_t>(i)], 0.0);
        ForEachAssignment(sizes, fixed, [&](const std::vector<int>& x) {
            double w = 1.0;
            for (int i = 0; i < n && w != 0.0; ++i) {
                std::vector<int> coordinates;
                for (int p : parents[static_cast<size_t>(i)])
                    coordinates.push_back(x[static_cast<size_t>(p)]);
                coordinates.push_back(x[static_cast<size_t>(i)]);
                w *= Cell(*view.GetPotential(i), coordinates);
            }
            for (int i = 0; i < n; ++i)
                sums[static_cast<size_t>(i)][static_cast<size_t>(x[static_cast<size_t>(i)])] += w;
        });
        for (int i = 0; i < n; ++i) {
            if (view.GetEvidence(i) >= 0 || view.GetNodeHandle(i) < 0) continue;
            double total = 0.0;
            for (double q : sums[static_cast<size_t>(i)]) total += q;
            double* items = view.PrepareValueItems(i);
            ASSERT_NE(nullptr, items);
            for (int k = 0; k < sizes[static_cast<size_t>(i)]; ++k)
                items[k] = total > 0.0
                               ? sums[static_cast<size_t>(i)][static_cast<size_t>(k)] / total
                               : 0.0;
            view.MarkValueValid(i);
        }
    }
}

// An algorithm entry: the decomposition, then enumeration per component.
inline int DecomposeAndEnumerate(KVR_network& net) {
    int status = 0;
    std::unique_ptr<RelevanceComponentList> components =
        RelevanceDecompose(net, true, true, &status);
    if (components) SolveComponents(*components);
    return status;
}

}  // namespace vorne_test
