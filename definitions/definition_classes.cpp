/*
 * Hands the type factory, for each concrete definition class, its type number with one function
 * that makes such a definition and one that copies it, and reports whether that succeeded.
 */
#include "definitions/definition_classes.h"

#include "core/base/status_codes.h"
#include "core/network/type_factory.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/equation/equation.h"
#include "definitions/equation/equation_scc.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/hybrid/def_continuous.h"
#include "definitions/hybrid/def_dchild_hparent.h"
#include "definitions/mau/mau.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "definitions/tables/truth_table.h"

namespace {

// T has to offer a static kType; number and functions come from the same T, so they cannot be
// paired wrongly.
template <class T>
int Register() {
    return KVR_typeFactory::RegisterDefinition(T::kType, &MakeDefinitionOf<T>,
                                               &CopyDefinitionOf<T>);
}

}  // namespace

int KVR_RegisterDefinitionClasses() {
    int status = kNoError;
    // The braced list runs every registration before the loop sees a status, so one failure does
    // not stop the rest; of several failures the last is returned.
    for (int s : {Register<KVR_cpt>(), Register<KVR_truthTable>(), Register<KVR_list>(),
                  Register<KVR_table>(), Register<KVR_noisyMAX>(), Register<KVR_noisyAdder>(),
                  Register<KVR_cast>(), Register<KVR_demorgan>(), Register<KVR_equation>(),
                  Register<KVR_equationSCC>(), Register<KVR_mau>(),
                  Register<KVR_defDchildHparent>(), Register<KVR_defDistribution>(),
                  Register<KVR_defHEquation>()})
        if (s != kNoError) status = s;
    return status;
}
