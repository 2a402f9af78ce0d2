// Netica equations in the engine's expression language. The right side of a Netica equation
// is parsed by the engine's parser with a table of Netica's function names: each call of one
// is read as a call known only by its name and, once its arguments are read, replaced by the
// engine function of its row with the arguments in the row's order. A Netica distribution
// names the node it describes first; the engine's distributions do not, so that argument is
// dropped.
#include <cstring>
#include <memory>
#include <string>

#include "core/base/status_codes.h"
#include "expressions/expression.h"
#include "expressions/functions.h"
#include "expressions/parser.h"
#include "formats/text/netica/netica_speaker.h"

namespace vorne {

namespace {

// Each engine argument i takes the Netica argument order[i].
const int kDistributionOrder[] = {1, 2, 3, 4};
const int kClipOrder[] = {2, 0, 1};

struct NeticaFunction {
    const char* name;
    int arity;  // of the Netica call; -n: n or more
    const char* engineName;
    const int* order;  // null: the same index
};

// Sorted by byte order of the Netica names, for the binary search.
const NeticaFunction kNeticaFunctions[] = {
    {"BernoulliDist", 2, "Bernoulli", kDistributionOrder},
    {"BetaDist", 3, "Beta", kDistributionOrder},
    {"BinomialDist", 3, "Binomial", kDistributionOrder},
    {"ExponentialDist", 2, "Exponential", kDistributionOrder},
    {"LognormalDist", 3, "Lognormal", kDistributionOrder},
    {"NormalDist", 3, "Normal", kDistributionOrder},
    {"TriangularEnd3Dist", 4, "Triangular", kDistributionOrder},
    {"UniformDist", 3, "Uniform", kDistributionOrder},
    {"WeibullDist", 3, "Weibull", kDistributionOrder},
    {"binomial", 2, "Combin", nullptr},
    {"clip", 3, "Trim", kClipOrder},
    {"plus", -2, "Sum", nullptr},
};

// Case-sensitive: normaldist is no Netica name.
const NeticaFunction* FindNeticaFunction(const std::string& name) {
    size_t lo = 0, hi = sizeof(kNeticaFunctions) / sizeof(kNeticaFunctions[0]);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = std::strcmp(name.c_str(), kNeticaFunctions[mid].name);
        if (c == 0) return &kNeticaFunctions[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return nullptr;
}

class NeticaExpressionParser : public KVR_expressionParser {
  protected:
    bool FindFunction(const std::string& name, std::unique_ptr<KVR_function>& function,
                      int& arity) override {
        const NeticaFunction* row = FindNeticaFunction(name);
        // Engine names may be used in a Netica text as well.
        if (!row) return KVR_expressionParser::FindFunction(name, function, arity);
        function = std::make_unique<KVR_unknownFunction>(name);
        arity = row->arity;
        return true;
    }

    KVR_expressionPtr TranslateFunction(std::unique_ptr<KVR_function> call,
                                        std::string& message) override {
        const NeticaFunction* row = FindNeticaFunction(call->GetName());
        if (!row) return call;
        std::unique_ptr<KVR_function> engine = KVR_CreateFunction(row->engineName);
        if (!engine) {
            message = "Unexpected error in TranslateFunction";
            return nullptr;
        }
        const int n = row->arity >= 0 ? engine->GetArgumentCount() : call->GetArgumentCount();
        for (int i = 0; i < n; ++i)
            engine->SetArgument(i, call->TakeArgument(row->order ? row->order[i] : i));
        // The call goes with what it still holds: a distribution's first argument.
        return engine;
    }
};

}  // namespace

}  // namespace vorne

int KVR_neticaSpeaker::ConvertEquation(const char* equation, std::string& result,
                                       std::string& error) {
    const char* equals = equation ? std::strchr(equation, '=') : nullptr;
    if (!equals) {
        error = "Can't find the '=' sign in equation";
        return kOutOfRange;
    }
    // The left side, the node and its parents in Netica's notation, is not needed.
    vorne::NeticaExpressionParser parser;
    int position = 0;
    KVR_expressionPtr tree = parser.Parse(equals + 1, &error, &position);
    if (!tree) return kOutOfRange;
    result.clear();
    KVR_ExpressionToStringSigned(*tree, result);
    return kNoError;
}
