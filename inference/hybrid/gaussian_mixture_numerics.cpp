#include "inference/hybrid/gaussian_mixture_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/base/random_deviates.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A component lighter than this is never chosen by a draw.
constexpr double kUsableWeight = 0.0001;
// Components at or below this weight (or variance) count for nothing in densities and products.
constexpr double kNegligible = 1e-7;
// The fit's E-step recomputes only the responsibilities of components at least this heavy.
constexpr double kFitWeightFloor = 1e-6;
constexpr int kMaxFitRounds = 5000;
// The variance bounds of the choices: one mixture's own draw, and the products.
constexpr double kSampleVarianceBound = 100.0;
constexpr double kProductVarianceBound = 1000.0;

// A draw of g_mixtureRandom moved off either end by margin: a choice must never land on a
// running sum of exactly 0 or fall past one that rounds below 1.
double DrawInside(double margin) {
    double u = g_mixtureRandom.Uniform();
    if (u == 0.0) return margin;
    if (u == 1.0) return 1.0 - margin;
    return u;
}

// The choice every draw makes among n candidates: the first with weight above kUsableWeight,
// variance below bound and u within the running sum of the weights (the sum counts every
// candidate passed, chosen or not); failing that the first with weight at least kUsableWeight
// and, when checkFallback, variance at most bound. -1 when none qualifies.
template <class Weight, class Variance>
int Choose(int n, double u, double bound, bool checkFallback, Weight weightOf,
           Variance varianceOf) {
    double running = 0.0;
    for (int i = 0; i < n; ++i) {
        double w = weightOf(i);
        running += w;
        if (w > kUsableWeight && varianceOf(i) < bound && u <= running) return i;
    }
    for (int i = 0; i < n; ++i)
        if (weightOf(i) >= kUsableWeight && (!checkFallback || varianceOf(i) <= bound)) return i;
    return -1;
}

// A component of a whole components array chosen by its own weight.
int ChooseComponent(const KVR_gaussianMixture& m, double u, double bound, bool checkFallback) {
    const auto& c = m.components;
    return Choose(
        static_cast<int>(c.size()), u, bound, checkFallback,
        [&c](int i) { return c[static_cast<size_t>(i)].weight; },
        [&c](int i) { return c[static_cast<size_t>(i)].variance; });
}

// Candidates of one step of a product: the product with one component swapped in, and its
// unnormalised weight. One set per thread serves every call, so that a long run of draws
// allocates only when a mixture larger than any before comes along.
struct Candidates {
    std::vector<double> weight, mean, variance;
    void Resize(size_t n) {
        weight.assign(n, 0.0);
        mean.assign(n, 0.0);
        variance.assign(n, 0.0);
    }
    // The chosen candidate of a draw over the normalised weights, -1 when their sum is not
    // positive or none qualifies.
    int Choose(double& sum) const {
        sum = 0.0;
        for (double w : weight) sum += w;
        double u = DrawInside(kNegligible);
        if (!(sum > 0.0)) return -1;
        const double s = sum;
        return ::Choose(
            static_cast<int>(weight.size()), u, kProductVarianceBound, true,
            [this, s](int i) { return weight[static_cast<size_t>(i)] / s; },
            [this](int i) { return variance[static_cast<size_t>(i)]; });
    }
};

// The start of the independent and Gibbs products: one component per mixture and the mean and
// variance of their product.
struct IndependentChoice {
    std::vector<int> labels;
    double mean = 0.0;
    double variance = 0.0;
};

bool ChooseIndependently(const MixtureList& mixtures, IndependentChoice& out) {
    if (mixtures.empty()) return false;
    out.labels.clear();
    for (const KVR_gaussianMixture* m : mixtures) {
        if (!m) return false;
        double u = DrawInside(1e-6);
        int c = ChooseComponent(*m, u, kSampleVarianceBound, true);
        if (c < 0) return false;
        out.labels.push_back(c);
    }
    double precision = 0.0;
    double weightedMeans = 0.0;
    for (size_t j = 0; j < mixtures.size(); ++j) {
        const KVR_mixtureComponent& c = mixtures[j]->components[static_cast<size_t>(out.labels[j])];
        precision += 1.0 / c.variance;
        weightedMeans += c.mean / c.variance;
    }
    out.mean = weightedMeans / precision;
    out.variance = 1.0 / precision;
    return true;
}

// The product of the chosen weights and of their densities at x0, over the product's density
// there.
double ProductWeight(const MixtureList& mixtures, const IndependentChoice& choice, double x0) {
    double weights = 1.0;
    double densities = 1.0;
    for (size_t j = 0; j < mixtures.size(); ++j) {
        const KVR_mixtureComponent& c =
            mixtures[j]->components[static_cast<size_t>(choice.labels[j])];
        weights *= c.weight;
        densities *= NormalDensity(x0, c.mean, c.variance);
    }
    return weights * densities / NormalDensity(x0, choice.mean, choice.variance);
}

double Failed(double* weight) {
    if (weight) *weight = 0.0;
    return kNaN;
}

}  // namespace

namespace vorne {

ComponentProduct MultiplyByNormal(const KVR_mixtureComponent& c, double mc, double vc) {
    ComponentProduct p;
    p.variance = 1.0 / (1.0 / c.variance + 1.0 / vc);
    p.mean = (mc / vc + c.mean / c.variance) * p.variance;
    p.scale = c.weight * NormalDensity(mc, mc, vc) * NormalDensity(mc, c.mean, c.variance);
    p.density = NormalDensity(mc, p.mean, p.variance);
    return p;
}

int UsedCount(const KVR_gaussianMixture& m) {
    return std::max(0, std::min(m.count, static_cast<int>(m.components.size())));
}

}  // namespace vorne

double NormalDensity(double x, double mean, double variance) {
    double d = x - mean;
    return std::exp(-1.0 * d * d / (variance + variance)) / std::sqrt(variance * 6.2831853076);
}

// ---- one mixture ----

double KVR_gaussianMixture::Density(double x) const {
    if (count < 1) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < vorne::UsedCount(*this); ++i) {
        const KVR_mixtureComponent& c = components[static_cast<size_t>(i)];
        if (c.weight > kNegligible && c.variance > kNegligible)
            sum += c.weight * NormalDensity(x, c.mean, c.variance);
    }
    return sum;
}

double KVR_gaussianMixture::LogLikelihood(const WeightedValueVector& points) const {
    const int n = vorne::UsedCount(*this);
    double total = 0.0;
    for (const KVR_weightedValue& p : points) {
        double d = 0.0;
        for (int i = 0; i < n; ++i) {
            const KVR_mixtureComponent& c = components[static_cast<size_t>(i)];
            if (c.weight > kNegligible) d += c.weight * NormalDensity(p.value, c.mean, c.variance);
        }
        if (d != 0.0) total += std::log(d) * p.weight;
    }
    return total;
}

double KVR_gaussianMixture::Sample() const {
    double u = std::min(std::max(g_mixtureRandom.Uniform(), 1e-7), 0.9999999);
    const auto& c = components;
    int chosen = Choose(
        vorne::UsedCount(*this), u, kSampleVarianceBound, true,
        [&c](int i) { return c[static_cast<size_t>(i)].weight; },
        [&c](int i) { return c[static_cast<size_t>(i)].variance; });
    if (chosen < 0) return kNaN;
    const KVR_mixtureComponent& pick = c[static_cast<size_t>(chosen)];
    return GaussianDeviate(pick.mean, pick.variance);
}

void KVR_gaussianMixture::InitialComponents(const WeightedValueVector& points) {
    if (count < 1 || points.size() < static_cast<size_t>(count)) return;
    std::vector<KVR_mixtureComponent> start(static_cast<size_t>(count));
    double sum = 0.0;
    for (KVR_mixtureComponent& c : start) {
        double u = g_mixtureRandom.Uniform();
        if (u == 0.0) u = 0.0001;
        if (u == 1.0) u = 0.9999;
        c.weight = u;
        sum += u;
    }
    // Consecutive blocks of m points; a remainder at the end starts no component. The prior
    // keeps a block of equal values (or of one point) from starting with variance 0.
    const size_t m = points.size() / static_cast<size_t>(count);
    for (size_t b = 0; b < start.size(); ++b) {
        KVR_mixtureComponent& c = start[b];
        c.weight /= sum;
        double sw = 0.0, swv = 0.0;
        for (size_t i = b * m; i < (b + 1) * m; ++i) {
            sw += points[i].weight;
            swv += points[i].weight * points[i].value;
        }
        c.mean = sw != 0.0 ? swv / sw : 0.0;
        double squares = 0.0;
        for (size_t i = b * m; i < (b + 1) * m; ++i) {
            double d = points[i].value - c.mean;
            squares += points[i].weight * d * d;
        }
        c.variance = sw != 0.0 ? (squares + prior) / sw : prior;
    }
    components.swap(start);
}

void KVR_gaussianMixture::Fit(const WeightedValueVector& points) {
    if (count < 1 || points.size() < static_cast<size_t>(count)) return;
    InitialComponents(points);
    const size_t n = points.size();
    const size_t k = static_cast<size_t>(count);
    double totalWeight = 0.0;
    for (const KVR_weightedValue& p : points) totalWeight += p.weight;

    // r[i * k + c]: the responsibility of component c for point i.
    std::vector<double> r(n * k, 0.0);
    std::vector<KVR_mixtureComponent> next(k);
    double likelihood = LogLikelihood(points);
    if (std::fabs(likelihood) <= threshold) return;
    for (int round = 0; round < kMaxFitRounds; ++round) {
        // E-step. A component too light to be recomputed keeps its last responsibility.
        for (size_t i = 0; i < n; ++i) {
            double* ri = &r[i * k];
            double sum = 0.0;
            for (size_t c = 0; c < k; ++c) {
                const KVR_mixtureComponent& comp = components[c];
                if (comp.weight < kFitWeightFloor) continue;
                ri[c] = comp.weight * NormalDensity(points[i].value, comp.mean, comp.variance);
                sum += ri[c];
            }
            // A point no component explains would spread 0/0 through every later round.
            if (!(sum > 0.0)) return;
            for (size_t c = 0; c < k; ++c) ri[c] /= sum;
        }
        // M-step, into a copy.
        for (size_t c = 0; c < k; ++c) {
            double s0 = 0.0, s1 = 0.0;
            for (size_t i = 0; i < n; ++i) {
                double rw = r[i * k + c] * points[i].weight;
                s0 += rw;
                s1 += rw * points[i].value;
            }
            KVR_mixtureComponent& out = next[c];
            out.mean = s0 != 0.0 ? s1 / s0 : 0.0;
            double squares = 0.0;
            for (size_t i = 0; i < n; ++i) {
                double d = points[i].value - out.mean;
                squares += r[i * k + c] * points[i].weight * d * d;
            }
            out.variance = s0 != 0.0 ? (squares + prior) / s0 : 0.0;
            out.weight = totalWeight != 0.0 ? s0 / totalWeight : 0.0;
        }
        components.swap(next);
        double previous = likelihood;
        likelihood = LogLikelihood(points);
        if (std::fabs(likelihood - previous) <= threshold) return;
    }
}

// ---- products of mixtures ----

double SampleMixtureProductIndependent(const MixtureList& mixtures, double* weight) {
    // One per thread, so that its labels keep their memory from draw to draw.
    static thread_local IndependentChoice choice;
    if (!ChooseIndependently(mixtures, choice)) return Failed(weight);
    double x0 = mixtures[0]->components[static_cast<size_t>(choice.labels[0])].mean;
    if (weight) *weight = ProductWeight(mixtures, choice, x0);
    return GaussianDeviate(choice.mean, choice.variance);
}

double SampleMixtureProductSequential(const MixtureList& mixtures, double* weight) {
    if (mixtures.empty() || !mixtures[0]) return Failed(weight);
    double u = DrawInside(1e-6);
    int first = ChooseComponent(*mixtures[0], u, kProductVarianceBound, false);
    if (first < 0) return Failed(weight);
    const KVR_mixtureComponent& c1 = mixtures[0]->components[static_cast<size_t>(first)];
    double m = c1.mean, v = c1.variance;
    const double x0 = m;
    double out = c1.weight;
    double q = c1.weight;
    static thread_local Candidates next;
    for (size_t j = 1; j < mixtures.size(); ++j) {
        if (!mixtures[j]) return Failed(weight);
        const auto& comps = mixtures[j]->components;
        next.Resize(comps.size());
        const double current = NormalDensity(x0, m, v);
        for (size_t c = 0; c < comps.size(); ++c) {
            const KVR_mixtureComponent& comp = comps[c];
            if (comp.weight < kNegligible) continue;
            double vc = 1.0 / (1.0 / v + 1.0 / comp.variance);
            double mc = vc * (m / v + comp.mean / comp.variance);
            next.variance[c] = vc;
            next.mean[c] = mc;
            next.weight[c] = comp.weight * current * NormalDensity(x0, comp.mean, comp.variance) /
                             NormalDensity(x0, mc, vc);
        }
        double sum = 0.0;
        int chosen = next.Choose(sum);
        if (chosen < 0) return Failed(weight);
        const size_t c = static_cast<size_t>(chosen);
        out *= next.weight[c];
        q *= next.weight[c] / sum;
        m = next.mean[c];
        v = next.variance[c];
    }
    if (weight) *weight = out / q;
    return GaussianDeviate(m, v);
}

double SampleMixtureProductGibbs(const MixtureList& mixtures, double* weight) {
    // One per thread, so that its labels keep their memory from draw to draw.
    static thread_local IndependentChoice choice;
    if (!ChooseIndependently(mixtures, choice)) return Failed(weight);
    const double x0 = choice.mean;
    double w = ProductWeight(mixtures, choice, x0);
    static thread_local Candidates next;
    for (int sweep = 0; sweep < 5; ++sweep) {
        for (size_t j = 0; j < mixtures.size(); ++j) {
            const auto& comps = mixtures[j]->components;
            const KVR_mixtureComponent& held = comps[static_cast<size_t>(choice.labels[j])];
            // The share of the held component in the current product, which a swap replaces.
            const double heldShare = held.weight * NormalDensity(x0, held.mean, held.variance) /
                                     NormalDensity(x0, choice.mean, choice.variance);
            next.Resize(comps.size());
            for (size_t c = 0; c < comps.size(); ++c) {
                const KVR_mixtureComponent& comp = comps[c];
                if (comp.weight < kNegligible) continue;
                double vc = 1.0 / (1.0 / comp.variance + 1.0 / choice.variance -
                                   1.0 / held.variance);
                double mc = vc * (comp.mean / comp.variance + choice.mean / choice.variance -
                                  held.mean / held.variance);
                next.variance[c] = vc;
                next.mean[c] = mc;
                double density = NormalDensity(x0, mc, vc);
                if (density == 0.0) continue;
                next.weight[c] =
                    w * (comp.weight * NormalDensity(x0, comp.mean, comp.variance) / density) /
                    heldShare;
            }
            double sum = 0.0;
            int chosen = next.Choose(sum);
            // No usable swap: the held component stays.
            if (chosen < 0) continue;
            const size_t c = static_cast<size_t>(chosen);
            choice.labels[j] = chosen;
            w = next.weight[c];
            choice.mean = next.mean[c];
            choice.variance = next.variance[c];
        }
    }
    if (weight) *weight = 1.0;
    return GaussianDeviate(choice.mean, choice.variance);
}
