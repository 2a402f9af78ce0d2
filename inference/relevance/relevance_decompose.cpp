/*
 * Runs the reductions in a fixed order on a graph built for this one call and hands back the
 * components left at the end. Each step relies on the lists and marks the one before it left, so
 * the order matters. A failure while building or splitting the graph returns null with its code in
 * result.
 */
#include "inference/relevance/relevance_decompose.h"

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "inference/relevance/relevance_graph.h"

std::unique_ptr<RelevanceComponentList> RelevanceDecompose(KVR_network& network, bool absorbRoots,
                                                           bool absorbEvidence, int* status) {
    int ignored = 0;
    int& result = status ? *status : ignored;
    result = kNoError;
    if (network.GetNumberOfNodes() == 0) return nullptr;

    RelevanceGraph graph(network, absorbEvidence);
    if ((result = graph.Status()) != kNoError) return nullptr;
    vorne::PointerArray<RelevanceNode>& records = graph.Records();
    auto pruneAll = [&] {
        for (int i = 0; i < records.Count(); ++i) graph.PruneBarrenNodes(records[i]);
    };
    pruneAll();
    if (absorbEvidence) graph.AbsorbAllEvidence();
    // Absorbing evidence cuts arcs, which can leave further records childless, so the pruning runs
    // a second time.
    pruneAll();
    graph.RemoveRecordsWithMark(RelevanceNode::kBarren);
    graph.CutEvidenceParents();
    if (absorbRoots) {
        for (int i = 0; i < records.Count(); ++i) graph.AbsorbRoots(records[i]);
        graph.RemoveRecordsWithMark(RelevanceNode::kAbsorbedIntoChild);
    }
    int n = graph.NumberComponents();
    std::unique_ptr<RelevanceComponentList> components(new RelevanceComponentList());
    if ((result = graph.PartitionComponents(n, *components)) != kNoError) return nullptr;
    return components;
}
