/*
 * Checks the autoregressive routines in stand against small independent versions written here as
 * plain loops. Series come from a generator with a fixed seed, so a failing run repeats. The first
 * tests pass plain vectors and a coefficient array of 12 places, in which the coefficients start
 * at place 0 and place 11 holds the order. The later tests go through the shared store dd: SetUp
 * clears it, add_series appends series, span derives rows and counts, and only then do the tests
 * call pool, armod or ar_model. Expected values are computed from the same store or from copies
 * taken before a call overwrites them.
 */
#include "engine/autoregression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/detdata.h"

using detdata::dd;

namespace {

using Vd = std::vector<double>;
using Vi = std::vector<int>;

// Index conversion for the int loop counters used below. A negative argument would wrap to a huge
// index, so callers must keep it at 0 or above.
std::size_t ix(int i) { return static_cast<std::size_t>(i); }

// A 64-bit xorshift generator. The state must never be 0, because the shifts and xors would then
// give 0 for ever. Two fresh objects yield the same sequence, which the last test of this group
// relies on to build the same data twice.
struct TestRandom {
    std::uint64_t s = 0xD1B54A32D192ED03ull;
    double uniform() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The top 53 bits are scaled by 2^-53. The added 0.5 keeps the result above 0 even when
        // those bits are all zero, so the logarithm in normal() stays finite.
        return (static_cast<double>(s >> 11) + 0.5) * (1.0 / 9007199254740992.0);
    }
    double normal() {
        // Box-Muller transform: two uniform draws give one normal value, and the matching sine
        // value is not used. The draws happen in the order u, v, so changing this line changes the
        // data of the tests that use it.
        const double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
};

// AR series x_t = sum phi_i x_(t-i) + e_t after a burn-in.
Vd ar_series(TestRandom& rnd, int n, const Vd& phi, double level = 0.0, double sd = 1.0) {
    // The recursion starts from zeros, so the first 200 values still carry that start. They are
    // dropped below by copying only the last n.
    Vd x(ix(n + 200), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t) {
        double v = sd * rnd.normal();
        for (std::size_t i = 0; i < phi.size(); ++i) {
            // Guards the start of the series: at t = 0 no term is added, at t = 1 only the one for
            // i = 0, so the index never falls below 0.
            if (t > i) v += phi[i] * x[t - i - 1];
        }
        x[t] = v;
    }
    Vd out(x.end() - n, x.end());
    // The level is added after the recursion, so the coefficients act on deviations from it and
    // the series varies around exactly this level.
    for (double& v : out) v += level;
    return out;
}

// Lag-one autocorrelation with one mean for the whole series. For {1, 2, 3, 4} the deviations are
// -1.5, -0.5, 0.5, 1.5, giving c0 = 5, c1 = 1.25 and the result 0.25. A constant series would give
// 0/0.
double lag1(const Vd& v) {
    double m = 0;
    for (double x : v) m += x;
    m /= static_cast<double>(v.size());
    double c0 = 0, c1 = 0;
    for (std::size_t t = 0; t < v.size(); ++t) {
        c0 += (v[t] - m) * (v[t] - m);
        if (t > 0) c1 += (v[t] - m) * (v[t - 1] - m);
    }
    return c1 / c0;
}

// Textbook Burg recursion on forward and backward errors of a complete series.
Vd burg_reference(const Vd& x, int order) {
    const std::size_t n = x.size();
    double m = 0;
    for (double v : x) m += v;
    m /= static_cast<double>(n);
    Vd f(n), b(n);
    for (std::size_t t = 0; t < n; ++t) f[t] = b[t] = x[t] - m;
    Vd a;
    for (int k = 1; k <= order; ++k) {
        double num = 0, den = 0;
        // At order k the backward error b[t - 1] exists at the order needed only from t = k on, so
        // each order loses one pair of terms.
        for (std::size_t t = ix(k); t < n; ++t) {
            num += f[t] * b[t - 1];
            den += f[t] * f[t] + b[t - 1] * b[t - 1];
        }
        // Since 2fb cannot exceed f*f + b*b, kappa stays within -1 and 1 apart from rounding. A
        // series with no variation would give 0/0 here, so this reference is used on varying
        // series only.
        const double kappa = 2 * num / den;
        Vd na(ix(k));
        // Levinson step into a new vector: the old coefficients are read from both ends, so
        // updating in place would overwrite values still needed. For k = 2 the single pass gives
        // na[0] = a[0] - kappa * a[0].
        for (int d = 1; d < k; ++d) na[ix(d - 1)] = a[ix(d - 1)] - kappa * a[ix(k - d - 1)];
        na[ix(k - 1)] = kappa;
        a = na;
        // Runs downwards because b[t] is built from b[t - 1]. Going upwards, the next step would
        // read a backward error already raised to the new order.
        for (std::size_t t = n - 1; t >= ix(k); --t) {
            const double ft = f[t], bt = b[t - 1];
            f[t] = ft - kappa * bt;
            b[t] = bt - kappa * ft;
        }
    }
    return a;
}

// ---- memcof, albino, commie ------------------------------------------------------

TEST(Memcof, RecoversAnAr1Coefficient) {
    TestRandom rnd;
    const Vd x = ar_series(rnd, 5000, {0.6}, 1.0, 0.2);
    const Vi ok(x.size(), 1);
    double coef[12];
    // The fourth argument is one more than the order: 2 asks for an AR(1) model, and place 11 then
    // reports 1.
    stand::memcof(x.data(), ok.data(), 5000, 2, coef);
    // The sampling error of the coefficient is about sqrt((1 - 0.36) / 5000) = 0.011, so 0.03
    // leaves room for chance but not for a wrong estimate.
    EXPECT_NEAR(coef[0], 0.6, 0.03);
    EXPECT_EQ(coef[11], 1.0);
}

TEST(Memcof, MatchesTextbookBurgAndLeavesInputUnchanged) {
    TestRandom rnd;
    for (int order : {1, 2, 3, 6}) {
        const Vd x = ar_series(rnd, 300, {0.5, 0.3, -0.2}, 2.0);
        // The routine works on the copy, so x remains as evidence of the input. The comparison is
        // exact because even a change in the last bit would mean that the input was written to.
        Vd copy = x;
        const Vi ok(x.size(), 1);
        double coef[12];
        stand::memcof(copy.data(), ok.data(), 300, order + 1, coef);
        for (std::size_t t = 0; t < x.size(); ++t) ASSERT_EQ(copy[t], x[t]);
        const Vd want = burg_reference(x, order);
        for (int d = 0; d < order; ++d) EXPECT_NEAR(coef[d], want[ix(d)], 1e-12) << order << " " << d;
        EXPECT_EQ(coef[11], order);
    }
}

TEST(Memcof, ConstantAndShortSeriesGiveFiniteModels) {
    // Exactly constant: nothing is left after the mean, and 0/0 gives coefficients 0.
    const Vd c(40, 0.75);
    const Vi ok(40, 1);
    double coef[12];
    // 0.75 and the sum of forty of them, 30, are exact in binary, so the deviations are exactly 0
    // and the expected coefficients can be compared without a tolerance.
    stand::memcof(c.data(), ok.data(), 40, 4, coef);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(coef[d], 0.0);
    EXPECT_EQ(coef[11], 3.0);
    // Constant up to the rounding of its mean: a finite model that keeps it constant.
    Vd d(40, 0.9);
    // 0.9 has no exact binary form, so the mean can miss it by a rounding residue. Equal residues
    // e give 2ee / (ee + ee) = 1 in the Burg quotient instead of 0/0, which is why the
    // coefficients are only required to be finite.
    stand::memcof(d.data(), ok.data(), 40, 3, coef);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(std::isfinite(coef[k]));
    stand::albino(d.data(), ok.data(), 40, coef);
    for (double v : d) EXPECT_NEAR(v, 0.9, 1e-12);
    // Shorter than the order, and no flagged value at all.
    const Vd s = {1.0, 2.0};
    // Asks for order 5 from two values. There are not enough pairs for the higher orders, so no
    // particular coefficients are expected, only finite ones.
    stand::memcof(s.data(), ok.data(), 2, 6, coef);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(coef[k]));
    const Vi none(40, 0);
    // With no flagged value there is nothing to take a mean of, and a plain sum / count would be
    // 0/0. The result must still be finite.
    stand::memcof(c.data(), none.data(), 40, 3, coef);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(std::isfinite(coef[k]));
}

// The flagged mean is 4.7 / 5 = 0.94, so the deviations are 0.26, -0.14, 0, 0.16, -0.34, 0.06. The
// value before the start is estimated as 0.4 * 0.26 = 0.104, which gives v[0] = 0.26 - 0.0416 +
// 0.94 = 1.1584. The missing ring counts as deviation 0 for its successor but is itself returned
// as 1.0, not as the mean.
TEST(Albino, Ar1ResidualsWithBackcast) {
    const Vd x = {1.2, 0.8, 1.5, 1.1, 0.6, 1.0};
    const Vi ok = {1, 1, 0, 1, 1, 1};
    double coef[12] = {};
    coef[0] = 0.4;
    coef[11] = 1.0;
    Vd v = x;
    stand::albino(v.data(), ok.data(), 6, coef);
    const double m = (1.2 + 0.8 + 1.1 + 0.6 + 1.0) / 5.0;
    const Vd w = {1.2 - m, 0.8 - m, 0.0, 1.1 - m, 0.6 - m, 1.0 - m};
    const double back = 0.4 * w[0];
    EXPECT_NEAR(v[0], w[0] - 0.4 * back + m, 1e-15);
    EXPECT_NEAR(v[1], w[1] - 0.4 * w[0] + m, 1e-15);
    EXPECT_EQ(v[2], 1.0);
    EXPECT_NEAR(v[3], w[3] - 0.4 * w[2] + m, 1e-15);
    EXPECT_NEAR(v[4], w[4] - 0.4 * w[3] + m, 1e-15);
    EXPECT_NEAR(v[5], w[5] - 0.4 * w[4] + m, 1e-15);
}

// The flagged mean is 3.7 / 4 = 0.925. Unlike albino, which subtracts a share of the input
// deviations, this filter feeds its own output forward: w1 = 0.275 + 0.4 * 0.11 = 0.319, and w2 =
// -0.125 + 0.4 * 0.319 = 0.0026 uses w1 and not the input 0.275.
TEST(Commie, Ar1PersistenceAddedBack) {
    const Vd x = {1.2, 0.8, 1.5, 1.1, 0.6};
    const Vi ok = {1, 1, 0, 1, 1};
    double coef[12] = {};
    coef[0] = 0.4;
    coef[11] = 1.0;
    Vd v = x;
    stand::commie(v.data(), ok.data(), 5, coef);
    const double m = (1.2 + 0.8 + 1.1 + 0.6) / 4.0;
    double prev = 0.4 * (1.2 - m);  // backcast
    const double w1 = (1.2 - m) + 0.4 * prev;
    const double w2 = (0.8 - m) + 0.4 * w1;
    const double w4 = (1.1 - m) + 0.4 * 0.0;  // a missing point stays 0
    const double w5 = (0.6 - m) + 0.4 * w4;
    EXPECT_NEAR(v[0], w1 + m, 1e-15);
    EXPECT_NEAR(v[1], w2 + m, 1e-15);
    EXPECT_EQ(v[2], 1.0);
    EXPECT_NEAR(v[3], w4 + m, 1e-15);
    EXPECT_NEAR(v[4], w5 + m, 1e-15);
}

// The Burg recursion with missing values step by step as written: mean of the
// flagged values off the flagged values only, sums over all positions, error
// updates only where both neighbours are flagged (1-based vectors, entry 0 unused).
Vd burg_with_gaps_reference(const Vd& x, const Vi& ok, int order) {
    const int n = static_cast<int>(x.size());
    double sum = 0;
    int cnt = 0;
    for (int j = 1; j <= n; ++j) {
        if (ok[ix(j - 1)] != 0) {
            sum += x[ix(j - 1)];
            ++cnt;
        }
    }
    // Needs at least one flagged value, otherwise this is 0/0.
    const double mean = sum / cnt;
    Vd v(ix(n + 1));
    for (int j = 1; j <= n; ++j) v[ix(j)] = ok[ix(j - 1)] != 0 ? x[ix(j - 1)] - mean : x[ix(j - 1)];
    Vd f(ix(n + 1)), b(ix(n + 1));
    // The backward error is stored one place lower than in burg_reference, so both members of a
    // pair share an index. For n = 4 the pairs are (1,2), (2,3), (3,4), and order k sums the first
    // n - k places.
    for (int j = 1; j <= n - 1; ++j) {
        f[ix(j)] = v[ix(j)];
        b[ix(j)] = v[ix(j + 1)];
    }
    std::vector<Vd> phi(ix(order + 1), Vd(ix(order + 1), 0.0));
    for (int k = 1; k <= order; ++k) {
        double num = 0, den = 0;
        for (int j = 1; j <= n - k; ++j) {
            num += f[ix(j)] * b[ix(j)];
            den += f[ix(j)] * f[ix(j)] + b[ix(j)] * b[ix(j)];
        }
        phi[ix(k)][ix(k)] = 2 * num / den;
        // Row k is built from row k - 1, so the earlier orders stay readable during the update.
        // For k = 1 the loop is empty and only the diagonal entry is set.
        for (int d = 1; d <= k - 1; ++d) phi[ix(k)][ix(d)] = phi[ix(k - 1)][ix(d)] - phi[ix(k)][ix(k)] * phi[ix(k - 1)][ix(k - d)];
        for (int j = 1; j <= n - k - 1; ++j) {
            // Position j pairs values j and j + 1, whose flags sit at j - 1 and j. A skipped place
            // keeps its errors from an earlier order, and these still enter the sums of the next
            // one.
            if (ok[ix(j - 1)] == 0 || ok[ix(j)] == 0) continue;
            // The order of these two lines and the upward loop both matter: f[j] needs the old
            // b[j], and b[j] needs f[j + 1] and b[j + 1] before they are updated.
            f[ix(j)] = f[ix(j)] - phi[ix(k)][ix(k)] * b[ix(j)];
            b[ix(j)] = b[ix(j + 1)] - phi[ix(k)][ix(k)] * f[ix(j + 1)];
        }
    }
    return Vd(phi[ix(order)].begin() + 1, phi[ix(order)].end());
}

// Prewhitening (add_back false) or persistence added back (true) as written, with
// a work array of p + n places.
Vd filter_reference(const Vd& x, const Vi& ok, const Vd& phi, bool add_back) {
    const int n = static_cast<int>(x.size());
    const int p = static_cast<int>(phi.size());
    double sum = 0;
    int cnt = 0;
    for (int j = 0; j < n; ++j) {
        if (ok[ix(j)] != 0) {
            sum += x[ix(j)];
            ++cnt;
        }
    }
    const double mean = sum / cnt;
    // Places 1 to p take the backcast values and p + 1 to p + n the series itself; place 0 is
    // unused. Missing rings enter as deviation 0.
    Vd w(ix(p + n + 1), 0.0);
    for (int j = 1; j <= n; ++j) w[ix(p + j)] = ok[ix(j - 1)] != 0 ? x[ix(j - 1)] - mean : 0.0;
    // Each start value is predicted from the p places after it, so the nearest one comes first and
    // the earlier ones build on it. The highest place read is 2p, which means the series must have
    // at least p values.
    for (int c = p; c >= 1; --c) {
        double s = 0;
        for (int i = 1; i <= p; ++i) s += phi[ix(i - 1)] * w[ix(c + i)];
        w[ix(c)] = s;
    }
    Vd out(ix(n));
    if (!add_back) {
        for (int j = 1; j <= n; ++j) {
            double s = 0;
            for (int i = 1; i <= p; ++i) s += phi[ix(i - 1)] * w[ix(p + j - i)];
            // w is not changed in this branch, so each residual is formed from the input
            // deviations and not from earlier residuals.
            out[ix(j - 1)] = ok[ix(j - 1)] != 0 ? w[ix(p + j)] - s + mean : 1.0;
        }
    } else {
        for (int j = 1; j <= n; ++j) {
            if (ok[ix(j - 1)] == 0) {
                out[ix(j - 1)] = 1.0;
                continue;
            }
            double s = 0;
            for (int i = 1; i <= p; ++i) s += phi[ix(i - 1)] * w[ix(p + j - i)];
            // Writing the sum back makes later places see the filtered values, which turns this
            // into a recursive filter. Missing places are skipped before this line, so they stay 0
            // for their successors.
            w[ix(p + j)] += s;
            out[ix(j - 1)] = w[ix(p + j)] + mean;
        }
    }
    return out;
}

TEST(Memcof, MissingValuesFollowTheStepsAsWritten) {
    TestRandom rnd;
    for (int order : {1, 2, 4, 10}) {
        Vd x = ar_series(rnd, 150, {0.5, 0.25}, 1.0, 0.2);
        Vi ok(x.size(), 1);
        for (std::size_t t = 0; t < x.size(); ++t) {
            if (rnd.uniform() < 0.12) {
                ok[t] = 0;
                x[t] = 3.0;  // an unflagged value keeps its value in the sums
            }
        }
        // Clearing the first two flags makes certain that the error update is skipped at places 1
        // and 2, whatever gaps the random draws produce. These two rings keep their flags at 0
        // without getting the value 3.0 here.
        ok[0] = 0;
        ok[1] = 0;
        double coef[12];
        stand::memcof(x.data(), ok.data(), 150, order + 1, coef);
        const Vd want = burg_with_gaps_reference(x, ok, order);
        for (int d = 0; d < order; ++d) EXPECT_NEAR(coef[d], want[ix(d)], 1e-12) << order << " " << d;
        EXPECT_EQ(coef[11], order);
    }
}

TEST(Albino, HigherOrderFiltersWithGapsFollowTheStepsAsWritten) {
    TestRandom rnd;
    const Vd phi = {0.45, -0.2, 0.3};
    double coef[12] = {};
    for (int d = 0; d < 3; ++d) coef[d] = phi[ix(d)];
    coef[11] = 3.0;
    const Vd x = ar_series(rnd, 60, phi, 1.0, 0.2);
    Vi ok(x.size(), 1);
    // Covers a gap among the first three values, which the backcast of an order 3 filter reads, a
    // pair of neighbouring gaps and a gap on the last ring.
    ok[1] = ok[17] = ok[18] = ok[59] = 0;
    Vd white = x, red = x;
    stand::albino(white.data(), ok.data(), 60, coef);
    stand::commie(red.data(), ok.data(), 60, coef);
    const Vd want_white = filter_reference(x, ok, phi, false);
    const Vd want_red = filter_reference(x, ok, phi, true);
    for (std::size_t t = 0; t < x.size(); ++t) {
        EXPECT_NEAR(white[t], want_white[t], 1e-13) << t;
        EXPECT_NEAR(red[t], want_red[t], 1e-13) << t;
    }
}

// Order 5 with three values: the backcast would reach past the end of the series, which
// filter_reference cannot handle, so only finite output is asked for. commie then runs on what
// albino left in v.
TEST(Albino, SeriesShorterThanTheOrderStaysFinite) {
    double coef[12] = {0.3, 0.2, 0.1, 0.1, 0.05, 0, 0, 0, 0, 0, 0, 5.0};
    Vd v = {1.0, 1.4, 0.9};
    const Vi ok(3, 1);
    stand::albino(v.data(), ok.data(), 3, coef);
    for (double x : v) EXPECT_TRUE(std::isfinite(x));
    stand::commie(v.data(), ok.data(), 3, coef);
    for (double x : v) EXPECT_TRUE(std::isfinite(x));
}

// ---- store fixture for pool, armod, ar_model -------------------------------------------

class ArStoreTest : public ::testing::Test {
protected:
    // Also called in the middle of tests that build several data sets, because add_series only
    // appends. Position 1 for the first series is what add_series starts from.
    void SetUp() override {
        detdata::reset_store();
        dd.nc = 0;
        dd.ad(1) = 1;
        dd.krb = 1;
    }
    // Appends one series behind the last one. It relies on ad(i) having been set by SetUp or the
    // previous call, and leaves ad(i + 1) one past its own last ring. An empty ok means that no
    // ring is missing.
    static void add_series(int fy, const Vd& dx, const Vi& ok = {}) {
        const int i = ++dd.nc;
        dd.fy(i) = fy;
        dd.yr(i) = static_cast<int>(dx.size());
        dd.ly(i) = fy + dd.yr(i) - 1;
        for (std::size_t k = 0; k < dx.size(); ++k) {
            const int j = dd.ad(i) + static_cast<int>(k);
            dd.dx(j) = dx[k];
            dd.xok(j) = ok.empty() ? 1 : ok[k];
        }
        dd.ad(i + 1) = dd.ad(i) + dd.yr(i);
    }
    // Span and present counts of column 12, as the span routine leaves them.
    static void span() {
        // Needs at least one series, since it starts from the first. The counts are added to, so
        // calling it twice without SetUp in between would double them.
        int f = dd.fy(1), l = dd.ly(1);
        for (int i = 1; i <= dd.nc; ++i) {
            f = std::min(f, dd.fy(i));
            l = std::max(l, dd.ly(i));
        }
        dd.xfy = f;
        dd.xly = l;
        dd.xyr = l - f + 1;
        for (int i = 1; i <= dd.nc; ++i) {
            for (int k = 0; k < dd.yr(i); ++k) {
                if (dd.xok(dd.ad(i) + k) == 0) continue;
                // Rows count from 1 at the earliest year of the set. With a span from 1690, the
                // first ring of a series starting in 1712 falls on row 23.
                const int r = dd.fy(i) - f + 1 + k;
                dd.xnum(r, 12) += 1;
                dd.cok(r, 12) = 1;
            }
        }
    }
    static Vd ax_of(int i) {
        Vd v;
        for (int j = dd.ad(i); j < dd.ad(i) + dd.yr(i); ++j) v.push_back(dd.ax(j));
        return v;
    }
    static Vd chronology() {
        Vd v;
        for (int r = 1; r <= dd.xyr; ++r) v.push_back(dd.xcrn(r, 12));
        return v;
    }
};

// Pooled autocovariance by the definition: every ordered pair of series.
Vd pooled_reference(int lags) {
    // Works on dd.ax, so pool must have run first to fill it with deviations from the series
    // means. The sums are not divided by the number of products; a common factor would cancel in
    // the coefficients anyway.
    Vd r(ix(lags + 1), 0.0);
    for (int i = 1; i <= dd.nc; ++i) {
        for (int j = 1; j <= dd.nc; ++j) {
            const int y1 = std::max(dd.fy(i), dd.fy(j));
            const int y2 = std::min(dd.ly(i), dd.ly(j));
            for (int l = 0; l <= lags; ++l) {
                // Both years must lie in the overlap of the two series. An overlap of 150 years
                // gives 150 products at lag 0 and 140 at lag 10; without overlap the loop does not
                // run.
                for (int y = y1; y <= y2 - l; ++y) {
                    r[ix(l)] += dd.ax(dd.ad(i) + y - dd.fy(i)) * dd.ax(dd.ad(j) + y + l - dd.fy(j));
                }
            }
        }
    }
    return r;
}

// Yule-Walker solution of order k by Gaussian elimination on the Toeplitz system.
Vd yule_walker(const Vd& r, int k) {
    // Each row holds the k matrix entries and the right side in its last column, so r must reach
    // up to lag k. For k = 1 the solution is simply r[1] / r[0].
    std::vector<Vd> a(ix(k), Vd(ix(k + 1)));
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) a[ix(i)][ix(j)] = r[ix(std::abs(i - j))];
        a[ix(i)][ix(k)] = r[ix(i + 1)];
    }
    for (int c = 0; c < k; ++c) {
        for (int i = c + 1; i < k; ++i) {
            // There is no row exchange, so the elimination depends on nonzero pivots. The pooled
            // sums of varying series used here provide them; an all-zero r would not.
            const double f = a[ix(i)][ix(c)] / a[ix(c)][ix(c)];
            for (int j = c; j <= k; ++j) a[ix(i)][ix(j)] -= f * a[ix(c)][ix(j)];
        }
    }
    Vd phi(ix(k));
    for (int i = k - 1; i >= 0; --i) {
        double s = a[ix(i)][ix(k)];
        for (int j = i + 1; j < k; ++j) s -= a[ix(i)][ix(j)] * phi[ix(j)];
        phi[ix(i)] = s / a[ix(i)][ix(i)];
    }
    return phi;
}

// Akaike's criterion per order from the Yule-Walker solutions: the order the
// search rule picks (lowest so far, ties upwards, ended by the first worse order
// once one above 0 is chosen) and the order of the overall minimum.
struct AicChoice {
    int rule = 0;
    int lowest = 0;
};

AicChoice aic_choice(const Vd& r) {
    Vd aic(11);
    aic[0] = dd.xyr * std::log(r[0]) + 2;
    for (int k = 1; k <= 10; ++k) {
        const Vd phi = yule_walker(r, k);
        // What remains of the variance after the order k prediction. Its logarithm falls as the
        // fit improves, while 2 * (k + 1) charges for each added coefficient.
        double v = r[0];
        for (int m = 0; m < k; ++m) v -= phi[ix(m)] * r[ix(m + 1)];
        aic[ix(k)] = dd.xyr * std::log(v) + 2 * (k + 1);
    }
    AicChoice c;
    double best = aic[0];
    for (int k = 1; k <= 10; ++k) {
        // With criteria 100, 90, 95, 80 for orders 0 to 3, order 1 is taken, order 2 ends the
        // search, and rule is 1 while lowest is 3. While the choice is still 0, a worse order does
        // not end the loop.
        if (c.rule > 0 && aic[ix(k)] > best) break;
        if (aic[ix(k)] <= best) {
            best = aic[ix(k)];
            c.rule = k;
        }
    }
    for (int k = 1; k <= 10; ++k) {
        if (aic[ix(k)] < aic[ix(c.lowest)]) c.lowest = k;
    }
    return c;
}

TEST_F(ArStoreTest, PoolChoosesTheOrderByAkaikeFromThePairSums) {
    TestRandom rnd;
    // Overlapping series of different spans, AR(2) around 1.
    const int starts[] = {1700, 1712, 1690, 1750, 1705, 1731, 1699, 1760};
    const int lengths[] = {220, 150, 300, 90, 180, 260, 45, 130};
    for (int s = 0; s < 8; ++s) {
        add_series(starts[s], ar_series(rnd, lengths[s], {0.5, 0.3}, 1.0, 0.15));
    }
    span();
    double coef[12];
    // Starts at a value that is not an order, so a call that fails to set p is noticed.
    int p = -1;
    stand::pool(coef, p);

    // ax is dx minus each series' own mean.
    for (int i = 1; i <= dd.nc; ++i) {
        double m = 0;
        for (int j = dd.ad(i); j < dd.ad(i + 1); ++j) m += dd.dx(j);
        m /= dd.yr(i);
        for (int j = dd.ad(i); j < dd.ad(i + 1); ++j) ASSERT_NEAR(dd.ax(j), dd.dx(j) - m, 1e-15);
    }

    const Vd r = pooled_reference(10);
    const int want = aic_choice(r).rule;
    // Checks the data and not the routine: if a change to the generator made another order win,
    // this line would tell that apart from a fault in pool.
    EXPECT_EQ(want, 2);
    ASSERT_EQ(p, want);
    EXPECT_EQ(coef[11], want);
    const Vd phi = yule_walker(r, want);
    for (int d = 0; d < want; ++d) EXPECT_NEAR(coef[d], phi[ix(d)], 1e-10);
    EXPECT_NEAR(coef[0], 0.5, 0.08);
    EXPECT_NEAR(coef[1], 0.3, 0.08);
}

TEST_F(ArStoreTest, PoolStopsAtTheFirstWorseOrder) {
    // Partial autocorrelations about 0.4, 0, 0.5: the criterion falls at order 1,
    // rises at 2 and is lowest at 3; the search keeps order 1.
    TestRandom rnd;
    bool tested = false;
    for (int attempt = 0; attempt < 10 && !tested; ++attempt) {
        SetUp();
        for (int s = 0; s < 10; ++s) add_series(1500 + s, ar_series(rnd, 500, {0.4, -0.2, 0.5}, 1.0, 0.2));
        span();
        double coef[12];
        int p = -1;
        stand::pool(coef, p);
        const Vd r = pooled_reference(10);
        const AicChoice want = aic_choice(r);
        // Only data on which the two rules disagree can show that the search stops early. Other
        // draws are passed over, and the test fails at the end if none of the ten qualifies.
        if (want.rule != 1 || want.lowest < 3) continue;
        tested = true;
        EXPECT_EQ(p, 1);
        EXPECT_NEAR(coef[0], r[1] / r[0], 1e-12);
    }
    EXPECT_TRUE(tested);
}

TEST_F(ArStoreTest, PoolRecoversAnAr1Model) {
    TestRandom rnd;
    for (int s = 0; s < 12; ++s) add_series(1800 + 7 * s, ar_series(rnd, 400, {0.6}, 1.0, 0.1));
    span();
    double coef[12];
    int p = -1;
    stand::pool(coef, p);
    EXPECT_EQ(p, 1);
    EXPECT_NEAR(coef[0], 0.6, 0.03);
}

// Both values are exact in binary, so no deviation is left and the pooled variance is 0. The
// quotients for the coefficients would be 0/0, and order 0 is the expected way out.
TEST_F(ArStoreTest, ConstantIndicesGiveOrderZero) {
    add_series(1900, Vd(30, 1.0));
    add_series(1910, Vd(25, 0.75));
    span();
    double coef[12];
    int p = -1;
    stand::pool(coef, p);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(coef[11], 0.0);
}

TEST_F(ArStoreTest, ArmodRecentresAndFloorsMissingRings) {
    TestRandom rnd;
    Vd dx = ar_series(rnd, 120, {0.5}, 1.0, 0.2);
    Vi ok(120, 1);
    ok[30] = 0;
    dx[30] = 5.0;  // a missing ring's value takes part in no model
    add_series(1900, dx, ok);
    add_series(1950, Vd(20, 1.0));
    span();
    double coef[12];
    int p = 0;
    stand::pool(coef, p);
    // albino makes the missing ring 1.0; the recentring then gives 1.0 - mean + 1,
    // the mean taken after the filter over all rings.
    const Vd before = ax_of(1);
    double model[12];
    Vd filtered = before;
    // The argument 2 means order 1, fixed here whatever order pool reported in p.
    stand::memcof(before.data(), ok.data(), 120, 2, model);
    stand::albino(filtered.data(), ok.data(), 120, model);
    // The 1.0 that albino put at the missing ring is part of this mean. As the other values lie
    // around 0 after pool, the missing ring ends up near 2 and not near 1.
    double m = 0;
    for (double v : filtered) m += v;
    m /= 120.0;
    stand::armod(1);
    const Vd after = ax_of(1);
    EXPECT_NEAR(after[30], std::max(0.0, 1.0 - m + 1.0), 1e-14);
    for (std::size_t k = 0; k < after.size(); ++k) {
        EXPECT_NEAR(after[k], std::max(0.0, filtered[k] - m + 1.0), 1e-14);
    }
    // A constant series has nothing left after recentring but 1.0.
    for (double v : ax_of(2)) EXPECT_NEAR(v, 1.0, 1e-15);
}

TEST_F(ArStoreTest, StandardChronologyCopiesTheIndices) {
    add_series(1900, {1.1, 0.9, 1.3});
    add_series(1901, {0.7, 1.2});
    span();
    dd.jrb = 1;
    // A marker in the chronology column: in this mode ar_model must fill ax but leave the
    // chronology as it finds it.
    dd.xcrn(1, 12) = 4.5;
    stand::ar_model();
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(dd.ax(j), dd.dx(j));
    EXPECT_EQ(dd.xcrn(1, 12), 4.5);
}

TEST_F(ArStoreTest, WhiteNoiseResidualChronologyIsThePlainMean) {
    // White noise usually gets order 0 (the criterion may pick 1 by chance); take
    // the first data set of a few for which it does.
    TestRandom rnd;
    bool tested = false;
    for (int attempt = 0; attempt < 10 && !tested; ++attempt) {
        SetUp();
        for (int s = 0; s < 20; ++s) {
            Vd dx(300);
            for (double& v : dx) v = 1.0 + 0.2 * rnd.normal();
            // The first series starts 100 years early; a gap of rows without series
            // lies between the fifth series and the others.
            add_series(s == 0 ? 1500 : (s < 5 ? 1600 + 5 * s : 1950 + s), dx);
        }
        // The first five series end in 1919 at the latest and the others begin in 1955, so rows
        // 421 to 455 (1920 to 1954) hold no series.
        span();
        double coef[12];
        int p = -1;
        stand::pool(coef, p);
        // pool is run here only to learn the order. ar_model is judged against the plain mean just
        // for data that get order 0.
        if (p != 0) continue;
        tested = true;
        dd.jrb = 2;
        stand::ar_model();
        const Vd crn = chronology();
        // Order 0: per row the mean of dx - series mean + 1; 1.0 where no series is present.
        int empty = 0;
        for (int r = 1; r <= dd.xyr; ++r) {
            const int y = dd.xfy + r - 1;
            double s = 0;
            int n = 0;
            for (int i = 1; i <= dd.nc; ++i) {
                if (y < dd.fy(i) || y > dd.ly(i)) continue;
                double m = 0;
                for (int j = dd.ad(i); j < dd.ad(i + 1); ++j) m += dd.dx(j);
                m /= dd.yr(i);
                s += dd.dx(dd.ad(i) + y - dd.fy(i)) - m + 1.0;
                ++n;
            }
            if (n == 0) ++empty;
            const double want = n > 0 ? s / n : 1.0;
            ASSERT_NEAR(crn[ix(r - 1)], want, 1e-12) << "row " << r;
        }
        // Makes sure the rows without a series were really part of the comparison, so that the
        // expected 1.0 was tested at least once.
        EXPECT_GT(empty, 0);
        // For 300 independent values the lag-one correlation has a standard error of about 1 /
        // sqrt(300) = 0.058, so 0.15 allows some two and a half of these.
        EXPECT_LT(std::fabs(lag1(Vd(crn.end() - 300, crn.end()))), 0.15);
    }
    EXPECT_TRUE(tested);
}

TEST_F(ArStoreTest, ResidualIsWhiteAndArsKeepsThePersistence) {
    TestRandom rnd;
    // A common AR(1) signal shared by every series, plus a little noise of their own.
    const Vd signal = ar_series(rnd, 400, {0.7}, 0.0, 0.15);
    // Rebuilds the store from nothing, since ar_model changes it. The noise generator is passed by
    // reference and advances during the build.
    auto build = [&](TestRandom& noise) {
        SetUp();
        for (int s = 0; s < 15; ++s) {
            Vd dx(signal);
            for (double& v : dx) v += 1.0 + 0.05 * noise.normal();
            add_series(1500, dx);
        }
        span();
    };
    // Both start from the same seed, so the two runs of ar_model see identical data and differ
    // only in jrb.
    TestRandom n1, n2;
    build(n1);
    dd.jrb = 2;
    stand::ar_model();
    const Vd res = chronology();
    build(n2);
    dd.jrb = 3;
    stand::ar_model();
    const Vd ars = chronology();
    EXPECT_LT(std::fabs(lag1(res)), 0.1);
    // The shared signal has coefficient 0.7 and the averaged noise is small beside it, so a
    // chronology that keeps its persistence lies well above 0.55 while the residual one stays near
    // 0.
    EXPECT_GT(lag1(ars), 0.55);
    for (double v : ars) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
