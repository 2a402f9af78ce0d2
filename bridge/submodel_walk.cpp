#include "bridge/submodel_walk.h"

#include <vector>

#include "bridge/bridge_context.h"

int WalkSubmodels(const KVR_submodelHandler& handler, int root,
                  const std::function<int(int, const KVR_submodel&, const KVR_intArray&)>& visit) {
    std::vector<int> pending = {root};
    // A handle is walked once even if the handler's links were ever to form a cycle.
    std::vector<char> seen(static_cast<size_t>(handler.GetNumberOfEntries()), 0);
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
        handler.GetChildSubmodels(handle, children);
        int answer = visit(handle, *submodel, children);
        if (answer != 0) return answer;
        for (int i = children.NumItems() - 1; i >= 0; --i) pending.push_back(children[i]);
    }
    return 0;
}
