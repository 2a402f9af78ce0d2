/*
 * Supplies the built-in functions of the expression language and the nodes that call them. A name
 * is found by binary search in one sorted table, whose rows hold an arity, an evaluator and, for
 * distributions, a density and a moments function. A node keeps a pointer to its row; to evaluate,
 * it gathers the signed values of its arguments into a KVR_argumentBlock and hands that to the
 * row's function, answering NaN when an argument is missing or there is nothing to call. The
 * random helpers share one generator, so the order of calls decides which numbers each caller
 * gets.
 */
#include "expressions/functions.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/base/ascii.h"
#include "expressions/distributions.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// v truncated toward zero to a 32-bit int; NaN and values outside the int range give INT_MIN,
// without the undefined conversion.
int TruncateToInt(double v) {
    // Both bounds are exact doubles and exclusive, so -2147483648.5 still passes and truncates to
    // INT_MIN. The test is written as a negated range because NaN fails both comparisons and so
    // lands in the early return.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
    return static_cast<int>(v);
}

// The products stop once they are infinite: later factors cannot bring them back.
double Factorial(long long n) {
    if (n < 0) return 0.0;
    double product = 1.0;
    // 0 and 1 skip the loop and give 1. 170! is the last finite result, so the infinity test ends
    // the loop at 171 even when n is near two thousand million.
    for (long long k = 2; k <= n && !std::isinf(product); ++k) product *= static_cast<double>(k);
    return product;
}

double DoubleFactorial(long long n) {
    if (n < 0) return 0.0;
    double product = 1.0;
    // The start has the parity of n: 7 begins at 3 and gives 3*5*7 = 105, 8 begins at 2 and gives
    // 2*4*6*8 = 384. For 0 and 1 the product stays 1.
    for (long long k = 2 + n % 2; k <= n && !std::isinf(product); k += 2)
        product *= static_cast<double>(k);
    return product;
}

// Euclid's algorithm; in 64 bits, so that INT_MIN % -1 cannot arise.
long long GreatestCommonDivisor(long long a, long long b) {
    // For 12 and 18 the pairs run (18, 12), (12, 6), (6, 0), giving 6. Two zeros give 0, which a
    // caller that divides by the result must check.
    while (b != 0) {
        long long rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

bool IsTrue(double v) {
    return v != 0.0;
}  // NaN counts as true

// Evaluators index this array without looking at the count; the arity in the table row is what
// guarantees that the entries they read are filled.
const double* Args(const KVR_argumentBlock& p) {
    return p.values;
}

// The evaluators that wrap one library call pass its special results on: Acos(2) is NaN and Ln(0)
// is minus infinity. Nothing is reported as an error.
double EvalAbs(const KVR_argumentBlock& p) {
    return std::fabs(Args(p)[0]);
}
double EvalAcos(const KVR_argumentBlock& p) {
    return std::acos(Args(p)[0]);
}
double EvalAsin(const KVR_argumentBlock& p) {
    return std::asin(Args(p)[0]);
}
double EvalAtan(const KVR_argumentBlock& p) {
    return std::atan(Args(p)[0]);
}
double EvalAtan2(const KVR_argumentBlock& p) {
    // The first argument is the ordinate, as in the C library: Atan2(1, 0) is pi/2.
    return std::atan2(Args(p)[0], Args(p)[1]);
}
double EvalCos(const KVR_argumentBlock& p) {
    return std::cos(Args(p)[0]);
}
double EvalCosh(const KVR_argumentBlock& p) {
    return std::cosh(Args(p)[0]);
}
double EvalExp(const KVR_argumentBlock& p) {
    return std::exp(Args(p)[0]);
}
double EvalLn(const KVR_argumentBlock& p) {
    return std::log(Args(p)[0]);
}
double EvalLog(const KVR_argumentBlock& p) {
    // The second argument is the base: Log(8, 2) is ln 8 / ln 2, that is 3 up to rounding. A base
    // of 1 divides by zero.
    return std::log(Args(p)[0]) / std::log(Args(p)[1]);
}
double EvalLog10(const KVR_argumentBlock& p) {
    return std::log10(Args(p)[0]);
}
double EvalPi(const KVR_argumentBlock&) {
    return kPi;
}
double EvalPow10(const KVR_argumentBlock& p) {
    return std::pow(10.0, Args(p)[0]);
}
double EvalSin(const KVR_argumentBlock& p) {
    return std::sin(Args(p)[0]);
}
double EvalSinh(const KVR_argumentBlock& p) {
    return std::sinh(Args(p)[0]);
}
double EvalSqr(const KVR_argumentBlock& p) {
    return Args(p)[0] * Args(p)[0];
}
double EvalSqrt(const KVR_argumentBlock& p) {
    return std::sqrt(Args(p)[0]);
}
double EvalSqrtPi(const KVR_argumentBlock& p) {
    // The factor pi is under the root, so SqrtPi(1) is about 1.772.
    return std::sqrt(Args(p)[0] * kPi);
}
double EvalTan(const KVR_argumentBlock& p) {
    return std::tan(Args(p)[0]);
}
double EvalTanh(const KVR_argumentBlock& p) {
    return std::tanh(Args(p)[0]);
}

double EvalSign(const KVR_argumentBlock& p) {
    double x = Args(p)[0];
    // NaN fails both comparisons and gives 0, as both zeros do.
    return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
}

double EvalIf(const KVR_argumentBlock& p) {
    // All three arguments were evaluated before this choice, unlike in KVR_operatorConditional,
    // which evaluates only the branch it takes.
    return IsTrue(Args(p)[0]) ? Args(p)[1] : Args(p)[2];
}

double EvalTrim(const KVR_argumentBlock& p) {
    double x = Args(p)[0], low = Args(p)[1], high = Args(p)[2];
    // Trim(12, 0, 10) gives 10. The lower bound is tested first and so wins if the bounds are
    // crossed, and a NaN x comes back unchanged.
    return x < low ? low : x > high ? high : x;
}

double EvalAnd(const KVR_argumentBlock& p) {
    // Stopping early saves only the scan, since the arguments are already values.
    for (int i = 0; i < p.count; ++i)
        if (!IsTrue(p.values[i])) return 0.0;
    return 1.0;
}

double EvalOr(const KVR_argumentBlock& p) {
    for (int i = 0; i < p.count; ++i)
        if (IsTrue(p.values[i])) return 1.0;
    return 0.0;
}

double EvalXor(const KVR_argumentBlock& p) {
    int trueCount = 0;
    for (int i = 0; i < p.count; ++i) trueCount += IsTrue(p.values[i]);
    // Tests for an odd number of true arguments: three true ones give 1, two give 0.
    return trueCount % 2 ? 1.0 : 0.0;
}

// A NaN after the first argument loses every comparison and is passed over.
double EvalMax(const KVR_argumentBlock& p) {
    // The row's minimum of two arguments makes values[0] certain to exist. A NaN here stays,
    // because no later value compares greater.
    double best = p.values[0];
    for (int i = 1; i < p.count; ++i)
        if (p.values[i] > best) best = p.values[i];
    return best;
}

double EvalMin(const KVR_argumentBlock& p) {
    double best = p.values[0];
    for (int i = 1; i < p.count; ++i)
        if (p.values[i] < best) best = p.values[i];
    return best;
}

double EvalSum(const KVR_argumentBlock& p) {
    double sum = 0.0;
    for (int i = 0; i < p.count; ++i) sum += p.values[i];
    return sum;
}

double EvalSumSq(const KVR_argumentBlock& p) {
    double sum = 0.0;
    for (int i = 0; i < p.count; ++i) sum += p.values[i] * p.values[i];
    return sum;
}

double EvalSwitch(const KVR_argumentBlock& p) {
    int i = TruncateToInt(p.values[0]);
    // Switch(2, 10, 20, 30) picks 20. Selectors below 1 fall to the first choice, 10, and so do
    // NaN and values outside the int range, which arrive as INT_MIN; selectors past the end, such
    // as 9, take the last choice, 30.
    if (i < 1) i = 1;
    return i <= p.count - 1 ? p.values[i] : p.values[p.count - 1];
}

double EvalFact(const KVR_argumentBlock& p) {
    // The fraction is cut off first, so Fact(4.9) is 4! = 24.
    return Factorial(TruncateToInt(p.values[0]));
}

double EvalFactDouble(const KVR_argumentBlock& p) {
    return DoubleFactorial(TruncateToInt(p.values[0]));
}

double EvalCombin(const KVR_argumentBlock& p) {
    // Both counts are 64-bit because n may be INT_MIN, where n - k would overflow an int.
    // Combin(5, 2) is 120 / (2 * 6) = 10.
    long long n = TruncateToInt(std::fabs(p.values[0]));
    long long k = TruncateToInt(std::fabs(p.values[1]));
    return Factorial(n) / (Factorial(k) * Factorial(n - k));
}

double EvalMultinomial(const KVR_argumentBlock& p) {
    long long total = 0;  // 30 ints cannot overflow 64 bits
    double product = 1.0;
    for (int i = 0; i < p.count; ++i) {
        int k = TruncateToInt(p.values[i]);
        total += k;
        // Once infinite, the product is left alone: a later negative count has factorial 0, and
        // infinity times 0 would turn it into NaN.
        if (!std::isinf(product)) product *= Factorial(k);
    }
    // For 2 and 3 this is 5! / (2! * 3!) = 120 / 12 = 10.
    return Factorial(total) / product;
}

double EvalGCD(const KVR_argumentBlock& p) {
    // Sign and fraction are dropped before the search, so GCD(-12, 18.7) is that of 12 and 18,
    // which is 6.
    int a = TruncateToInt(std::fabs(p.values[0]));
    int b = TruncateToInt(std::fabs(p.values[1]));
    return static_cast<double>(GreatestCommonDivisor(a, b));
}

// The product of the two 32-bit ints wraps as 32-bit arithmetic does, without its undefined
// behaviour; LCM(0, 0) has no divisor and is 0.
double EvalLCM(const KVR_argumentBlock& p) {
    int a = TruncateToInt(std::fabs(p.values[0]));
    int b = TruncateToInt(std::fabs(p.values[1]));
    auto product = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    // For 4 and 6 the product is 24 and the divisor 2, giving 12.
    long long divisor = GreatestCommonDivisor(a, b);
    if (divisor == 0) return 0.0;
    return static_cast<double>(static_cast<long long>(product) / divisor);
}

using vorne::DensityBernoulli, vorne::DensityBeta, vorne::DensityBinomial,
    vorne::DensityExponential, vorne::DensityLognormal, vorne::DensityNormal,
    vorne::DensityTriangular, vorne::DensityUniform, vorne::DensityWeibull;
using vorne::MomentsBernoulli, vorne::MomentsBeta, vorne::MomentsBinomial,
    vorne::MomentsExponential, vorne::MomentsLognormal, vorne::MomentsNormal,
    vorne::MomentsTriangular, vorne::MomentsUniform, vorne::MomentsWeibull;
using vorne::SampleBernoulli, vorne::SampleBeta, vorne::SampleBinomial, vorne::SampleExponential,
    vorne::SampleLognormal, vorne::SampleNormal, vorne::SampleTriangular, vorne::SampleUniform,
    vorne::SampleWeibull;

// Sorted by name without regard to case: the lookup is a binary search in that order.
const KVR_functionEntry kFunctionTable[] = {
    {"Abs", 1, EvalAbs, nullptr, nullptr},
    {"Acos", 1, EvalAcos, nullptr, nullptr},
    {"And", -2, EvalAnd, nullptr, nullptr},
    {"Asin", 1, EvalAsin, nullptr, nullptr},
    {"Atan", 1, EvalAtan, nullptr, nullptr},
    {"Atan2", 2, EvalAtan2, nullptr, nullptr},
    {"Bernoulli", 1, SampleBernoulli, DensityBernoulli, MomentsBernoulli},
    {"Beta", 2, SampleBeta, DensityBeta, MomentsBeta},
    {"Binomial", 2, SampleBinomial, DensityBinomial, MomentsBinomial},
    {"Combin", 2, EvalCombin, nullptr, nullptr},
    {"Cos", 1, EvalCos, nullptr, nullptr},
    {"Cosh", 1, EvalCosh, nullptr, nullptr},
    {"Exp", 1, EvalExp, nullptr, nullptr},
    {"Exponential", 1, SampleExponential, DensityExponential, MomentsExponential},
    {"Fact", 1, EvalFact, nullptr, nullptr},
    {"FactDouble", 1, EvalFactDouble, nullptr, nullptr},
    {"GCD", 2, EvalGCD, nullptr, nullptr},
    {"If", 3, EvalIf, nullptr, nullptr},
    {"LCM", 2, EvalLCM, nullptr, nullptr},
    {"Ln", 1, EvalLn, nullptr, nullptr},
    {"Log", 2, EvalLog, nullptr, nullptr},
    {"Log10", 1, EvalLog10, nullptr, nullptr},
    {"Lognormal", 2, SampleLognormal, DensityLognormal, MomentsLognormal},
    {"Max", -2, EvalMax, nullptr, nullptr},
    {"Min", -2, EvalMin, nullptr, nullptr},
    {"Multinomial", -2, EvalMultinomial, nullptr, nullptr},
    {"Normal", 2, SampleNormal, DensityNormal, MomentsNormal},
    {"Or", -2, EvalOr, nullptr, nullptr},
    {"Pi", 0, EvalPi, nullptr, nullptr},
    {"Pow10", 1, EvalPow10, nullptr, nullptr},
    {"Sign", 1, EvalSign, nullptr, nullptr},
    {"Sin", 1, EvalSin, nullptr, nullptr},
    {"Sinh", 1, EvalSinh, nullptr, nullptr},
    {"Sqr", 1, EvalSqr, nullptr, nullptr},
    {"Sqrt", 1, EvalSqrt, nullptr, nullptr},
    {"SqrtPi", 1, EvalSqrtPi, nullptr, nullptr},
    {"Sum", -2, EvalSum, nullptr, nullptr},
    {"SumSq", -2, EvalSumSq, nullptr, nullptr},
    {"Switch", -3, EvalSwitch, nullptr, nullptr},
    {"Tan", 1, EvalTan, nullptr, nullptr},
    {"Tanh", 1, EvalTanh, nullptr, nullptr},
    {"Triangular", 3, SampleTriangular, DensityTriangular, MomentsTriangular},
    {"Trim", 3, EvalTrim, nullptr, nullptr},
    {"Uniform", 2, SampleUniform, DensityUniform, MomentsUniform},
    {"Weibull", 2, SampleWeibull, DensityWeibull, MomentsWeibull},
    {"Xor", -2, EvalXor, nullptr, nullptr},
};
constexpr int kFunctionCount = sizeof kFunctionTable / sizeof kFunctionTable[0];
// Adding or removing a row means changing this number too, and a new row must go in its sorted
// place or the search may miss it.
static_assert(kFunctionCount == 46, "the language has 46 built-ins");

// The row of a function known only by name: nothing to call.
const KVR_functionEntry kUnknownFunctionEntry = {"", -30, nullptr, nullptr, nullptr};

// strcmp after folding ASCII letters to lower case; name holds no NUL.
int CompareNames(const std::string& name, const char* rowName) {
    for (size_t i = 0;; ++i) {
        // Past its end the name supplies a zero, so a prefix sorts first: "log" against "Log10"
        // compares 0 with '1' at index 3 and answers -1. Unsigned bytes make characters above 127
        // sort after ASCII.
        auto a = static_cast<unsigned char>(i < name.size() ? vorne::ToLower(name[i]) : '\0');
        auto b = static_cast<unsigned char>(vorne::ToLower(rowName[i]));
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
}

}  // namespace

// ---- lookup and the generator

const KVR_functionEntry* KVR_GetFunctionTable(int* count) {
    if (count) *count = kFunctionCount;
    return kFunctionTable;
}

const KVR_functionEntry* KVR_FindFunctionEntry(const std::string& name) {
    // A name holding a NUL matches no row (the rows' names end there).
    if (name.find('\0') != std::string::npos) return nullptr;
    // At most six probes for 46 rows. Looking up "ln" tries Lognormal, Cos, GCD and then Ln.
    int low = 0, high = kFunctionCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = CompareNames(name, kFunctionTable[middle].name);
        if (order == 0) return &kFunctionTable[middle];
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

std::unique_ptr<KVR_function> KVR_CreateFunction(const std::string& name) {
    const KVR_functionEntry* entry = KVR_FindFunctionEntry(name);
    if (!entry) return nullptr;
    // A density in the row is what marks a distribution, so a distribution row without one would
    // yield a plain function node. An unknown name answers null.
    if (entry->density) return std::make_unique<KVR_distribution>(entry);
    return std::make_unique<KVR_function>(entry);
}

KVR_random& KVR_ExpressionRandom() {
    // Built on the first call and kept until the program ends; an extra draw anywhere shifts the
    // numbers every later caller receives.
    static KVR_random generator(0);
    return generator;
}

double KVR_Random01() {
    return KVR_ExpressionRandom().Uniform();
}

double KVR_RandomNormal(double mu, double s) {
    KVR_random& generator = KVR_ExpressionRandom();
    // Twelve uniform draws between 0 and 1 have mean 6 and variance 12 * 1/12 = 1, so subtracting
    // 6 gives an approximately standard normal value. Results stay within 6 * s of mu, and each
    // call uses up twelve draws.
    double sum = -6.0;
    for (int i = 0; i < 12; ++i) sum += generator.Uniform();
    return sum * s + mu;
}

// Lanczos approximation of ln Gamma(x) for x > 0; for x = 5 it gives about 3.178, which is ln 24.
// Working in logarithms keeps arguments usable whose Gamma value would overflow a double.
double KVR_LnGamma(double x) {
    static const double kCoefficients[6] = {76.18009172947146,    -86.50532032941678,
                                            24.01409824083091,    -1.231739572450155,
                                            0.001208650973866179, -5.395239384953e-06};
    double t = x + 5.5;
    double series = 1.000000000190015;
    for (int j = 0; j < 6; ++j) series += kCoefficients[j] / (x + 1.0 + j);
    return std::log(2.5066282746310007 * series / x) - (t - (x + 0.5) * std::log(t));
}

// ---- function nodes

int KVR_function::GetArgumentCount() const {
    // A non-negative arity is the exact count, whether or not the slots are filled. A negative one
    // means at least that many, and the count then runs to the first empty slot, so arguments
    // behind a gap are ignored.
    if (entry_->arity >= 0) return entry_->arity > kMaxArguments ? kMaxArguments : entry_->arity;
    int count = 0;
    while (count < kMaxArguments && arguments_[count]) ++count;
    return count;
}

KVR_expression* KVR_function::GetArgument(int i) const {
    return i >= 0 && i < kMaxArguments ? arguments_[i].get() : nullptr;
}

void KVR_function::SetArgument(int i, KVR_expressionPtr argument) {
    // An index out of range destroys the argument, since ownership has already passed to this
    // call.
    if (i >= 0 && i < kMaxArguments) arguments_[i] = std::move(argument);
}

KVR_expressionPtr KVR_function::TakeArgument(int i) {
    if (i < 0 || i >= kMaxArguments) return nullptr;
    // The slot is left empty, so in a function of variable arity taking one argument also hides
    // those after it. Read the count before taking several.
    return std::move(arguments_[i]);
}

void KVR_function::CopyArgumentsTo(KVR_function& copy) const {
    copy.SetSign(sign_);
    // Copies all the slots, not just the counted ones. The target should be newly made, because
    // empty slots here do not clear filled ones there.
    for (int i = 0; i < kMaxArguments; ++i)
        if (arguments_[i]) copy.arguments_[i] = arguments_[i]->Clone();
}

KVR_expressionPtr KVR_function::Clone() const {
    // The row is shared, not copied. A derived class needs its own Clone, or its copies would
    // become plain function nodes.
    auto copy = std::make_unique<KVR_function>(entry_);
    CopyArgumentsTo(*copy);
    return copy;
}

void KVR_function::CollectDistributions(KVR_expressionPtr*, std::vector<KVR_expressionPtr*>& list) {
    int n = GetArgumentCount();
    for (int i = 0; i < n; ++i)
        if (arguments_[i]) arguments_[i]->CollectDistributions(&arguments_[i], list);
}

bool KVR_function::IsDeterministic() const {
    int n = GetArgumentCount();
    // Empty slots are skipped here, so an incomplete call can still count as deterministic.
    for (int i = 0; i < n; ++i)
        if (arguments_[i] && !arguments_[i]->IsDeterministic()) return false;
    return true;
}

void KVR_function::Accept(KVR_variableVisitor& visitor) {
    int n = GetArgumentCount();
    for (int i = 0; i < n; ++i)
        if (arguments_[i]) arguments_[i]->Accept(visitor);
}

bool KVR_function::EvaluateArguments(KVR_argumentBlock& block) const {
    int n = GetArgumentCount();
    // The parser never makes a call with fewer arguments than its row's minimum, but a tree
    // built in code can; the evaluators read the arguments the row promises them.
    if (entry_->arity < 0 && n < -entry_->arity) return false;
    for (int i = 0; i < n; ++i) {
        // With an exact arity the count includes empty slots, so a missing argument shows up here.
        // On false the block may be partly filled and must not be used.
        if (!arguments_[i]) return false;
        block.values[i] = KVR_SignedValue(*arguments_[i]);
    }
    block.count = n;
    return true;
}

double KVR_function::Evaluate() const {
    KVR_argumentBlock block;
    // The evaluator is tested first, so a node without one never evaluates its arguments.
    if (!entry_->evaluate || !EvaluateArguments(block)) return kNaN;
    return entry_->evaluate(block);
}

void KVR_function::AppendText(std::string& out) const {
    out += GetName();
    out += '(';
    int n = GetArgumentCount();
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        // Commas already separate the arguments, so they need no wrapping parentheses. A missing
        // one prints as nothing, as in Log(x,).
        if (arguments_[i]) vorne::AppendSignedText(*arguments_[i], out);
    }
    out += ')';
}

KVR_expressionPtr KVR_distribution::Clone() const {
    auto copy = std::make_unique<KVR_distribution>(GetEntry());
    CopyArgumentsTo(*copy);
    return copy;
}

void KVR_distribution::CollectDistributions(KVR_expressionPtr* self,
                                            std::vector<KVR_expressionPtr*>& list) {
    // Lists its own slot and does not descend into its arguments: replacing this node destroys
    // them, which would leave their slot addresses dangling.
    list.push_back(self);
}

double KVR_distribution::Density(double x) const {
    KVR_argumentBlock block;
    // The same argument block serves sampling, density and moments; x is passed separately and is
    // not one of the arguments.
    if (!GetEntry()->density || !EvaluateArguments(block)) return kNaN;
    return GetEntry()->density(x, block);
}

void KVR_distribution::Moments(double* mean, double* variance) const {
    KVR_argumentBlock block;
    // The row's function always gets real addresses, so either output may be null for the caller.
    // Both results stay NaN when the arguments are incomplete.
    double m = kNaN, v = kNaN;
    if (GetEntry()->moments && EvaluateArguments(block)) GetEntry()->moments(&m, &v, block);
    if (mean) *mean = m;
    if (variance) *variance = v;
}

// All unknown functions share one row, so the name has to live in the node itself.
KVR_unknownFunction::KVR_unknownFunction(std::string name)
    : KVR_function(&kUnknownFunctionEntry), name_(std::move(name)) {}

KVR_expressionPtr KVR_unknownFunction::Clone() const {
    // Built from the name rather than the row, since the shared row cannot tell one unknown
    // function from another.
    auto copy = std::make_unique<KVR_unknownFunction>(name_);
    CopyArgumentsTo(*copy);
    return copy;
}
