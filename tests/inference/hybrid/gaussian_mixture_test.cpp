// The Gaussian-mixture numerics: densities, draws, the expectation-maximisation fit and the
// products of mixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/random_deviates.h"
#include "core/values/gaussian_mixture.h"
#include "inference/hybrid/gaussian_mixture_numerics.h"

namespace vorne_test {
namespace {

KVR_gaussianMixture Mixture(const std::vector<KVR_mixtureComponent>& components) {
    KVR_gaussianMixture m;
    m.components = components;
    m.count = static_cast<int>(components.size());
    return m;
}

// n points of weight w at the quantiles of a normal (mean, 1): deterministic, and their
// weighted mean is the mean itself.
void AddNormalPoints(WeightedValueVector& points, double mean, int n, double w) {
    for (int i = 0; i < n; ++i) {
        // The quantile at (i + 0.5) / n by bisection of the normal distribution function.
        double p = (i + 0.5) / n, lo = -10.0, hi = 10.0;
        for (int k = 0; k < 100; ++k) {
            double mid = 0.5 * (lo + hi);
            (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
        }
        points.push_back({mean + 0.5 * (lo + hi), w});
    }
}

TEST(NormalDensity, UsesTheEnginesTwoPi) {
    EXPECT_NEAR(0.398942280388, NormalDensity(0.0, 0.0, 1.0), 1e-12);
    EXPECT_EQ(1.0 / std::sqrt(6.2831853076), NormalDensity(0.0, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(std::exp(-0.5) / std::sqrt(4.0 * 6.2831853076), NormalDensity(3.0, 1.0, 4.0));
}

TEST(GaussianMixture, CopiesKeepTheirOwnRangeOnAssignment) {
    KVR_gaussianMixture source(-5.0, 5.0, 3, 0.01, 2.0);
    source.components[1] = {0.5, 1.0, 2.0};
    KVR_gaussianMixture copy(source);
    EXPECT_EQ(-5.0, copy.low);
    EXPECT_EQ(5.0, copy.high);
    EXPECT_EQ(3, copy.count);
    EXPECT_EQ(0.01, copy.threshold);
    EXPECT_EQ(2.0, copy.prior);
    EXPECT_EQ(1.0, copy.components[1].mean);

    KVR_gaussianMixture target;
    target = source;
    EXPECT_EQ(0.0, target.low);
    EXPECT_EQ(1.0, target.high);
    EXPECT_EQ(3, target.count);
    EXPECT_EQ(3u, target.components.size());
    EXPECT_EQ(0.01, target.threshold);
    EXPECT_EQ(2.0, target.prior);
}

TEST(GaussianMixture, DensityCountsOnlyTheComponentsThatExistAndWeigh) {
    KVR_gaussianMixture m = Mixture({{0.5, 0.0, 1.0}, {1e-7, 0.0, 1.0}, {0.5, 0.0, 1e-8}});
    EXPECT_EQ(0.5 * NormalDensity(0.2, 0.0, 1.0), m.Density(0.2));
    EXPECT_EQ(0.0, Mixture({{1e-7, 0.0, 1.0}, {0.0, 1.0, 1.0}}).Density(0.0));
    m.count = 0;
    EXPECT_EQ(0.0, m.Density(0.0));
    m.count = 50;  // past the components: the loop stops at the end of the array
    EXPECT_EQ(0.5 * NormalDensity(0.2, 0.0, 1.0), m.Density(0.2));
    EXPECT_EQ(0.0, KVR_gaussianMixture().Density(0.3)) << "count 2, no components";

    WeightedValueVector points = {{0.0, 2.0}, {1e6, 1.0}};
    m.count = 1;
    EXPECT_DOUBLE_EQ(2.0 * std::log(0.5 * NormalDensity(0.0, 0.0, 1.0)), m.LogLikelihood(points))
        << "a point of density 0 adds nothing";
    EXPECT_EQ(0.0, m.LogLikelihood({}));
}

TEST(GaussianMixture, SampleChoosesAUsableComponent) {
    // A variance of 0 makes the draw the chosen mean exactly.
    EXPECT_EQ(3.0, Mixture({{1.0, 3.0, 0.0}, {0.0, 7.0, 0.0}}).Sample());
    // Nothing heavier than 0.0001: the first of at least 0.0001 is taken.
    KVR_gaussianMixture light = Mixture({{0.00005, 1.0, 0.0}, {0.0001, 2.0, 0.0}, {0.0001, 9.0, 0.0}});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(2.0, light.Sample());
    // A variance of 100 or more is passed over by the draw, but not by the fall-back.
    KVR_gaussianMixture wide = Mixture({{0.9, 0.0, 100.0}, {0.00005, 5.0, 0.0}});
    for (int i = 0; i < 20; ++i) EXPECT_LE(std::fabs(wide.Sample()), 60.0);
    // No usable component at all: no value.
    EXPECT_TRUE(std::isnan(Mixture({{0.00001, 1.0, 1.0}, {0.5, 1.0, 101.0}}).Sample()));
    EXPECT_TRUE(std::isnan(KVR_gaussianMixture().Sample()));
}

TEST(GaussianMixtureFit, RecoversTwoSeparatedNormals) {
    WeightedValueVector points;
    AddNormalPoints(points, 0.0, 125, 1.0);
    AddNormalPoints(points, 10.0, 125, 1.0);
    KVR_gaussianMixture m;
    m.Fit(points);
    ASSERT_EQ(2u, m.components.size());
    const KVR_mixtureComponent* lo = &m.components[0];
    const KVR_mixtureComponent* hi = &m.components[1];
    if (lo->mean > hi->mean) std::swap(lo, hi);
    EXPECT_NEAR(0.0, lo->mean, 0.1);
    EXPECT_NEAR(10.0, hi->mean, 0.1);
    EXPECT_NEAR(0.5, lo->weight, 0.01);
    EXPECT_NEAR(1.0, lo->variance, 0.2);
}

TEST(GaussianMixtureFit, ThePriorBoundsTheVariancesOfPointsWeighingOne) {
    WeightedValueVector points;
    AddNormalPoints(points, 0.0, 125, 1.0 / 250);
    AddNormalPoints(points, 10.0, 125, 1.0 / 250);
    for (double threshold : {0.001, -1.0}) {
        KVR_gaussianMixture m;
        m.threshold = threshold;
        m.Fit(points);
        ASSERT_EQ(2u, m.components.size());
        for (const KVR_mixtureComponent& c : m.components) EXPECT_GE(c.variance, 10.0);
    }
}

TEST(GaussianMixtureFit, DegenerateInputsKeepTheComponents) {
    const std::vector<KVR_mixtureComponent> before = {{0.3, 1.0, 2.0}, {0.7, 4.0, 5.0}};
    KVR_gaussianMixture m = Mixture(before);
    m.Fit({{1.0, 1.0}});
    ASSERT_EQ(2u, m.components.size());
    EXPECT_EQ(4.0, m.components[1].mean) << "fewer points than components";
    m.count = 0;
    m.Fit({{1.0, 1.0}, {2.0, 1.0}});
    EXPECT_EQ(4.0, m.components[1].mean) << "no component to fit";

    // The last point lies outside both start blocks and beyond the reach of their densities:
    // the fit ends with the start it has, and no NaN gets in.
    KVR_gaussianMixture far;
    far.Fit({{0.0, 1.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {1e6, 1.0}});
    ASSERT_EQ(2u, far.components.size());
    EXPECT_EQ(0.0, far.components[0].mean);
    EXPECT_EQ(1.0, far.components[1].mean);
    EXPECT_EQ(5.0, far.components[0].variance) << "the prior over the block's weight";

    // Equal values start with the prior's variance, not 0.
    KVR_gaussianMixture flat;
    flat.threshold = 1e12;  // the start already counts as converged: no round is made
    flat.Fit({{2.0, 0.5}, {2.0, 0.5}, {3.0, 1.0}, {3.0, 1.0}});
    EXPECT_EQ(2.0, flat.components[0].mean);
    EXPECT_EQ(10.0, flat.components[0].variance);
    EXPECT_EQ(5.0, flat.components[1].variance);
    EXPECT_DOUBLE_EQ(1.0, flat.components[0].weight + flat.components[1].weight);
}

TEST(GaussianMixtureFit, AFitThatNeverConvergesStopsAfterItsRounds) {
    WeightedValueVector points;
    AddNormalPoints(points, 0.0, 10, 1.0);
    AddNormalPoints(points, 3.0, 10, 1.0);
    KVR_gaussianMixture m;
    m.threshold = -1.0;
    m.Fit(points);
    ASSERT_EQ(2u, m.components.size());
    for (const KVR_mixtureComponent& c : m.components) {
        EXPECT_TRUE(std::isfinite(c.mean));
        EXPECT_GT(c.variance, 0.0);
    }
}

TEST(MixtureProducts, WeightsOfTwoSingleNormals) {
    // N(0, 1) x N(2, 1) = N(1, 1/2) scaled by the density of 0 under N(2, 2).
    KVR_gaussianMixture a = Mixture({{1.0, 0.0, 1.0}});
    KVR_gaussianMixture b = Mixture({{1.0, 2.0, 1.0}});
    const MixtureList list = {&a, &b};
    const double expected = NormalDensity(0.0, 2.0, 2.0);
    double w = 0.0, sum = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        sum += SampleMixtureProductIndependent(list, &w);
        EXPECT_NEAR(expected, w, 1e-12);
    }
    EXPECT_NEAR(1.0, sum / n, 4.0 * std::sqrt(0.5 / n));
    SampleMixtureProductSequential(list, &w);
    EXPECT_NEAR(expected, w, 1e-12);
    SampleMixtureProductGibbs(list, &w);
    EXPECT_EQ(1.0, w);
}

TEST(MixtureProducts, DrawsFollowTheProductOfMixtures) {
    // Two modes of which the second mixture keeps only the upper one; the third splits it
    // 0.3 : 0.7 between the products N(4.8, 0.4) and N(5.2, 0.4).
    KVR_gaussianMixture a = Mixture({{0.5, -5.0, 1.0}, {0.5, 5.0, 1.0}});
    KVR_gaussianMixture b = Mixture({{1.0, 5.0, 1.0}});
    KVR_gaussianMixture c = Mixture({{0.3, 4.0, 2.0}, {0.7, 6.0, 2.0}});
    const MixtureList list = {&a, &b, &c};
    const double mean = 0.3 * 4.8 + 0.7 * 5.2;
    for (auto draw : {&SampleMixtureProductIndependent, &SampleMixtureProductSequential,
                      &SampleMixtureProductGibbs}) {
        double weighted = 0.0, total = 0.0, w = 0.0;
        for (int i = 0; i < 20000; ++i) {
            double x = draw(list, &w);
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_GE(w, 0.0);
            weighted += w * x;
            total += w;
        }
        EXPECT_NEAR(mean, weighted / total, 0.1);
    }
}

TEST(MixtureProducts, DegenerateListsGiveNoValue) {
    KVR_gaussianMixture usable = Mixture({{1.0, 0.0, 1.0}});
    KVR_gaussianMixture unusable = Mixture({{0.00001, 0.0, 1.0}});
    for (auto draw : {&SampleMixtureProductIndependent, &SampleMixtureProductSequential,
                      &SampleMixtureProductGibbs}) {
        double w = 5.0;
        EXPECT_TRUE(std::isnan(draw({}, &w)));
        EXPECT_EQ(0.0, w);
        w = 5.0;
        EXPECT_TRUE(std::isnan(draw({&unusable, &usable}, &w)));
        EXPECT_EQ(0.0, w);
        EXPECT_TRUE(std::isnan(draw({&usable, nullptr}, &w)));
    }
}

}  // namespace
}  // namespace vorne_test
