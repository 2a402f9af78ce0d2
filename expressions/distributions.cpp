#include "expressions/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorne {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
// Beyond this many draws a binomial sample comes from its normal approximation.
constexpr double kMaxBinomialDraws = 1e6;
// Rejection samplers give up (NaN) after this many refused candidates: with the 15-bit draws
// of the generator some parameters would otherwise keep them busy for ever.
constexpr int kMaxRejections = 10000;

// ln of x^(a-1) (1-x)^(b-1); a power of 0 contributes 0 even at x = 0 or 1.
double LnBetaKernel(double x, double a, double b) {
    double value = 0.0;
    if (a != 1.0) value += (a - 1.0) * std::log(x);
    if (b != 1.0) value += (b - 1.0) * std::log1p(-x);
    return value;
}

double LnBetaFunction(double a, double b) {
    return KVR_LnGamma(a) + KVR_LnGamma(b) - KVR_LnGamma(a + b);
}

// Johnk's method: x = u^(1/a), y = v^(1/b), accepted when x + y <= 1, giving x / (x + y). Worked
// in logarithms, so that small parameters do not underflow both powers to 0.
double JohnkBeta(double a, double b) {
    for (int i = 0; i < kMaxRejections; ++i) {
        double lx = std::log(KVR_Random01()) / a;
        double ly = std::log(KVR_Random01()) / b;
        if (std::isinf(lx) && std::isinf(ly)) continue;
        double top = std::max(lx, ly);
        double lsum = top + std::log(std::exp(lx - top) + std::exp(ly - top));
        if (lsum <= 0.0) return std::exp(lx - lsum);
    }
    return kNaN;
}

double LnWeibull(double x, double l, double k) {
    return std::log(k / l) + (k - 1.0) * std::log(x / l) - std::pow(x / l, k);
}

double LnLognormal(double lnx, double mu, double s) {
    double d = lnx - mu;
    return -d * d / (2 * s * s) - std::log(std::fabs(s)) - lnx - 0.5 * std::log(2 * kPi);
}

}  // namespace

double SampleBernoulli(const KVR_argumentBlock& p) {
    return KVR_Random01() < p.values[0] ? 1.0 : 0.0;
}

double DensityBernoulli(double x, const KVR_argumentBlock& p) {
    if (x == 1.0) return p.values[0];
    if (x == 0.0) return 1.0 - p.values[0];
    return 0.0;
}

void MomentsBernoulli(double* mean, double* variance, const KVR_argumentBlock& p) {
    *mean = p.values[0];
    *variance = p.values[0] * (1.0 - p.values[0]);
}

double SampleBeta(const KVR_argumentBlock& p) {
    double a = p.values[0], b = p.values[1];
    if (!(a > 0.0 && b > 0.0)) return kNaN;
    if (a < 1.0 || b < 1.0) return JohnkBeta(a, b);
    if (a == 1.0 && b == 1.0) return KVR_Random01();
    // Rejection under the peak h = f(m): x = u is taken when u' h < f(x), compared in logs.
    double lnPeak = LnBetaKernel((a - 1.0) / (a + b - 2.0), a, b);
    for (int i = 0; i < kMaxRejections; ++i) {
        double x = KVR_Random01();
        double u = KVR_Random01();
        // u = 0 would take any x whose density is above 0, however far out in the tail: a
        // 15-bit draw is 0 once in 32768, far more often than that tail deserves.
        if (u == 0.0) continue;
        if (LnBetaKernel(x, a, b) > std::log(u) + lnPeak) return x;
    }
    return kNaN;
}

double DensityBeta(double x, const KVR_argumentBlock& p) {
    double a = p.values[0], b = p.values[1];
    if (!(a > 0.0 && b > 0.0) || std::isnan(x)) return kNaN;
    if (x < 0.0 || x > 1.0) return 0.0;
    if (a == 1.0 && b == 1.0) return 1.0;
    if (a >= 1.0 && b >= 1.0)
        return std::exp(LnBetaKernel(x, a, b) - LnBetaKernel((a - 1.0) / (a + b - 2.0), a, b));
    return std::exp(LnBetaKernel(x, a, b) - LnBetaFunction(a, b));
}

void MomentsBeta(double* mean, double* variance, const KVR_argumentBlock& p) {
    double a = p.values[0], b = p.values[1];
    *mean = a / (a + b);
    *variance = a * b / ((a + b) * (a + b) * (a + b + 1.0));
}

double SampleBinomial(const KVR_argumentBlock& p) {
    double n = p.values[0], q = p.values[1];
    if (!std::isfinite(n)) return kNaN;
    if (n <= 0.0) return 0.0;
    double draws = std::ceil(n);
    if (draws > kMaxBinomialDraws) {
        double pr = q > 1.0 ? 1.0 : q > 0.0 ? q : 0.0;  // NaN counts no success, as below
        double value =
            std::round(n * pr + std::sqrt(n * pr * (1.0 - pr)) * KVR_RandomNormal(0.0, 1.0));
        return std::min(std::max(value, 0.0), draws);
    }
    long count = 0;
    for (long i = static_cast<long>(draws); i > 0; --i)
        if (KVR_Random01() < q) ++count;
    return static_cast<double>(count);
}

// A binomial call is a distribution node, but it has no density of its own.
double DensityBinomial(double, const KVR_argumentBlock&) {
    return 0.0;
}

void MomentsBinomial(double* mean, double* variance, const KVR_argumentBlock& p) {
    double n = p.values[0], q = p.values[1];
    *mean = n * q;
    *variance = n * q * (1.0 - q);
}

double SampleExponential(const KVR_argumentBlock& p) {
    return -std::log(KVR_Random01()) / p.values[0];
}

double DensityExponential(double x, const KVR_argumentBlock& p) {
    return x < 0.0 ? 0.0 : std::exp(-p.values[0] * x);
}

void MomentsExponential(double* mean, double* variance, const KVR_argumentBlock& p) {
    *mean = 1.0 / p.values[0];
    *variance = *mean * *mean;
}

double SampleLognormal(const KVR_argumentBlock& p) {
    return std::exp(KVR_RandomNormal(p.values[0], p.values[1]));
}

double DensityLognormal(double x, const KVR_argumentBlock& p) {
    double mu = p.values[0], s = p.values[1];
    if (std::isnan(x)) return kNaN;
    if (x <= 0.0) return 0.0;
    return std::exp(LnLognormal(std::log(x), mu, s) - LnLognormal(mu - s * s, mu, s));
}

void MomentsLognormal(double* mean, double* variance, const KVR_argumentBlock& p) {
    double mu = p.values[0], s = p.values[1];
    *mean = std::exp(mu + s * s / 2.0);
    *variance = (std::exp(s * s) - 1.0) * std::exp(2.0 * mu + s * s);
}

double SampleNormal(const KVR_argumentBlock& p) {
    return KVR_RandomNormal(p.values[0], p.values[1]);
}

double DensityNormal(double x, const KVR_argumentBlock& p) {
    double d = x - p.values[0], s = p.values[1];
    return std::exp(-d * d / (2.0 * s * s)) / (std::fabs(s) * std::sqrt(2.0 * kPi));
}

void MomentsNormal(double* mean, double* variance, const KVR_argumentBlock& p) {
    *mean = p.values[0];
    *variance = p.values[1] * p.values[1];
}

// (minimum a, mode c, maximum b), in the sampler and the density alike.
double SampleTriangular(const KVR_argumentBlock& p) {
    double a = p.values[0], c = p.values[1], b = p.values[2];
    double u = KVR_Random01();
    if (u <= (c - a) / (b - a)) return a + std::sqrt(u * (b - a) * (c - a));
    return b - std::sqrt((1.0 - u) * (b - a) * (b - c));
}

double DensityTriangular(double x, const KVR_argumentBlock& p) {
    double a = p.values[0], c = p.values[1], b = p.values[2];
    if (std::isnan(x) || std::isnan(a) || std::isnan(b) || std::isnan(c)) return kNaN;
    if (x < a || x > b) return 0.0;
    if (x == c) return 1.0;
    return x < c ? (x - a) / (c - a) : (b - x) / (b - c);
}

void MomentsTriangular(double* mean, double* variance, const KVR_argumentBlock& p) {
    double a = p.values[0], b = p.values[1], c = p.values[2];
    *mean = (a + b + c) / 3.0;
    *variance = (a * a + b * b + c * c - a * b - a * c - b * c) / 18.0;
}

double SampleUniform(const KVR_argumentBlock& p) {
    return p.values[0] + (p.values[1] - p.values[0]) * KVR_Random01();
}

double DensityUniform(double x, const KVR_argumentBlock& p) {
    double a = p.values[0], b = p.values[1];
    if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return kNaN;
    double low = std::min(a, b), high = std::max(a, b);
    return x < low || x > high ? 0.0 : 1.0 / (high - low);
}

void MomentsUniform(double* mean, double* variance, const KVR_argumentBlock& p) {
    double a = p.values[0], b = p.values[1];
    *mean = (a + b) / 2.0;
    *variance = (b - a) * (b - a) / 12.0;
}

double SampleWeibull(const KVR_argumentBlock& p) {
    return p.values[0] * std::pow(-std::log(KVR_Random01()), 1.0 / p.values[1]);
}

double DensityWeibull(double x, const KVR_argumentBlock& p) {
    double l = p.values[0], k = p.values[1];
    if (!(l > 0.0 && k > 0.0) || std::isnan(x)) return kNaN;
    if (x < 0.0) return 0.0;
    if (k < 1.0) return std::exp(LnWeibull(x, l, k));
    if (k == 1.0) return std::exp(-x / l);
    double mode = l * std::pow((k - 1.0) / k, 1.0 / k);
    return std::exp(LnWeibull(x, l, k) - LnWeibull(mode, l, k));
}

void MomentsWeibull(double* mean, double* variance, const KVR_argumentBlock& p) {
    double l = p.values[0], k = p.values[1];
    *mean = l * std::exp(KVR_LnGamma(1.0 + 1.0 / k));
    *variance = l * l * std::exp(KVR_LnGamma(1.0 + 2.0 / k)) - *mean * *mean;
}

}  // namespace vorne
