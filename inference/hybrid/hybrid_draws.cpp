/*
 * Supplies the uniform number and the state choice that make up a discrete draw, and computes one
 * variable of an equation from another.
 */
#include "inference/hybrid/hybrid_draws.h"

#include <cmath>

#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "definitions/hybrid/helement.h"
#include "expressions/expression.h"

namespace vorne {

double NudgedUniform(KVR_random& generator) {
    double u = generator.Uniform();
    if (u == 0.0) return 1e-7;
    if (u == 1.0) return 1.0 - 1e-7;
    return u;
}

int DrawStateReaching(const double* p, int n, double u) {
    double sum = 0.0;
    for (int s = 0; s < n; ++s) {
        sum += p[s];
        // The mass test matters at u = 0: for p = {0, 0.4, 0.6} the sum reaches u at state 0, yet
        // state 1 is returned.
        if (p[s] > 0.0 && sum >= u) return s;
    }
    for (int s = n - 1; s >= 0; --s)
        if (p[s] > 0.0) return s;
    return -1;
}

bool EvaluateSolvedForm(KVR_Helement* element, const std::string& from, double x,
                        const std::string& target, double* out) {
    auto* equation = dynamic_cast<KVR_equationElement*>(element);
    KVR_expression* form = nullptr;
    if (!equation || equation->FindVariableByName(target, &form) != kNoError || !form)
        return false;
    KVR_AssignVariable(*form, from, x);
    *out = form->Evaluate() * form->GetSign();
    // A NaN has already been written to *out here, so callers test the result before reading it.
    return !std::isnan(*out);
}

}  // namespace vorne
