#include "bridge/submodel_walk.h"

#include <vector>

#include "bridge/bridge_context.h"

namespace {

// The direct children of every submodel, by the parent's entry index, in the handler's order
// (ascending entries). Asking the handler per submodel scans all entries each time, which a file
// with many submodels would turn into quadratic work.
std::vector<std::vector<int>> ChildrenByParent(const KVR_submodelHandler& handler) {
    int n = handler.GetNumberOfEntries();
    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        int handle = KVR_submodelHandler::HandleOf(j);
        if (!handler.GetSubmodel(handle)) continue;
        int parent = KVR_submodelHandler::IndexOf(handler.GetParent(handle));
        if (parent >= 0 && parent < n) children[static_cast<size_t>(parent)].push_back(handle);
    }
    return children;
}

}  // namespace

int WalkSubmodels(const KVR_submodelHandler& handler, int root,
                  const std::function<int(int, const KVR_submodel&, const KVR_intArray&)>& visit) {
    std::vector<std::vector<int>> childrenOf = ChildrenByParent(handler);
    std::vector<int> pending = {root};
    // A handle is walked once even if the handler's links were ever to form a cycle.
    std::vector<char> seen(childrenOf.size(), 0);
    KVR_intArray children;
    while (!pending.empty()) {
        int handle = pending.back();
        pending.pop_back();
        const KVR_submodel* submodel = handler.GetSubmodel(handle);
        int index = KVR_submodelHandler::IndexOf(handle);
        if (!submodel || index < 0 || static_cast<size_t>(index) >= seen.size()) {
            WriteDiagnosticLine("C++ warning: bad submodel handle.");
            continue;
        }
        if (seen[static_cast<size_t>(index)]) continue;
        seen[static_cast<size_t>(index)] = 1;
        children.Flush();
        for (int child : childrenOf[static_cast<size_t>(index)]) children.Add(child);
        int answer = visit(handle, *submodel, children);
        if (answer != 0) return answer;
        for (int i = children.NumItems() - 1; i >= 0; --i) pending.push_back(children[i]);
    }
    return 0;
}
