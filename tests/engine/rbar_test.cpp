/*
 * Checks rbar, stabvar, stabvar2 and covmiss against plain reference versions written here. load()
 * lays the series out in the global dd, and fill_column() then adds a chronology with counts and
 * flags in column 12 and returns a copy of it. The references work on such copies while the engine
 * changes dd in place, and the two results are compared row by row. load() must come first,
 * because it resets the store. Limits and degenerate input are tested with small sets whose
 * answers can be worked out by hand.
 */
#include "engine/rbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/detdata.h"
#include "engine/splines.h"
#include "common/test_random.h"

using detdata::dd;

namespace {

using TestRandom = testdata::Seeded<0xD1B54A32D192ED03ull>;

// One value per year from fy on, without gaps, so the value for year y is v[y - fy].
struct Series {
    int fy = 0;
    std::vector<double> v;
};

// Series table and dx as the readers leave them.
void load(const std::vector<Series>& set) {
    detdata::reset_store();
    dd.nc = static_cast<int>(set.size());
    // Positions count from 1 and series follow each other without gaps: two series of 60 values
    // start at 1 and 61.
    int pos = 1;
    for (int i = 1; i <= dd.nc; ++i) {
        const Series& s = set[static_cast<std::size_t>(i - 1)];
        dd.fy(i) = s.fy;
        dd.yr(i) = static_cast<int>(s.v.size());
        dd.ly(i) = s.fy + dd.yr(i) - 1;
        dd.ad(i) = pos;
        for (std::size_t k = 0; k < s.v.size(); ++k) dd.dx(pos + static_cast<int>(k)) = s.v[k];
        pos += dd.yr(i);
    }
    // One entry past the last series marks the end, so ad(nc + 1) - 1 is the number of values
    // stored; later tests use it to copy dx.
    dd.ad(dd.nc + 1) = pos;
}

// Both vectors must have the same length. The means are taken first and the sums run over
// deviations, which keeps rounding small enough for the tight tolerances below.
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double ma = 0.0, mb = 0.0;
    for (std::size_t t = 0; t < a.size(); ++t) {
        ma += a[t];
        mb += b[t];
    }
    ma /= n;
    mb /= n;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (std::size_t t = 0; t < a.size(); ++t) {
        sab += (a[t] - ma) * (b[t] - mb);
        saa += (a[t] - ma) * (a[t] - ma);
        sbb += (b[t] - mb) * (b[t] - mb);
    }
    // A constant vector has no variance and gives 0 instead of a division by zero.
    return saa * sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// Pairwise reference: every pair overlapping by 21 years or more, each correlated
// over its common years.
void rbar_reference(const std::vector<Series>& set, double& r, double& sd) {
    std::vector<double> cs;
    for (std::size_t a = 0; a < set.size(); ++a)
        for (std::size_t b = a + 1; b < set.size(); ++b) {
            // The common years run from the later start to the earlier end. Series 1900-1959 and
            // 1860-1919 share 1900 to 1919, which is 20 years and one too few.
            const int y1 = std::max(set[a].fy, set[b].fy);
            const int y2 = std::min(set[a].fy + static_cast<int>(set[a].v.size()),
                                    set[b].fy + static_cast<int>(set[b].v.size())) - 1;
            if (y2 - y1 + 1 < 21) continue;
            std::vector<double> xa, xb;
            for (int y = y1; y <= y2; ++y) {
                xa.push_back(set[a].v[static_cast<std::size_t>(y - set[a].fy)]);
                xb.push_back(set[b].v[static_cast<std::size_t>(y - set[b].fy)]);
            }
            cs.push_back(pearson(xa, xb));
        }
    r = 0.0;
    sd = 0.0;
    // No pair leaves both results 0, and a single pair gives a mean with spread 0, since the
    // divisor n - 1 would be zero.
    if (cs.empty()) return;
    for (double c : cs) r += c;
    r /= static_cast<double>(cs.size());
    if (cs.size() < 2) return;
    double q = 0.0;
    for (double c : cs) q += (c - r) * (c - r);
    sd = std::sqrt(q / static_cast<double>(cs.size() - 1));
}

// Series of a common signal plus independent noise of the same variance.
std::vector<Series> signal_set(TestRandom& rnd, int nseries, double noise) {
    // Long enough for every series: start is at most 150 and k at most 249, so the highest index
    // is 399.
    std::vector<double> signal(400);
    for (double& s : signal) s = rnd.normal();
    std::vector<Series> set;
    for (int i = 0; i < nseries; ++i) {
        Series s;
        const int start = rnd.range(0, 150);
        // Lengths below 21 are wanted too; such a series can form no pair and must not disturb the
        // mean.
        const int n = rnd.range(10, 250);
        s.fy = 1600 + start;
        // Two series are expected to correlate at 1 / (1 + noise * noise), about 0.37 for noise
        // 1.3. The offset 1.0 and the factor 0.3 do not affect it.
        for (int k = 0; k < n; ++k) s.v.push_back(1.0 + 0.3 * (signal[static_cast<std::size_t>(start + k)] + noise * rnd.normal()));
        set.push_back(s);
    }
    return set;
}

// ---- rbar --------------------------------------------------------------------------

TEST(Rbar, MatchesThePairwiseCorrelations) {
    TestRandom rnd;
    const auto set = signal_set(rnd, 40, 1.3);
    load(set);
    double r = 0.0, sd = 0.0, rr = 0.0, rsd = 0.0;
    stand::rbar(dd.dx.data(), r, sd);
    rbar_reference(set, rr, rsd);
    EXPECT_NEAR(r, rr, 1e-12);
    EXPECT_NEAR(sd, rsd, 1e-12);
}

TEST(Rbar, RecoversTheShareOfACommonSignal) {
    // Equal signal and noise variance: the expected correlation is 1/2.
    TestRandom rnd;
    // With 500 common years one correlation near 0.5 scatters by about 0.75 / sqrt(500), or 0.034,
    // which leaves room within the limits of 0.05 for the mean and 0.1 for the spread.
    std::vector<double> signal(500);
    for (double& s : signal) s = rnd.normal();
    std::vector<Series> set(25);
    for (auto& s : set) {
        s.fy = 1500;
        for (double v : signal) s.v.push_back(1.0 + 0.2 * (v + rnd.normal()));
    }
    load(set);
    double r = 0.0, sd = 0.0;
    stand::rbar(dd.dx.data(), r, sd);
    EXPECT_NEAR(r, 0.5, 0.05);
    EXPECT_GT(sd, 0.0);
    EXPECT_LT(sd, 0.1);
}

TEST(Rbar, OverlapLimitAndDegenerateSets) {
    TestRandom rnd;
    std::vector<double> a(60), b(60);
    // b contains a plus noise, so the correlation is neither 0 nor 1 and a shift of the overlap by
    // one year would show.
    for (std::size_t k = 0; k < 60; ++k) {
        a[k] = rnd.uniform();
        b[k] = a[k] + rnd.uniform();
    }
    struct Case {
        int overlap;
        bool pair;
    };
    for (const Case c : {Case{20, false}, Case{21, true}, Case{60, true}}) {
        SCOPED_TRACE(c.overlap);
        // Series 2 starts where its last `overlap` years meet series 1's first.
        std::vector<Series> set = {{1900, a}, {1900 - 60 + c.overlap, b}};
        load(set);
        // Starting values no correlation can have, so an output left unset is noticed.
        double r = -9.0, sd = -9.0;
        stand::rbar(dd.dx.data(), r, sd);
        if (!c.pair) {
            EXPECT_EQ(r, 0.0);  // no pair: 0, not undefined
            EXPECT_EQ(sd, 0.0);
            continue;
        }
        // For overlap 21 series 2 covers 1861 to 1920, so its last 21 values face the first 21 of
        // series 1.
        const std::vector<double> xa(a.begin(), a.begin() + c.overlap);
        const std::vector<double> xb(b.end() - c.overlap, b.end());
        EXPECT_NEAR(r, pearson(xa, xb), 1e-13);
        EXPECT_EQ(sd, 0.0);  // one correlation: no spread
    }
    load({{1900, a}});
    double r = -9.0, sd = -9.0;
    stand::rbar(dd.dx.data(), r, sd);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(sd, 0.0);
}

TEST(Rbar, ExactCorrelationsAndAConstantSeries) {
    std::vector<double> a(30), b(30), c(30), k(30, 0.7);
    for (std::size_t t = 0; t < 30; ++t) {
        a[t] = std::sin(0.7 * static_cast<double>(t)) + 0.01 * static_cast<double>(t);
        b[t] = 3.0 * a[t] + 1.0;
        c[t] = -a[t];
    }
    load({{1800, a}, {1800, b}, {1800, c}});
    double r = 0.0, sd = 0.0;
    stand::rbar(dd.dx.data(), r, sd);
    // The deviations from the mean -1/3 are 4/3, -2/3 and -2/3; their squares sum to 24/9, and
    // divided by 2 that is 4/3, the square of the spread expected next.
    EXPECT_NEAR(r, -1.0 / 3.0, 1e-13);  // +1, -1, -1
    EXPECT_NEAR(sd, std::sqrt(4.0 / 3.0), 1e-13);

    // A constant series correlates 0 with the others instead of making RBar undefined.
    load({{1800, a}, {1800, k}, {1800, b}});
    stand::rbar(dd.dx.data(), r, sd);
    EXPECT_NEAR(r, 1.0 / 3.0, 1e-13);  // +1, 0, 0
    EXPECT_TRUE(std::isfinite(sd));
}

// ---- Variance stabilisation --------------------------------------------------------

// The stabilisation steps on one column, straight from their description.
void stabilise_reference(std::vector<double>& c, const std::vector<int>& ok, const std::vector<int>& num, double rb) {
    // Mean and standard deviation come from the flagged rows only. The divisor k - 1 needs at
    // least two of them.
    double m = 0.0, s = 0.0;
    int k = 0;
    for (std::size_t r = 0; r < c.size(); ++r)
        if (ok[r]) {
            m += c[r];
            ++k;
        }
    m /= k;
    for (std::size_t r = 0; r < c.size(); ++r)
        if (ok[r]) s += (c[r] - m) * (c[r] - m);
    s = std::sqrt(s / (k - 1));
    for (std::size_t r = 0; r < c.size(); ++r) {
        if (ok[r]) {
            // The effective number of series: with rb 0.5, ten series count as 10 / 5.5 = 1.82 and
            // one series as 1. At rb 1 it is 1 for any count.
            const double neff = num[r] / (rb * (num[r] - 1) + 1.0);
            // Deviations grow by the square root of neff, so rows averaged over many series, which
            // vary less, are brought level with thinly covered ones.
            c[r] = m + std::sqrt(neff) * (c[r] - m);
        } else {
            c[r] = 1.0;
        }
    }
    // The scaling has changed mean and spread, so both are taken again, still without the empty
    // rows, and the column is brought back to the first pair.
    double m2 = 0.0, s2 = 0.0;
    for (std::size_t r = 0; r < c.size(); ++r)
        if (ok[r]) m2 += c[r];
    m2 /= k;
    for (std::size_t r = 0; r < c.size(); ++r)
        if (ok[r]) s2 += (c[r] - m2) * (c[r] - m2);
    s2 = std::sqrt(s2 / (k - 1));
    // Empty rows are rescaled with the rest, so they generally end away from the 1.0 set above.
    for (double& v : c) v = m + s * (v - m2) / s2;
}

// A chronology column over the set's span with counts and flags from the set;
// two rows are emptied to give rows without data.
struct Column {
    // Element r - 1 of each vector belongs to row r of the tables.
    std::vector<double> c;
    std::vector<int> ok, num;
};

// Writes the span and column 12 into dd, so it has to follow load(), which would wipe them.
Column fill_column(const std::vector<Series>& set, TestRandom& rnd) {
    // Starting limits outside any year used, so the first series replaces both.
    int fy = 1 << 30, ly = -(1 << 30);
    for (const auto& s : set) {
        fy = std::min(fy, s.fy);
        ly = std::max(ly, s.fy + static_cast<int>(s.v.size()) - 1);
    }
    dd.xfy = fy;
    dd.xly = ly;
    dd.xyr = ly - fy + 1;
    Column col;
    for (int r = 1; r <= dd.xyr; ++r) {
        int n = 0;
        for (const auto& s : set)
            if (fy + r - 1 >= s.fy && fy + r - 1 < s.fy + static_cast<int>(s.v.size())) ++n;
        // In a span of 80 rows these are rows 3 and 40: one near the edge and one in the middle.
        if (r == 3 || r == dd.xyr / 2) n = 0;
        dd.xnum(r, 12) = n;
        dd.cok(r, 12) = n > 0;
        dd.xcrn(r, 12) = n > 0 ? 0.8 + 0.4 * rnd.uniform() : 0.0;
        // Read back from dd, so the reference starts from exactly the values the engine will see.
        col.c.push_back(dd.xcrn(r, 12));
        col.ok.push_back(dd.cok(r, 12));
        col.num.push_back(n);
    }
    return col;
}

TEST(Stabvar, FollowsTheEffectiveSampleSizeFormula) {
    TestRandom rnd;
    const auto set = signal_set(rnd, 30, 1.5);
    load(set);
    Column col = fill_column(set, rnd);
    double rb = 0.0, sd = 0.0;
    rbar_reference(set, rb, sd);
    // Makes sure the set really has something to stabilise; a mean correlation at or below zero
    // would take the path that changes nothing.
    ASSERT_GT(rb, 0.05);
    // Works on the copy in col, so column 12 is still untouched when stabvar() reads it.
    stabilise_reference(col.c, col.ok, col.num, rb);
    stand::stabvar();
    for (int r = 1; r <= dd.xyr; ++r) EXPECT_NEAR(dd.xcrn(r, 12), col.c[static_cast<std::size_t>(r - 1)], 1e-12) << r;
    EXPECT_NEAR(dd.xcrn(3, 12), col.c[2], 1e-12);  // a row without data, rescaled from 1.0
}

TEST(Stabvar, FullCommonSignalKeepsRowsAndSetsEmptyRowsToOne) {
    TestRandom rnd;
    std::vector<double> v(80);
    for (double& x : v) x = rnd.uniform();
    // Six identical series correlate at 1, which makes neff n / n = 1 for every count. No
    // deviation is scaled, mean and spread stay as they were, and the final rescaling returns
    // empty rows to exactly 1.0.
    std::vector<Series> set(6, Series{1700, v});
    load(set);
    Column col = fill_column(set, rnd);
    stand::stabvar();
    for (int r = 1; r <= dd.xyr; ++r) {
        const double expect = col.ok[static_cast<std::size_t>(r - 1)] ? col.c[static_cast<std::size_t>(r - 1)] : 1.0;
        EXPECT_NEAR(dd.xcrn(r, 12), expect, 1e-12) << r;
    }
}

TEST(Stabvar, LeavesTheChronologyAloneWhenNothingCanBeStabilised) {
    TestRandom rnd;
    std::vector<double> v(80), w(80);
    for (std::size_t k = 0; k < 80; ++k) {
        v[k] = rnd.uniform();
        // The mirror image of v correlates at -1 with it, which gives the negative mean for the
        // first case.
        w[k] = -v[k];
    }
    struct Case {
        const char* what;
        std::vector<Series> set;
        bool constant;
        int xyr;
    };
    // Each case takes away one thing the formula needs: a positive mean correlation, a pair, a
    // second row, or a spread in the chronology to rescale by.
    const Case cases[] = {
        {"negative RBar", {{1700, v}, {1700, w}}, false, 0},
        {"no pair", {{1700, v}}, false, 0},
        {"one row", {{1700, v}, {1700, v}}, false, 1},
        {"constant chronology", {{1700, v}, {1700, v}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.set);
        fill_column(c.set, rnd);
        if (c.constant)
            for (int r = 1; r <= dd.xyr; ++r) dd.xcrn(r, 12) = 1.25;
        // Shortened only after fill_column(), which sets xyr from the series.
        if (c.xyr > 0) dd.xyr = c.xyr;
        // All 80 rows are kept even in the one-row case, so a write beyond xyr would show as well.
        std::vector<double> before(dd.xcrn.col(12), dd.xcrn.col(12) + 80);
        stand::stabvar();
        EXPECT_EQ(std::vector<double>(dd.xcrn.col(12), dd.xcrn.col(12) + 80), before);
    }
}

TEST(Stabvar2, StabilisesOnlyTheHighFrequencies) {
    TestRandom rnd;
    auto set = signal_set(rnd, 25, 1.0);
    for (auto& s : set)  // a slow trend common to all series
        for (std::size_t k = 0; k < s.v.size(); ++k) s.v[k] += 0.002 * static_cast<double>(k);
    load(set);
    Column col = fill_column(set, rnd);
    for (int r = 1; r <= dd.xyr; ++r) {  // a slow wave in the chronology
        if (!col.ok[static_cast<std::size_t>(r - 1)]) continue;
        // One wave takes about 251 rows, far longer than the 30-year spline, so it belongs to the
        // slow part, which must come through unscaled.
        dd.xcrn(r, 12) += 0.3 * std::sin(r / 40.0);
        col.c[static_cast<std::size_t>(r - 1)] = dd.xcrn(r, 12);
    }
    const int L = 30;
    // Residuals of 30-year splines, RBar of the residuals.
    std::vector<Series> res = set;
    // Each series is reduced to its deviations from its own spline, so the trend does not raise
    // the correlation used for the fast part.
    for (auto& s : res) {
        std::vector<double> fit(s.v.size());
        stand::splinet(static_cast<int>(s.v.size()), s.v.data(), L, fit.data());
        for (std::size_t k = 0; k < s.v.size(); ++k) s.v[k] -= fit[k];
    }
    double rb = 0.0, sd = 0.0;
    rbar_reference(res, rb, sd);
    ASSERT_GT(rb, 1e-9);
    std::vector<double> low(col.c.size());
    // The flags keep the zeros in the empty rows from pulling the spline down.
    stand::spline_miss(dd.xyr, col.c.data(), L, low.data(), col.ok.data());
    std::vector<double> hf(col.c.size());
    // In an empty row this is only minus the spline, but the reference sets such rows to 1.0
    // before rescaling, so the value does not matter.
    for (std::size_t r = 0; r < hf.size(); ++r) hf[r] = col.c[r] - low[r];
    stabilise_reference(hf, col.ok, col.num, rb);

    // Kept to show that stabvar2() leaves dx as it found it, although the correlation is that of
    // residuals.
    const std::vector<double> dx_before(dd.dx.data(), dd.dx.data() + dd.ad(dd.nc + 1) - 1);
    stand::stabvar2(L);
    for (int r = 1; r <= dd.xyr; ++r)
        EXPECT_NEAR(dd.xcrn(r, 12), hf[static_cast<std::size_t>(r - 1)] + low[static_cast<std::size_t>(r - 1)], 1e-10) << r;
    EXPECT_EQ(dx_before, std::vector<double>(dd.dx.data(), dd.dx.data() + dd.ad(dd.nc + 1) - 1));  // indices kept
}

// ---- covmiss -----------------------------------------------------------------------

TEST(Covmiss, CorrelationOverFlaggedPositions) {
    const std::vector<double> x = {1.0, 2.0, 4.0, 3.0, 7.0, 5.0, 9.0, 2.5, 6.0, 8.0};
    const std::vector<double> y = {2.0, 1.0, 5.0, 4.0, 6.0, 5.5, 10.0, 1.0, 3.0, 9.0};
    // Collects the flagged positions without gaps, so pearson() can serve as the reference.
    auto subset = [&](const std::vector<int>& ok, std::vector<double>& a, std::vector<double>& b) {
        a.clear();
        b.clear();
        for (std::size_t i = 0; i < ok.size(); ++i)
            if (ok[i]) {
                a.push_back(x[i]);
                b.push_back(y[i]);
            }
    };
    struct Case {
        std::vector<int> ok;
        bool usable;
    };
    // The limit lies between four and five flagged positions out of ten.
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true},
        {{1, 0, 1, 0, 1, 0, 1, 0, 0, 0}, false},  // four flagged
        {{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, true},   // five flagged
        {{0, 1, 1, 1, 1, 1, 1, 1, 1, 0}, true},
    };
    for (const Case& c : cases) {
        double r = -9.0;
        int flag = -1;
        stand::covmiss(x.data(), y.data(), c.ok.data(), 10, r, flag);
        if (!c.usable) {
            // 2.0 lies outside the range of a correlation and, together with flag 0, marks that
            // none was computed.
            EXPECT_EQ(r, 2.0);
            EXPECT_EQ(flag, 0);
            continue;
        }
        std::vector<double> a, b;
        subset(c.ok, a, b);
        EXPECT_NEAR(r, pearson(a, b), 1e-14);
        EXPECT_EQ(flag, 1);
    }
    // Fewer than five positions all flagged still give their correlation.
    const int all3[3] = {1, 1, 1};
    double r = 0.0;
    int flag = 0;
    stand::covmiss(x.data(), y.data(), all3, 3, r, flag);
    // Three values are enough when none is missing; the result is 48 / sqrt(42 * 78), about 0.84.
    EXPECT_NEAR(r, pearson({1.0, 2.0, 4.0}, {2.0, 1.0, 5.0}), 1e-14);
    EXPECT_EQ(flag, 1);
}

TEST(Covmiss, DegenerateInputGivesZero) {
    const std::vector<double> c(8, 3.0), y = {1, 2, 3, 4, 5, 6, 7, 9};
    const std::vector<int> ok(8, 1);
    double r = -9.0;
    int flag = -1;
    // Without variance there is no correlation to compute, so the result is 0, yet the flag stays
    // 1, unlike the case of too few flagged positions.
    stand::covmiss(c.data(), y.data(), ok.data(), 8, r, flag);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(flag, 1);
    stand::covmiss(c.data(), y.data(), ok.data(), 0, r, flag);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(flag, 1);
    // A single value equals its own mean, so this too has no variance and gives 0.
    stand::covmiss(y.data(), y.data(), ok.data(), 1, r, flag);
    EXPECT_EQ(r, 0.0);
}

}  // namespace
