/*
 * Checks the row means of stand, arithmetic and biweight, over one group or the whole set,
 * together with their spread, the median and the sort. A test describes its data as Series, load
 * writes them into the shared store dd, and the routine under test fills the chronology columns
 * there. values_by_row regroups the same data without using the store, and the reference functions
 * compute the expected numbers from it. Column g belongs to group g and column 12 to the whole
 * set. load resets the store, so changes to dd must come after it and before the call.
 */
#include "engine/chronology_means.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "common/test_random.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;
using detdata::dd;

namespace {

using TestRandom = testdata::Seeded<0x9E3779B97F4A7C15ull>;

// One measured series from year fy on. An empty ok means no ring is missing; otherwise it needs
// one flag per value.
struct Series {
    int fy = 0;
    std::vector<double> v;
    std::vector<int> ok;
    // Group number, also used as the column of the counts. It must stay from 1 to 11, because
    // column 12 holds the total over the groups.
    int trm = 1;
};

// Loads the series into the store as the readers and the span routine leave it:
// series table, dx and xok, the span, the per-row counts and group ranges.
void load(const std::vector<Series>& set) {
    detdata::reset_store();
    dd.nc = static_cast<int>(set.size());
    int pos = 1;
    // Opposite extremes, so the first series replaces both. An empty set would keep them, and the
    // span computed from them would overflow.
    dd.xfy = 2147483647;
    dd.xly = -2147483647;
    dd.cur = 0;
    for (int i = 1; i <= dd.nc; ++i) {
        const Series& s = set[static_cast<std::size_t>(i - 1)];
        const int n = static_cast<int>(s.v.size());
        dd.fy(i) = s.fy;
        dd.yr(i) = n;
        dd.ly(i) = s.fy + n - 1;
        dd.ad(i) = pos;
        dd.trm(i) = s.trm;
        for (int k = 0; k < n; ++k) {
            dd.dx(pos + k) = s.v[static_cast<std::size_t>(k)];
            dd.xok(pos + k) = s.ok.empty() ? 1 : s.ok[static_cast<std::size_t>(k)];
        }
        pos += n;
        dd.xfy = std::min(dd.xfy, s.fy);
        dd.xly = std::max(dd.xly, dd.ly(i));
        dd.cur = std::max(dd.cur, s.trm);
    }
    // One entry past the last series marks the first free position.
    dd.ad(dd.nc + 1) = pos;
    dd.xyr = dd.xly - dd.xfy + 1;
    for (int g = 1; g <= 12; ++g) {
        // A group without series keeps a first row above its last row, so a loop over its range
        // does nothing.
        dd.xfa(g) = 2147483647;
        dd.xla(g) = -2147483647;
    }
    for (int i = 1; i <= dd.nc; ++i) {
        const int g = dd.trm(i);
        // Group ranges are rows and not years: with a span from 1800, a series that starts in 1830
        // begins at row 31. They follow the extent of the series and take no notice of missing
        // rings.
        dd.xfa(g) = std::min(dd.xfa(g), dd.fy(i) - dd.xfy + 1);
        dd.xla(g) = std::max(dd.xla(g), dd.ly(i) - dd.xfy + 1);
        for (int k = 1; k <= dd.yr(i); ++k) {
            if (dd.xok(dd.ad(i) + k - 1) == 0) continue;
            // k counts from 1 here, so the first ring of the earliest series falls on row 1.
            // Missing rings are skipped and counted in neither the group column nor column 12.
            const int r = dd.fy(i) - dd.xfy + k;
            ++dd.xnum(r, g);
            ++dd.xnum(r, 12);
        }
    }
    for (int r = 1; r <= dd.xyr; ++r)
        for (int g = 1; g <= 12; ++g) dd.cok(r, g) = dd.xnum(r, g) > 0 ? 1 : 0;
}

// The present values per row (series order) of the series in group g (0: all).
std::map<int, std::vector<double>> values_by_row(const std::vector<Series>& set, int g) {
    std::map<int, std::vector<double>> rows;
    int xfy = 2147483647;
    // The first year is taken over the whole set even when one group is asked for; otherwise the
    // rows of a later group would not line up with those in the store.
    for (const Series& s : set) xfy = std::min(xfy, s.fy);
    for (const Series& s : set) {
        // Rows without a present value get no entry in the map, which is how the tests recognise
        // an empty row.
        if (g != 0 && s.trm != g) continue;
        for (std::size_t k = 0; k < s.v.size(); ++k)
            if (s.ok.empty() || s.ok[k] != 0) rows[s.fy - xfy + 1 + static_cast<int>(k)].push_back(s.v[k]);
    }
    return rows;
}

// Reference of the arithmetic routines: mean; standard deviation across series by
// the two-pass sum of squares, floored at 0.001, for four or more values.
void arith_reference(const std::vector<double>& v, double& mean, double& sd) {
    const double n = static_cast<double>(v.size());
    double s = 0.0;
    for (double x : v) s += x;
    mean = s / n;
    double q = 0.0;
    for (double x : v) q += (x - mean) * (x - mean);
    // The floor applies to the sum of squares before the division. Four equal values therefore
    // give sqrt(0.001 / 3) = 0.018 and not 0, while three values give 0 whatever their spread.
    sd = v.size() > 3 ? std::sqrt(std::max(q, 0.001) / (n - 1.0)) : 0.0;
}

// Straightforward biweight: median, MAD, the iteration with a fixed scale.
struct Biweight {
    double mean = 0.0, se = 0.0;
    // Stays true on the early returns for small or constant samples, where no iteration is needed.
    // Only ten passes without a small enough step clear it.
    bool converged = true;
};

// Takes the vector by value, so sorting does not disturb the caller's order. For {4, 1, 9, 2} the
// middle values are 2 and 4 and the result is 3. The vector must not be empty.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

Biweight biweight_reference(const std::vector<double>& x, double c) {
    Biweight b;
    const std::size_t n = x.size();
    if (n == 1) {
        b.mean = x[0];
        return b;
    }
    const double med = median_of(x);
    std::vector<double> dev;
    for (double v : x) dev.push_back(std::fabs(v - med));
    const double mad = median_of(dev);
    b.mean = med;
    // Up to five values the median itself is the mean, and 1.5 times the MAD stands in for the
    // standard error.
    if (n <= 5) {
        b.se = 1.5 * mad;
        return b;
    }
    // Leaves before the scale is formed: a MAD of 0 would make s zero and the quotients below
    // undefined.
    if (mad <= 1e-6) {
        b.se = mad;
        return b;
    }
    const double s = c * mad;
    double t = med;
    for (int iter = 0; iter < 10; ++iter) {
        double num = 0.0, den = 0.0;
        for (double v : x) {
            const double u = (v - t) / s;
            // Values at least s away from the current centre get no weight. With c = 7.5 and a MAD
            // of 0.05 that is a distance of 0.375.
            if (std::fabs(u) >= 1.0) continue;
            num += u * std::pow(1.0 - u * u, 2);
            // The derivative of the term added to num, so the step below is a Newton step towards
            // the point where the weighted deviations cancel.
            den += (1.0 - u * u) * (1.0 - 5.0 * u * u);
        }
        const double tn = t + s * num / den;
        b.mean = tn;
        // On the last pass the mean is the new centre tn, but the standard error uses the old
        // centre t together with the den computed for it. Mixing tn into the loop below would give
        // slightly different numbers.
        if (std::fabs(tn - t) <= 0.001) {
            double top = 0.0;
            for (double v : x) {
                const double u = (v - t) / s;
                if (std::fabs(u) >= 1.0) continue;
                top += (v - t) * (v - t) * std::pow(1.0 - u * u, 4);
            }
            b.se = std::sqrt(static_cast<double>(n) * top / (den * (den - 1.0)));
            return b;
        }
        t = tn;
    }
    b.converged = false;
    return b;
}

// A random data set: overlapping series with a few missing rings, in three groups.
std::vector<Series> random_set(TestRandom& rnd, int nseries, bool missing) {
    std::vector<Series> set;
    for (int i = 0; i < nseries; ++i) {
        Series s;
        s.fy = 1800 + rnd.range(0, 60);
        const int n = rnd.range(25, 120);
        for (int k = 0; k < n; ++k) {
            s.v.push_back(0.4 + 1.2 * rnd.uniform());
            // When missing is false the second test is not evaluated and draws no random number,
            // so the two settings produce different series from the same seed.
            s.ok.push_back(missing && rnd.uniform() < 0.05 ? 0 : 1);
        }
        // Groups are dealt out in turn, so 15 series give five in each of the groups 1, 2 and 3.
        s.trm = 1 + i % 3;
        set.push_back(s);
    }
    return set;
}

class ChronologyMeansTest : public testkit::HeadlessScreenTest {};

// ---- Arithmetic means ----------------------------------------------------------

TEST_F(ChronologyMeansTest, ArithMeanMatchesPerRowMeanAndSpread) {
    TestRandom rnd;
    const auto set = random_set(rnd, 14, true);
    load(set);
    dd.xcrn(dd.xyr + 3, 12) = 99.0;  // rows past the span are cleared too
    stand::arith_mean(dd.dx.data());
    const auto rows = values_by_row(set, 0);
    for (int r = 1; r <= dd.xyr; ++r) {
        SCOPED_TRACE(r);
        auto it = rows.find(r);
        // A row without a present ring must come out as 0 here, unlike in the robust mean, where
        // the same case gives 1.0.
        if (it == rows.end()) {
            EXPECT_EQ(dd.xcrn(r, 12), 0.0);
            EXPECT_EQ(dd.xcsd(r, 12), 0.0);
            continue;
        }
        double mean = 0.0, sd = 0.0;
        arith_reference(it->second, mean, sd);
        EXPECT_NEAR(dd.xcrn(r, 12), mean, 1e-12);
        EXPECT_NEAR(dd.xcsd(r, 12), sd, 1e-10);
    }
    EXPECT_EQ(dd.xcrn(dd.xyr + 3, 12), 0.0);
}

TEST_F(ChronologyMeansTest, ArithMeanSpreadNeedsFourSeriesAndIsFloored) {
    // Rows 1..30: three series; rows 31..60: four identical series.
    std::vector<Series> set(4);
    for (int i = 0; i < 3; ++i) {
        set[static_cast<std::size_t>(i)].fy = 1901;
        for (int k = 0; k < 60; ++k) set[static_cast<std::size_t>(i)].v.push_back(k < 30 ? 1.0 + 0.1 * i : 0.8);
    }
    set[3].fy = 1931;
    set[3].v.assign(30, 0.8);
    load(set);
    stand::arith_mean(dd.dx.data());
    EXPECT_NEAR(dd.xcrn(10, 12), 1.1, 1e-14);
    // The three values 1.0, 1.1 and 1.2 do differ, so the 0 comes from the rule on the number of
    // values and not from a lack of spread.
    EXPECT_EQ(dd.xcsd(10, 12), 0.0);  // three series: no spread
    EXPECT_NEAR(dd.xcrn(40, 12), 0.8, 1e-14);
    EXPECT_NEAR(dd.xcsd(40, 12), std::sqrt(0.001 / 3.0), 1e-14);
}

TEST_F(ChronologyMeansTest, ArithMeansFillGroupColumnsAndLeaveColumn12Empty) {
    TestRandom rnd;
    const auto set = random_set(rnd, 15, true);
    load(set);
    // A leftover value that the call must clear, since the loop at the end expects column 12 to be
    // empty.
    dd.xcrn(5, 12) = 7.0;
    stand::arith_means();
    for (int g = 1; g <= 3; ++g) {
        const auto rows = values_by_row(set, g);
        for (int r = 1; r <= dd.xyr; ++r) {
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << r);
            auto it = rows.find(r);
            if (it == rows.end()) {
                EXPECT_EQ(dd.xcrn(r, g), 0.0);
                continue;
            }
            double mean = 0.0, sd = 0.0;
            arith_reference(it->second, mean, sd);
            EXPECT_NEAR(dd.xcrn(r, g), mean, 1e-12);
            EXPECT_NEAR(dd.xcsd(r, g), sd, 1e-10);
        }
    }
    for (int r = 1; r <= dd.xyr; ++r) {
        EXPECT_EQ(dd.xcrn(r, 12), 0.0);
        EXPECT_EQ(dd.xcsd(r, 12), 0.0);
    }
}

TEST_F(ChronologyMeansTest, ArithMeansDividedDivideEveryRingOnceBeforeTheMeans) {
    // Every ring position (absent rings and a hole between series too) is divided
    // by m exactly once, and the group means are those of the quotients; with the
    // series one after another and with a hole that no series holds.
    struct Case {
        const char* what;
        int hole;  // free positions put after the first series
        int threads;
    };
    const Case cases[] = {{"one after another", 0, 1}, {"one after another", 0, 4},
                          {"hole after the first series", 3, 1}, {"hole after the first series", 3, 4}};
    const double m = 1.37;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.threads << " threads");
        TestRandom rnd;
        auto set = random_set(rnd, 15, true);
        load(set);
        if (c.hole > 0) {
            // Moves everything from the second series on up by c.hole positions. If the second
            // series began at 41 and the hole is 3, it now begins at 44, and positions 41 to 43
            // hold 5.0 and are flagged missing.
            const int from = dd.ad(2);
            const int last = detdata::rings_in_store();
            // Goes from the top down because source and target overlap; going upwards would
            // overwrite rings not yet moved.
            for (int p = last; p >= from; --p) {
                dd.dx(p + c.hole) = dd.dx(p);
                dd.xok(p + c.hole) = dd.xok(p);
            }
            for (int p = from; p < from + c.hole; ++p) {
                dd.dx(p) = 5.0;
                dd.xok(p) = 0;
            }
            // Runs to nc + 1 so that the end marker moves along with the series.
            for (int i = 2; i <= dd.nc + 1; ++i) dd.ad(i) += c.hole;
        }
        // Asked again after the shift, because the table of positions has changed since last was
        // read.
        const int nring = detdata::rings_in_store();
        std::vector<double> before(dd.dx.data(), dd.dx.data() + nring);
        // The set gets the same single division, so the reference means are computed from
        // quotients and not by dividing finished means.
        for (Series& s : set)
            for (double& v : s.v) v /= m;

        stand::set_thread_count(c.threads);
        stand::arith_means_divided(m);
        // Set back before the checks so that the thread count of one case does not carry over into
        // the next.
        stand::set_thread_count(0);

        // Exact comparison: one division of the old value has exactly one rounded result. Dividing
        // twice would show at once, and multiplying by 1 / m could differ in the last bit.
        for (int p = 1; p <= nring; ++p) ASSERT_EQ(dd.dx(p), before[static_cast<std::size_t>(p - 1)] / m) << p;
        for (int g = 1; g <= 3; ++g) {
            for (const auto& [r, v] : values_by_row(set, g)) {
                double mean = 0.0, sd = 0.0;
                arith_reference(v, mean, sd);
                EXPECT_NEAR(dd.xcrn(r, g), mean, 1e-12) << "group " << g << " row " << r;
                EXPECT_NEAR(dd.xcsd(r, g), sd, 1e-10) << "group " << g << " row " << r;
            }
        }
    }
}

TEST_F(ChronologyMeansTest, ArithMeanIgnoresRingsPastTheLastRow) {
    // A span that puts rings past row 10000 (a damaged span) must not write past
    // the table: ring 10 falls on the last row, rings 11..30 beyond it.
    std::vector<Series> set(1);
    set[0].fy = 1900;
    set[0].v.assign(30, 1.0);
    load(set);
    // Ring k now falls on row max_rows - 10 + k, so ring 10 lands on the last row. The counts were
    // made by load with the true span and are not updated, hence no count on that row.
    dd.xfy = 1900 - detdata::max_rows + 10;
    dd.xyr = detdata::max_rows;
    stand::arith_mean(dd.dx.data());
    EXPECT_EQ(dd.xcrn(detdata::max_rows, 12), 1.0);  // the sum: no count on that row
}

// ---- Spread of the indices -----------------------------------------------------

TEST_F(ChronologyMeansTest, CrnSdevActsOnlyForMultiGroupWithCrnAdjustment) {
    TestRandom rnd;
    const auto set = random_set(rnd, 12, true);
    // Among these four pairs the routine acts only where both settings are at least 2, so each of
    // the first two cases has one setting that must hold it back.
    const int cases[4][3] = {{1, 2, 0}, {2, 1, 0}, {2, 2, 1}, {3, 3, 1}};  // src, bfc, acts
    for (const auto& c : cases) {
        load(set);
        dd.src = c[0];
        dd.bfc = c[1];
        // No standard deviation can be negative, so -5.0 shows whether a row was written. In the
        // acting cases it must also be replaced by 0 on rows with three values or fewer.
        for (int r = 1; r <= dd.xyr; ++r) dd.xcsd(r, 12) = -5.0;
        stand::crn_sdev();
        const auto rows = values_by_row(set, 0);
        for (int r = 1; r <= dd.xyr; ++r) {
            if (c[2] == 0) {
                EXPECT_EQ(dd.xcsd(r, 12), -5.0);
                continue;
            }
            auto it = rows.find(r);
            double expect = 0.0;
            if (it != rows.end() && it->second.size() > 3) {
                double mean = 0.0, q = 0.0;
                for (double v : it->second) mean += v;
                mean /= static_cast<double>(it->second.size());
                for (double v : it->second) q += (v - mean) * (v - mean);
                // No floor on the sum of squares here, in contrast to arith_reference: equal
                // values must give exactly 0.
                expect = std::sqrt(q / static_cast<double>(it->second.size() - 1));
            }
            EXPECT_NEAR(dd.xcsd(r, 12), expect, 1e-10) << "row " << r;
        }
    }
}

TEST_F(ChronologyMeansTest, CrnSdevOfIdenticalValuesIsZeroNotNaN) {
    // Values whose squares leave a negative rounding residue in S2 - S1^2/n.
    std::vector<Series> set(7);
    for (auto& s : set) {
        s.fy = 1950;
        s.v.assign(25, 0.1 + 0.2);
    }
    // Seven values per row are enough for the spread to be computed, so the 0 expected below
    // cannot come from the rule for rows with few values.
    load(set);
    dd.src = 2;
    dd.bfc = 2;
    stand::crn_sdev();
    for (int r = 1; r <= dd.xyr; ++r) EXPECT_EQ(dd.xcsd(r, 12), 0.0);
}

// ---- Biweight ------------------------------------------------------------------

TEST_F(ChronologyMeansTest, BiwgtMatchesReferenceOnRandomSamples) {
    TestRandom rnd;
    for (int trial = 0; trial < 300; ++trial) {
        // Starts at 6 because five values or fewer take the short path without iteration, which
        // has its own test below.
        const int n = rnd.range(6, 250);
        std::vector<double> x;
        for (int i = 0; i < n; ++i) {
            // Three uniform draws less 1.5 give a bell-like shape around 1 that stays between 0.55
            // and 1.45. The next line moves some values upwards only, so the samples are lopsided.
            double v = 1.0 + 0.3 * (rnd.uniform() + rnd.uniform() + rnd.uniform() - 1.5);
            if (rnd.uniform() < 0.08) v += 3.0 * rnd.uniform();  // outliers
            x.push_back(v);
        }
        const Biweight ref = biweight_reference(x, 7.5);
        // Checked first because biwgt stops the program when it does not converge, and the
        // reference would have no valid standard error to compare.
        ASSERT_TRUE(ref.converged);
        std::vector<double> y = x;
        double mean = 0.0, se = 0.0;
        stand::biwgt(y.data(), 7.5, n, mean, se);
        SCOPED_TRACE(trial);
        EXPECT_NEAR(mean, ref.mean, 1e-12);
        EXPECT_NEAR(se, ref.se, 1e-12);
        std::sort(x.begin(), x.end());
        EXPECT_EQ(y, x);  // left sorted
    }
}

TEST_F(ChronologyMeansTest, BiwgtSmallAndDegenerateSamples) {
    struct Case {
        std::vector<double> x;
        double mean, se;
    };
    // These samples end before the iteration. For {1, 3} the median is 2 and both deviations are
    // 1, so the error is 1.5 * 1, the same as 0.75 times the distance 2. In the sample with 7, 9
    // and -4 the sorted deviations are 0, 0, 0, 0, 5, 6, 8, whose middle one is 0.
    const Case cases[] = {
        {{2.5}, 2.5, 0.0},
        {{1.0, 3.0}, 2.0, 0.75 * 2.0},                      // two values: mean, 0.75 x distance
        {{5.0, 1.0, 2.0}, 2.0, 1.5 * 1.0},                  // median 2, MAD 1
        {{4.0, 1.0, 9.0, 2.0}, 3.0, 1.5 * 1.5},             // median 3, deviations 1 1 2 6
        {{10.0, 1.0, 2.0, 3.0, 4.0}, 3.0, 1.5 * 1.0},       // five: median and 1.5 MAD
        {{1.0, 1.0, 1.0, 1.0, 7.0, 9.0, -4.0}, 1.0, 0.0},   // MAD 0
        {{0.7, 0.7, 0.7, 0.7000000005, 0.7, 5.0}, 0.7, 0.0}, // MAD below 1e-6
    };
    for (const Case& c : cases) {
        std::vector<double> x = c.x;
        double mean = -1.0, se = -1.0;
        stand::biwgt(x.data(), 7.5, static_cast<int>(x.size()), mean, se);
        EXPECT_DOUBLE_EQ(mean, c.mean);
        EXPECT_NEAR(se, c.se, 1e-9);
    }
}

TEST_F(ChronologyMeansTest, BiwgtResistsOutliers) {
    std::vector<double> x = {0.9, 1.0, 1.1, 0.95, 1.05, 1.0, 0.98, 1.02, 40.0, 55.0};
    double mean = 0.0, se = 0.0;
    // The median is 1.01 and the MAD 0.05, so the scale is 0.375 and the values 40 and 55 get no
    // weight from the first pass on. The plain mean would be above 10.
    stand::biwgt(x.data(), 7.5, 10, mean, se);
    EXPECT_NEAR(mean, 1.0, 0.01);
    EXPECT_LT(se, 0.1);  // of the order of the inliers' spread, untouched by the two outliers
}

TEST_F(ChronologyMeansTest, BiwgtWithoutConvergenceShowsMessageAndStops) {
    // With a narrow tuning constant the iteration settles into a cycle with steps
    // of about 1.1.
    std::vector<double> x = {9.0, 16.0, 4.0, 7.0, 11.0, 14.0, 12.0, 5.0};
    // Confirms on the reference that this sample with c = 2 really fails to settle; otherwise the
    // expected stop would say nothing.
    ASSERT_FALSE(biweight_reference(x, 2.0).converged);
    // The message waits for a key, so an event must be queued before the call. That the queue is
    // empty afterwards shows the wait took place.
    hl::push_event(100, 100, 5);
    double mean = 0.0, se = 0.0;
    EXPECT_THROW(stand::biwgt(x.data(), 2.0, 8, mean, se), rcs::ProgramStop);
    EXPECT_EQ(hl::pending_events(), 0u);
    bool shown = false;
    for (const auto& p : hl::display_list())
        if (p.kind == plotkit::Kind::Text && p.text == "BIWGT - NO CONVERGENCE - hit key to continue") shown = true;
    EXPECT_TRUE(shown);
}

// ---- Robust means --------------------------------------------------------------

TEST_F(ChronologyMeansTest, RobustMeanIsBiweightOfEachRow) {
    TestRandom rnd;
    auto set = random_set(rnd, 16, true);
    // A year with one series only, and a year where no ring is present.
    Series lone;
    // The lone series covers 1700 to 1729 and the others start in 1800 or later, so rows 31 to 100
    // have no ring at all and must get 1.0.
    lone.fy = 1700;
    lone.v.assign(30, 0.0);
    lone.ok.assign(30, 1);
    for (int k = 0; k < 30; ++k) lone.v[static_cast<std::size_t>(k)] = 0.5 + 0.01 * k;
    lone.ok[3] = 0;
    set.push_back(lone);
    load(set);
    stand::robust_mean(dd.dx.data());
    const auto rows = values_by_row(set, 0);
    for (int r = 1; r <= dd.xyr; ++r) {
        SCOPED_TRACE(r);
        auto it = rows.find(r);
        if (it == rows.end()) {
            EXPECT_EQ(dd.xcrn(r, 12), 1.0);
            EXPECT_EQ(dd.xcsd(r, 12), 0.0);
            continue;
        }
        const Biweight b = biweight_reference(it->second, 7.5);
        EXPECT_NEAR(dd.xcrn(r, 12), b.mean, 1e-12);
        EXPECT_NEAR(dd.xcsd(r, 12), b.se, 1e-12);
    }
    EXPECT_EQ(dd.xcrn(4, 12), 1.0);  // the missing ring of the lone series
    // Row 5 is k = 4 of the lone series, 0.5 + 0.04. A single value is returned as its own mean
    // with an error of 0.
    EXPECT_DOUBLE_EQ(dd.xcrn(5, 12), 0.54);
    EXPECT_EQ(dd.xcsd(5, 12), 0.0);
}

TEST_F(ChronologyMeansTest, RobustMeansWriteOnlyEachGroupsRows) {
    TestRandom rnd;
    auto set = random_set(rnd, 12, false);
    // Groups 1 and 3 end before 2000, where group 2 now begins, so each group has many rows of the
    // span outside its own range.
    for (auto& s : set) s.fy += s.trm == 2 ? 200 : 0;  // group 2 far from the others
    load(set);
    for (int g = 1; g <= 12; ++g)
        for (int r = 1; r <= dd.xyr; ++r) dd.xcrn(r, g) = -7.0;
    stand::robust_means();
    for (int g = 1; g <= 3; ++g) {
        const auto rows = values_by_row(set, g);
        for (int r = 1; r <= dd.xyr; ++r) {
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << r);
            // Rows outside the group's range must keep the marker, while a row inside it with no
            // present ring gets 1.0. The two cases must not be confused.
            if (r < dd.xfa(g) || r > dd.xla(g)) {
                EXPECT_EQ(dd.xcrn(r, g), -7.0);
                continue;
            }
            auto it = rows.find(r);
            const double expect = it == rows.end() ? 1.0 : biweight_reference(it->second, 7.5).mean;
            EXPECT_NEAR(dd.xcrn(r, g), expect, 1e-12);
        }
    }
    for (int r = 1; r <= dd.xyr; ++r) EXPECT_EQ(dd.xcrn(r, 12), -7.0);
}

TEST_F(ChronologyMeansTest, RobustMeanOfSeriesSharingRingPositionsStaysInBounds) {
    // A damaged series table: 300 series of 6000 rings all starting at ring 1, so
    // the rows gather 1.8 million values, more than there are rings. Each row then
    // holds 300 copies of one value: its biweight mean is that value, se 0.
    std::vector<Series> set(1);
    set[0].fy = 1000;
    for (int k = 0; k < 6000; ++k) set[0].v.push_back(0.5 + 0.0001 * k);
    load(set);
    // Overwrites the table that load wrote for one series. The row counts in the store still say
    // one value per row, while the table now yields 300, so the two disagree on purpose.
    dd.nc = 300;
    for (int i = 1; i <= dd.nc; ++i) {
        dd.fy(i) = 1000;
        dd.yr(i) = 6000;
        dd.ly(i) = 6999;
        dd.ad(i) = 1;
    }
    stand::robust_mean(dd.dx.data());
    for (int r : {1, 2, 3000, 6000}) {
        EXPECT_DOUBLE_EQ(dd.xcrn(r, 12), 0.5 + 0.0001 * (r - 1)) << r;
        EXPECT_EQ(dd.xcsd(r, 12), 0.0) << r;
    }
}

// ---- Median and sort -----------------------------------------------------------

TEST_F(ChronologyMeansTest, MfsGivesMedianAndLeavesArraySorted) {
    std::vector<double> a = {3.0, 1.0, 2.0, 4.0};
    double med = 0.0;
    // With an even number of values the median is the average of the middle two, 2 and 3. The
    // array is sorted in place, so callers must not depend on its old order.
    stand::mfs(a.data(), 4, med);
    EXPECT_EQ(med, 2.5);
    EXPECT_EQ(a, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    std::vector<double> b = {9.0, -1.0, 4.0, 4.5, 0.0};
    stand::mfs(b.data(), 5, med);
    EXPECT_EQ(med, 4.0);
}

TEST_F(ChronologyMeansTest, QcksrtSortsLikeStdSort) {
    TestRandom rnd;
    const int sizes[] = {0, 1, 2, 3, 7, 8, 9, 50, 1000, 20000};
    // For n = 0 the vector's data pointer may be null, so the sort must return without touching
    // it.
    for (int n : sizes) {
        for (int kind = 0; kind < 5; ++kind) {
            std::vector<double> a(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Drawn for the other kinds as well and then replaced, so the random sequence does
                // not depend on which kinds overwrite it.
                double v = rnd.uniform();
                if (kind == 1) v = static_cast<double>(rnd.range(0, 4));  // many ties
                if (kind == 2) v = i;                                      // sorted
                if (kind == 3) v = n - i;                                  // reversed
                if (kind == 4) v = 2.0;                                    // all equal
                a[static_cast<std::size_t>(i)] = v;
            }
            std::vector<double> b = a;
            std::sort(b.begin(), b.end());
            stand::qcksrt(n, a.data());
            EXPECT_EQ(a, b) << "n " << n << " kind " << kind;
        }
    }
}

TEST_F(ChronologyMeansTest, QcksrtSurvivesValuesThatDoNotCompare) {
    TestRandom rnd;
    for (int n : {5, 8, 40, 700}) {
        std::vector<double> a(static_cast<std::size_t>(n));
        int nans = 0;
        for (auto& v : a) {
            if (rnd.uniform() < 0.25) {
                // Comparisons with NaN are false, so no sorted order is defined for such an array.
                // What can be asked is that the sort ends and that the number of NaNs and the
                // remaining values are unchanged.
                v = std::nan("");
                ++nans;
            } else {
                v = rnd.uniform();
            }
        }
        std::vector<double> finite_before;
        for (double v : a)
            if (!std::isnan(v)) finite_before.push_back(v);
        stand::qcksrt(n, a.data());
        std::vector<double> finite_after;
        for (double v : a)
            if (!std::isnan(v)) finite_after.push_back(v);
        EXPECT_EQ(static_cast<int>(a.size() - finite_after.size()), nans);
        // The NaNs were filtered out first because std::sort needs a consistent ordering. Sorting
        // both copies compares the contents without regard to where qcksrt left them.
        std::sort(finite_before.begin(), finite_before.end());
        std::sort(finite_after.begin(), finite_after.end());
        EXPECT_EQ(finite_after, finite_before);  // the values are only moved
    }
}

}  // namespace
