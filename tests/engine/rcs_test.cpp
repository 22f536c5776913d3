// RCS curve values, indices, chronologies and signal-free passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/rcs_chronology.h"
#include "engine/rcs_indices.h"
#include "engine/regional_curves.h"
#include "engine/series_order.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "rcs_store_fixture.h"
#include "support/program_stop.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;
using rcs_test::TestSeries;

namespace {

class Rcs : public rcs_test::JournalFolder {
protected:
    // tx = fx = x for every ring, as the pipeline leaves them before detrending.
    static void copy_measurements() {
        const int n = stand::rings_in_store();
        for (int p = 1; p <= n; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
    }
};

double growth(int age) { return 0.5 + 2.0 * std::exp(-age / 10.0); }

// Common signal of period 4 with mean 1 and 1.0 in the first and last year.
double signal(int year) {
    static const double s[4] = {1.0, 1.3, 1.0, 0.7};
    return s[year % 4];
}

// Four series of 40 rings starting in years 0..3, ages from 1: every age sees each
// phase of the signal once, every series a whole number of periods.
std::vector<TestSeries> curve_times_signal() {
    std::vector<TestSeries> set;
    for (int s = 0; s < 4; ++s)
        set.push_back(rcs_test::curve_series(s, 40, 1, [](int a, int y) { return growth(a) * signal(y); }));
    return set;
}

std::vector<TestSeries> noisy_set(int nser, int len, std::uint64_t seed) {
    std::vector<TestSeries> set;
    for (int s = 0; s < nser; ++s) {
        set.push_back(rcs_test::curve_series(1800 + 3 * s, len, 1, [&](int a, int) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const double u = static_cast<double>(seed >> 11) / 9007199254740992.0;
            return growth(a) * (0.6 + 0.8 * u);
        }));
    }
    return set;
}

}  // namespace

TEST_F(Rcs, CurveValuesByAlignmentAndIndices) {
    TestSeries s;
    s.fy = 1900;
    s.x = {1.0, 2.0, 0.4};
    rcs_test::load({s});
    dd.poo = 2;
    dd.trm(1) = 1;
    // Age curve 2, 3, 4 at ages 1..3; class curve 10, 20, 30, 40 at classes 1..4.
    for (int a = 1; a <= 3; ++a) dd.msmo(a, 1) = 1.0 + a;
    for (int c = 1; c <= 4; ++c) dd.dsmo(c, 1) = 10.0 * c;
    copy_measurements();
    // Classes: distances 1.0, 2.0, 4.0 -> 1, 2, 4.
    const struct {
        int trc;
        std::vector<double> cx;
    } cases[] = {{1, {2, 3, 4}}, {2, {10, 20, 40}}, {3, {6, 11.5, 22}}};
    for (const auto& c : cases) {
        dd.trc = c.trc;
        stand::rcs_det();
        for (int p = 1; p <= 3; ++p) EXPECT_DOUBLE_EQ(dd.cx(p), c.cx[static_cast<std::size_t>(p - 1)]) << c.trc;
    }
    // Ratios, missing rings included.
    dd.trc = 1;
    dd.xok(2) = 0;
    stand::rcs_det();
    dd.ind = 1;
    stand::tree_ind();
    EXPECT_DOUBLE_EQ(dd.dx(1), 0.5);
    EXPECT_DOUBLE_EQ(dd.dx(2), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(dd.dx(3), 0.1);
    // A zero curve value gives the neutral index.
    dd.cx(3) = 0.0;
    stand::tree_ind();
    EXPECT_DOUBLE_EQ(dd.dx(3), 1.0);
}

TEST_F(Rcs, ResidualIndicesKeepTheRatiosMeanAndSpread) {
    TestSeries s;
    s.fy = 1900;
    s.x = {3.0, 1.0, 2.5, 0.2, 1.5, 2.0};
    s.ok = {1, 1, 0, 1, 1, 1};
    rcs_test::load({s});
    copy_measurements();
    const std::vector<double> cx{2.0, 1.5, 1.2, 1.0, 0.9, 0.8};
    for (int p = 1; p <= 6; ++p) dd.cx(p) = cx[static_cast<std::size_t>(p - 1)];
    dd.ind = 2;
    stand::tree_ind();
    // Mean and spread over the present rings, by hand.
    auto stats = [&](auto f) {
        double m = 0, q = 0;
        int n = 0;
        for (int p = 1; p <= 6; ++p)
            if (dd.xok(p)) {
                m += f(p);
                ++n;
            }
        m /= n;
        for (int p = 1; p <= 6; ++p)
            if (dd.xok(p)) q += (f(p) - m) * (f(p) - m);
        return std::pair<double, double>(m, std::sqrt(q / (n - 1)));
    };
    const auto ratio = stats([&](int p) { return dd.tx(p) / dd.cx(p); });
    const auto resid = stats([&](int p) { return dd.dx(p); });
    EXPECT_NEAR(resid.first, ratio.first, 1e-12);
    EXPECT_NEAR(resid.second, ratio.second, 1e-12);
    for (int p = 1; p <= 6; ++p) {
        const double expect = ((dd.tx(p) - dd.cx(p)) - stats([&](int k) { return dd.tx(k) - dd.cx(k); }).first) /
                                  stats([&](int k) { return dd.tx(k) - dd.cx(k); }).second * ratio.second +
                              ratio.first;
        EXPECT_NEAR(dd.dx(p), std::max(expect, 1e-9), 1e-12);
        EXPECT_GE(dd.dx(p), 1e-9);
    }
}

TEST_F(Rcs, MeanSingleAdjustment) {
    TestSeries a, b;
    a.fy = 1900;
    a.x = {2.0, 4.0};
    b.fy = 1900;
    b.x = {1.0, 1.0, 1.0};
    b.ok = {1, 0, 1};
    rcs_test::load({a, b});
    dd.poo = 2;
    dd.trc = 1;
    for (int age = 1; age <= 3; ++age) dd.msmo(age, 12) = 2.0;
    copy_measurements();
    stand::single_mean();
    EXPECT_DOUBLE_EQ(dd.bfdx(1), 1.5);  // (1 + 2) / 2
    EXPECT_DOUBLE_EQ(dd.bfdx(2), 0.5);
    for (int p = 1; p <= 5; ++p) dd.dx(p) = p;
    stand::rcs_single();
    // Series 1: c = 2, S = 3 -> dx * 2 * 1.5 / 3. Series 2: c = 2, S = 3 + 5.
    EXPECT_DOUBLE_EQ(dd.dx(1), 1.0);
    EXPECT_DOUBLE_EQ(dd.dx(2), 2.0);
    EXPECT_DOUBLE_EQ(dd.dx(3), 3.0 * 2 * 0.5 / 8.0);
    EXPECT_DOUBLE_EQ(dd.dx(4), 4.0 * 2 * 0.5 / 8.0);
    EXPECT_DOUBLE_EQ(dd.dx(5), 5.0 * 2 * 0.5 / 8.0);
}

TEST_F(Rcs, KnownCurveTimesKnownSignalComesBack) {
    rcs_test::load(curve_times_signal());
    dd.poo = 2;
    dd.rdt = 2;  // no smoothing: the curve is the mean by age
    dd.journal = 1;
    copy_measurements();
    stand::rcs_detrend();
    for (int a = 1; a <= 40; ++a) EXPECT_NEAR(dd.msmo(a, 12), growth(a), 1e-12) << a;
    EXPECT_EQ(dd.xfy, 0);
    EXPECT_EQ(dd.xyr, 43);
    for (int r = 1; r <= 43; ++r) EXPECT_NEAR(dd.xcrn(r, 12), signal(r - 1), 1e-12) << r;
    // The first pass measures the change against 1.0; the second finds none and stops.
    double d = 0.0;
    for (int y = 0; y <= 42; ++y) d += std::fabs(signal(y) - 1.0);
    char line[64];
    std::snprintf(line, sizeof line, "Det= -2  Iter  1  Diff %10.5f", d / 43.0);
    EXPECT_EQ(journal(), (std::vector<std::string>{line, "Det= -2  Iter  2  Diff    0.00000"}));
    // Curve statistics of the last pass: every age has four equal values.
    EXPECT_NEAR(dd.mssd(10, 12), std::sqrt(0.001 / 3.0), 1e-12);
}

// The spread per age after signal-free passes is that of the values the last pass
// built its curves from: worked out here from `fx` as it stands at the end.
TEST_F(Rcs, CurveSpreadIsThatOfTheLastPassValues) {
    rcs_test::load(noisy_set(12, 60, 5));
    rcs_test::figure_defaults();
    dd.sfo = 2;
    dd.sfono = 3;
    copy_measurements();
    stand::rcs_detrend();
    std::vector<double> sum(61), sq(61);
    std::vector<int> n(61);
    for (int i = 1; i <= dd.nc; ++i) {
        stand::walk_curve_rows(i, false, [&](int p, int a) {
            if (dd.xok(p) == 0) return;
            sum[static_cast<std::size_t>(a)] += dd.fx(p);
            ++n[static_cast<std::size_t>(a)];
        });
    }
    for (int i = 1; i <= dd.nc; ++i) {
        stand::walk_curve_rows(i, false, [&](int p, int a) {
            if (dd.xok(p) == 0) return;
            const double d = dd.fx(p) - sum[static_cast<std::size_t>(a)] / n[static_cast<std::size_t>(a)];
            sq[static_cast<std::size_t>(a)] += d * d;
        });
    }
    int differ = 0;  // ages where fx no longer equals the measurements
    for (int a = 1; a <= 60; ++a) {
        const auto k = static_cast<std::size_t>(a);
        ASSERT_EQ(n[k], 12) << a;
        const double sd = std::sqrt(sq[k] / 11.0);
        EXPECT_NEAR(dd.mssd(a, 12), sd, 1e-9 * sd) << a;
        EXPECT_NEAR(dd.mserr(a, 12), sd / std::sqrt(12.0), 1e-9 * sd) << a;
        EXPECT_NEAR(dd.mssd(a, 1), sd, 1e-9 * sd) << a;
        for (int i = 1; i <= dd.nc; ++i)
            if (dd.fx(dd.ad(i) + a - 1) != dd.tx(dd.ad(i) + a - 1)) ++differ;
    }
    EXPECT_GT(differ, 0);
}

TEST_F(Rcs, PassLimitAndOnePassWithoutSignalFree) {
    struct Case {
        int sfo, sfono;
        std::size_t lines;
    };
    for (const Case c : {Case{1, 10, 1}, Case{2, 2, 3}, Case{2, 0, 1}, Case{2, -1, 1}}) {
        std::ofstream("Journal.prn").close();
        rcs_test::load(noisy_set(12, 60, 99));
        rcs_test::figure_defaults();
        dd.journal = 1;
        dd.sfo = c.sfo;
        dd.sfono = c.sfono;
        copy_measurements();
        stand::rcs_detrend();
        const std::vector<std::string> j = journal();
        ASSERT_EQ(j.size(), c.lines) << c.sfo << " " << c.sfono;
        for (std::size_t k = 0; k < j.size(); ++k) {
            char head[32];
            std::snprintf(head, sizeof head, "Det= -2  Iter%3d  Diff ", static_cast<int>(k + 1));
            EXPECT_EQ(j[k].substr(0, 23), head);
            EXPECT_EQ(j[k].size(), 33u);
        }
    }
}

TEST_F(Rcs, SignalFreeValuesSkipSingleSeriesYearsAndLowChronology) {
    // Rows 1800..1802 and 1872..1874 hold one series only; in 1830 every series grows almost nothing.
    std::vector<TestSeries> set = noisy_set(6, 60, 7);
    for (TestSeries& s : set)
        for (std::size_t k = 0; k < s.x.size(); ++k)
            if (s.fy + static_cast<int>(k) == 1830) s.x[k] = 1e-4;
    auto run = [&](int sfo, int sfono) {
        rcs_test::load(set);
        rcs_test::figure_defaults();
        dd.sfo = sfo;
        dd.sfono = sfono;
        copy_measurements();
        stand::rcs_detrend();
    };
    run(1, 0);
    std::vector<double> first(static_cast<std::size_t>(dd.xyr) + 1);
    for (int r = 1; r <= dd.xyr; ++r) first[static_cast<std::size_t>(r)] = dd.xcrn(r, 12);
    ASSERT_LT(first[31], 0.01);
    run(2, 1);  // two passes: fx is the input of the second
    int checked_single = 0, checked_low = 0;
    for (int i = 1; i <= dd.nc; ++i) {
        for (int k = 0; k < dd.yr(i); ++k) {
            const int p = dd.ad(i) + k;
            const int r = dd.fy(i) + k - dd.xfy + 1;
            const bool use = dd.xnum(r, 12) > 1 && first[static_cast<std::size_t>(r)] >= 0.01;
            const double expect = use ? dd.tx(p) / first[static_cast<std::size_t>(r)] : dd.tx(p);
            EXPECT_NEAR(dd.fx(p), expect, 1e-12 * std::fabs(expect)) << i << " " << k;
            if (dd.xnum(r, 12) == 1) ++checked_single;
            if (r == 31) ++checked_low;
        }
    }
    EXPECT_EQ(checked_single, 6);
    EXPECT_EQ(checked_low, 6);
}

TEST_F(Rcs, AllSeriesColumnByScaling) {
    // Group 1: series 1 and 2 over 1900..1903; group 2: series 3 over 1910..1913;
    // group 3: series 4 over 1900..1903. Rows 1904..1909 have no series.
    std::vector<TestSeries> set(4);
    for (int i = 0; i < 4; ++i) {
        set[static_cast<std::size_t>(i)].fy = i == 2 ? 1910 : 1900;
        set[static_cast<std::size_t>(i)].x.assign(4, 1.0);
    }
    const std::vector<std::vector<double>> dx{{1.0, 2.0, 3.0, 4.0}, {3.0, 2.0, 1.0, 0.0}, {5, 6, 7, 8}, {0.5, 1.5, 2.5, 3.5}};
    auto setup = [&](int src, int bfc) {
        rcs_test::load(set);
        rcs_test::figure_defaults();
        dd.src = src;
        dd.srcno = 3;
        dd.bfc = bfc;
        const int grp[4] = {1, 1, 2, 3};
        for (int i = 1; i <= 4; ++i) dd.trr(i) = dd.trm(i) = grp[i - 1];
        stand::multi_alloc();
        for (int i = 1; i <= 4; ++i)
            for (int k = 0; k < 4; ++k) dd.dx(dd.ad(i) + k) = dx[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)];
        stand::rcs_crn();
    };
    // bfc 2: rows 1900..1903 the mean of groups 1 and 3, rows without series 1.0.
    setup(3, 2);
    ASSERT_EQ(dd.xyr, 14);
    for (int k = 0; k < 4; ++k) {
        const double g1 = (dx[0][static_cast<std::size_t>(k)] + dx[1][static_cast<std::size_t>(k)]) / 2.0;
        EXPECT_DOUBLE_EQ(dd.xcrn(k + 1, 1), g1);
        EXPECT_DOUBLE_EQ(dd.xcrn(k + 1, 12), (g1 + dx[3][static_cast<std::size_t>(k)]) / 2.0);
        EXPECT_DOUBLE_EQ(dd.xcrn(k + 11, 12), dx[2][static_cast<std::size_t>(k)]);
    }
    for (int r = 5; r <= 10; ++r) EXPECT_DOUBLE_EQ(dd.xcrn(r, 12), 1.0);
    // bfc 1: the mean over all series.
    setup(3, 1);
    EXPECT_DOUBLE_EQ(dd.xcrn(2, 12), (2.0 + 2.0 + 1.5) / 3.0);
    // bfc 3: group chronologies of mean 1, indices divided by their group's mean.
    setup(3, 3);
    EXPECT_DOUBLE_EQ(dd.xcrn(1, 1), 2.0 / 2.0);   // group 1 values 2,2,2,2
    EXPECT_DOUBLE_EQ(dd.xcrn(11, 2), 5.0 / 6.5);  // group 2 mean 6.5
    EXPECT_DOUBLE_EQ(dd.xcrn(1, 3), 0.5 / 2.0);
    EXPECT_DOUBLE_EQ(dd.xcrn(1, 12), (1.0 + 0.25) / 2.0);
    EXPECT_DOUBLE_EQ(dd.dx(dd.ad(3)), 5.0 / 6.5);
    EXPECT_DOUBLE_EQ(dd.dx(dd.ad(4) + 3), 3.5 / 2.0);
    // src 1: column 12 is group 1 whatever bfc says.
    for (int i = 0; i < 4; ++i) set[static_cast<std::size_t>(i)].fy = 1900;
    setup(1, 2);
    EXPECT_DOUBLE_EQ(dd.xcrn(1, 12), (1.0 + 3.0 + 5.0 + 0.5) / 4.0);
    EXPECT_DOUBLE_EQ(dd.xcrn(1, 12), dd.xcrn(1, 1));
}

TEST_F(Rcs, MissingJournalStopsTheRun) {
    fs::remove("Journal.prn");
    rcs_test::load(curve_times_signal());
    dd.journal = 1;
    hl::push_event(10, 10, 5);
    EXPECT_THROW(stand::rcs_detrend(), rcs::ProgramStop);
    // The message names the operation and the file, then the status (no such file).
    bool shown = false;
    for (const plotkit::Primitive& p : hl::display_list())
        shown = shown || p.text == "Open AppJournal.prn fail err =     2";
    EXPECT_TRUE(shown);
}

TEST_F(Rcs, MultiGroupRadiusRunStaysFinite) {
    // Several groups, some empty, radius and age curves, Mean Single, residuals.
    for (int trc : {1, 2, 3}) {
        rcs_test::load(noisy_set(5, 50, 3));
        rcs_test::figure_defaults();
        dd.src = 2;
        dd.srcno = 8;
        dd.trc = trc;
        dd.gtr = 2;
        dd.ind = 2;
        dd.bfc = 2;
        for (int i = 1; i <= 5; ++i) dd.pthr(i) = 0.3;
        copy_measurements();
        stand::rcs_detrend();
        for (int r = 1; r <= dd.xyr; ++r) {
            EXPECT_TRUE(std::isfinite(dd.xcrn(r, 12))) << trc << " " << r;
            EXPECT_TRUE(std::isfinite(dd.xcsm(r, 12))) << trc << " " << r;
        }
    }
}

TEST_F(Rcs, PassIndicesScaledToMeanRatioOne) {
    // Ratios of every ring divided by the mean ratio over the present rings only;
    // missing rings are divided too. After one pass, and after the last of several
    // signal-free passes (their curve values, their mean ratio).
    for (const int sfono : {0, 3}) {
        std::vector<TestSeries> set = noisy_set(8, 50, 21);
        set[2].ok.assign(50, 1);
        set[2].ok[5] = set[2].ok[6] = 0;
        set[2].x[5] = 40.0;  // a missing ring's width must not enter the mean
        rcs_test::load(set);
        rcs_test::figure_defaults();
        dd.sfo = sfono > 0 ? 2 : 1;
        dd.sfono = sfono;
        dd.rdt = 3;
        copy_measurements();
        stand::rcs_detrend();
        const int n = stand::rings_in_store();
        double s = 0.0;
        int c = 0;
        for (int p = 1; p <= n; ++p)
            if (dd.xok(p)) {
                s += dd.tx(p) / dd.cx(p);
                ++c;
            }
        const double m = s / c;
        ASSERT_GT(std::fabs(m - 1.0), 1e-5) << sfono;  // the scaling does something here
        double mean_dx = 0.0;
        for (int p = 1; p <= n; ++p) {
            EXPECT_NEAR(dd.dx(p), dd.tx(p) / dd.cx(p) / m, 1e-12 * dd.tx(p) / dd.cx(p)) << sfono << " " << p;
            if (dd.xok(p)) mean_dx += dd.dx(p) / c;
        }
        EXPECT_NEAR(mean_dx, 1.0, 1e-12) << sfono;
    }
}

TEST_F(Rcs, NoChangeAtTheFirstPassDoesNotStopIt) {
    // Widths that are the growth curve itself: the chronology is 1.0 from the first
    // pass, yet the convergence test only applies from the second pass on.
    std::vector<TestSeries> set;
    for (int s = 0; s < 4; ++s) set.push_back(rcs_test::curve_series(1700 + s, 30, 1, [](int a, int) { return growth(a); }));
    rcs_test::load(set);
    dd.poo = 2;
    dd.rdt = 2;
    dd.journal = 1;
    copy_measurements();
    stand::rcs_detrend();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Det= -2  Iter  1  Diff    0.00000", "Det= -2  Iter  2  Diff    0.00000"}));
}

TEST_F(Rcs, ChronologySmoothingLengthSignAndZero) {
    // The smoothing length of the chronologies comes from the settings file unchecked:
    // a negative length smooths as its absolute value, a length of 0 keeps the
    // chronology as it is (never the straight line a period of 1 would give).
    rcs_test::load(noisy_set(12, 50, 11));
    dd.src = 2;
    dd.srcno = 2;
    dd.bfc = 2;
    copy_measurements();
    stand::rcs_detrend();
    const int nr = dd.xyr;
    ASSERT_GT(nr, 60);
    for (int r = 1; r <= nr; ++r) ASSERT_NE(dd.cok(r, 12), 0) << r;

    // 30 years: every row present, so the smooth is the plain spline of the column.
    std::vector<double> col(dd.xcrn.col(12), dd.xcrn.col(12) + nr), expect(static_cast<std::size_t>(nr));
    stand::splinet(nr, col.data(), 30, expect.data());
    for (int r = 1; r <= nr; ++r) ASSERT_NEAR(dd.xcsm(r, 12), expect[static_cast<std::size_t>(r - 1)], 1e-12) << r;
    const std::vector<double> at30(dd.xcsm.col(12), dd.xcsm.col(12) + nr);
    std::vector<double> group30(dd.xcsm.col(1), dd.xcsm.col(1) + nr);

    struct Case {
        int cdsp;
        bool kept;  // the unsmoothed chronology, else the 30-year smooth
    };
    for (const Case& k : {Case{-30, false}, Case{0, true}}) {
        SCOPED_TRACE(k.cdsp);
        dd.cdsp = k.cdsp;
        stand::smooth_chronologies();
        for (int r = 1; r <= nr; ++r) {
            const double want = k.kept ? dd.xcrn(r, 12) : at30[static_cast<std::size_t>(r - 1)];
            ASSERT_DOUBLE_EQ(dd.xcsm(r, 12), want) << r;
        }
        // Group 1 over its own rows: kept values where it has data, the next present
        // value in a gap, as the spline fills gaps.
        const int r1 = dd.xfa(1), r2 = r1 + dd.xaa(1) - 1;
        for (int r = r2; r >= r1; --r) {
            double want = group30[static_cast<std::size_t>(r - 1)];
            if (k.kept) want = dd.cok(r, 1) != 0 ? dd.xcrn(r, 1) : dd.xcsm(r + 1, 1);
            ASSERT_DOUBLE_EQ(dd.xcsm(r, 1), want) << r;
        }
    }
}
