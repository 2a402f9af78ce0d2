// The order in which a load hands submodels to Java: pre-order, depth first from a root, each
// submodel's children in the handler's order. A model file decides how deep submodels nest,
// so the walk keeps its own stack instead of recursing.
#pragma once

#include <functional>

#include "core/base/int_array.h"
#include "core/network/submodel.h"

// visit(handle, submodel, children) answers 0 to go on; any other answer ends the walk and is
// returned. A handle that names no submodel is reported on standard error and skipped.
int WalkSubmodels(const KVR_submodelHandler& handler, int root,
                  const std::function<int(int, const KVR_submodel&, const KVR_intArray&)>& visit);
