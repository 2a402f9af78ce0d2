// What the hybrid messages, sample nodes and sampler share for their draws: a uniform number
// kept off both ends, the draw of a state from a row of probabilities, and the evaluation of an
// equation element solved for one of its variables.
#pragma once

#include <string>

class KVR_Helement;
class KVR_random;

namespace vorne {

// A uniform draw of the generator with an exact 0 moved to 1e-7 and an exact 1 to 1 - 1e-7,
// so that a running sum reaching it lands on a state with mass.
double NudgedUniform(KVR_random& generator);

// The first state with mass whose running sum of the n probabilities reaches u; when rounding
// leaves every sum below u, the last state with mass. -1 when no state has any.
int DrawStateReaching(const double* p, int n, double u);

// The form of the equation element solved for target, evaluated with the value x bound to
// the variable from and multiplied by its sign. False when the element is no equation, holds
// no such form, or the form gives no number.
bool EvaluateSolvedForm(KVR_Helement* element, const std::string& from, double x,
                        const std::string& target, double* out);

}  // namespace vorne
