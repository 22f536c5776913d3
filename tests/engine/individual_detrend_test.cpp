#include "engine/individual_detrend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/growth_curves.h"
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

class IndividualDetrend : public rcs_test::JournalFolder {
protected:
    void SetUp() override {
        JournalFolder::SetUp();
        for (int i = 0; i < 200; ++i) hl::push_event(10, 10, 5);  // any message of a fit
    }

    static void run(const std::vector<TestSeries>& set, int idt, int sfo = 1, int sfono = 10) {
        rcs_test::load(set);
        dd.idt = idt;
        dd.sfo = sfo;
        dd.sfono = sfono;
        const int n = stand::rings_in_store();
        for (int p = 1; p <= n; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
        stand::cur_detrend();
    }

};

TestSeries shaped(int fy, int n, const std::function<double(int)>& f) {
    TestSeries s;
    s.fy = fy;
    for (int t = 1; t <= n; ++t) s.x.push_back(f(t));
    return s;
}

// Least-squares line by the closed form.
std::vector<double> ls_line(const std::vector<double>& y) {
    const double n = static_cast<double>(y.size());
    double st = 0, sy = 0, stt = 0, sty = 0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        const double t = static_cast<double>(k + 1);
        st += t;
        sy += y[k];
        stt += t * t;
        sty += t * y[k];
    }
    const double b = (n * sty - st * sy) / (n * stt - st * st);
    const double a = (sy - b * st) / n;
    std::vector<double> out;
    for (std::size_t k = 0; k < y.size(); ++k) out.push_back(a + b * static_cast<double>(k + 1));
    return out;
}

double mean_of(const std::vector<double>& y) {
    double s = 0;
    for (double v : y) s += v;
    return s / static_cast<double>(y.size());
}

const auto neg_exp = [](int t) { return 0.6 + 2.0 * std::exp(-0.06 * t); };
const auto rising = [](int t) { return 0.5 + 0.02 * t; };
const auto falling_line = [](int t) { return 3.0 - 0.02 * t; };
const auto crossing = [](int t) { return 2.0 - 0.05 * t; };  // the line falls below zero
const auto accelerating = [](int t) { return 0.05 * std::pow(t, 1.5); };
const auto hump = [](int t) { return 0.2 + 3.0 * t * std::exp(-0.08 * t); };

}  // namespace

TEST_F(IndividualDetrend, EachMethodReachesItsFinalMethod) {
    enum class Expect { One, Line, Mean, Kept, Spline, Exp, Any };
    struct Case {
        const char* what;
        int idt;
        std::function<double(int)> shape;
        int jdt;
        Expect curve;
        int period = 0;
    };
    const std::vector<Case> cases{
        {"no detrending", 0, neg_exp, 0, Expect::One},
        {"exponential fits", 1, neg_exp, 1, Expect::Exp},
        {"rising: any line", 1, rising, 3, Expect::Line},
        {"line below zero: mean", 1, crossing, 5, Expect::Mean},
        {"exponential fits (negative line method)", 2, neg_exp, 2, Expect::Exp},
        {"falling line", 2, falling_line, 4, Expect::Line},
        {"rising: no falling line, mean", 2, rising, 5, Expect::Mean},
        {"sloping line", 3, rising, 3, Expect::Line},
        {"sloping line below zero", 3, crossing, 5, Expect::Mean},
        {"negative slope line", 4, falling_line, 4, Expect::Line},
        {"negative slope line on rising", 4, rising, 5, Expect::Mean},
        {"horizontal line", 5, neg_exp, 5, Expect::Mean},
        {"Hugershoff", 6, hump, 6, Expect::Any},
        {"Hugershoff on a falling curve: exponential", 6, neg_exp, 2, Expect::Exp},
        {"general exponential", 7, hump, 7, Expect::Any},
        {"general exponential on accelerating growth: mean", 7, accelerating, 5, Expect::Mean},
        {"method 8 keeps the curve", 8, neg_exp, 8, Expect::Kept},
        {"30-year spline", 30, neg_exp, 30, Expect::Spline, 30},
        {"66 per cent spline", -66, neg_exp, -66, Expect::Spline, 39},  // trunc(60 * 0.66)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestSeries> set{shaped(1900, 60, c.shape)};
        rcs_test::load(set);
        for (int p = 1; p <= 60; ++p) dd.cx(p) = 0.75;  // curve values of an earlier run
        dd.idt = c.idt;
        dd.sfo = 1;
        for (int p = 1; p <= 60; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
        stand::cur_detrend();
        EXPECT_EQ(dd.jdt(1), c.jdt);
        std::vector<double> y(set[0].x);
        std::vector<double> expect(60, 0.0);
        switch (c.curve) {
        case Expect::One: expect.assign(60, 1.0); break;
        case Expect::Line: expect = ls_line(y); break;
        case Expect::Mean: expect.assign(60, mean_of(y)); break;
        case Expect::Kept: expect.assign(60, 0.75); break;
        case Expect::Spline: stand::splinet(60, y.data(), c.period, expect.data()); break;
        case Expect::Exp: {
            double par[stand::curvet_par_size] = {};
            stand::curvet(60, y.data(), expect.data(), par);
            break;
        }
        case Expect::Any:
            for (int p = 1; p <= 60; ++p) expect[static_cast<std::size_t>(p - 1)] = dd.cx(p);
            break;
        }
        for (int p = 1; p <= 60; ++p) {
            EXPECT_NEAR(dd.cx(p), std::max(expect[static_cast<std::size_t>(p - 1)], 0.02), 1e-9) << p;
            EXPECT_GE(dd.cx(p), 0.02);
            EXPECT_NEAR(dd.dx(p), dd.tx(p) / dd.cx(p), 1e-12);
        }
        if (c.curve == Expect::Any) {
            // The fitted curve follows the hump: highest near its top, not flat.
            EXPECT_GT(dd.cx(12), dd.cx(1));
            EXPECT_GT(dd.cx(12), dd.cx(60));
        }
        EXPECT_EQ(dd.trr(1), 1);
        EXPECT_EQ(dd.trm(1), 1);
    }
}

TEST_F(IndividualDetrend, JournalOnePassAndConvergence) {
    // Every series rises along the same line of years: with no detrending the
    // chronology is that line, its change from 1.0 is smooth, so the pass converges.
    std::vector<TestSeries> set;
    for (int s = 0; s < 3; ++s) {
        TestSeries t = shaped(1900 + 5 * s, 30, [s](int k) { return 1.0 + 0.01 * (5 * s + k); });
        t.name = "TREE" + std::to_string(s + 1);
        set.push_back(t);
    }
    dd.journal = 1;
    rcs_test::load(set);
    dd.journal = 1;
    dd.idt = 0;
    dd.sfo = 2;
    dd.sfono = 10;
    for (int p = 1; p <= 90; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
    stand::cur_detrend();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Det=  0 Iter  0 Diff   0.00000", "", "TREE1       0",
                                                   "TREE2       0", "TREE3       0", ""}));
}

TEST_F(IndividualDetrend, PassLimitWithoutQualifyingRows) {
    // No year with two series: the change measure is undefined and never stops the
    // passes, which run to the limit (capped at 40).
    for (const auto& [sfono, passes] : std::vector<std::pair<int, int>>{{3, 4}, {100, 41}, {-1, 1}}) {
        std::ofstream("Journal.prn").close();
        rcs_test::load({shaped(1900, 25, neg_exp), shaped(1930, 25, neg_exp)});
        dd.journal = 1;
        dd.idt = 20;
        dd.sfo = 2;
        dd.sfono = sfono;
        for (int p = 1; p <= 50; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
        stand::cur_detrend();
        const std::vector<std::string> j = journal();
        ASSERT_EQ(j.size(), static_cast<std::size_t>(passes) + 4) << sfono;
        for (int k = 0; k < passes; ++k) {
            char line[40];
            std::snprintf(line, sizeof line, "Det= 20 Iter%3d Diff       NaN", k);
            EXPECT_EQ(j[static_cast<std::size_t>(k)], line);
        }
        EXPECT_EQ(j[static_cast<std::size_t>(passes) + 1], "S1         20");
    }
}

TEST_F(IndividualDetrend, SignalFreeValuesKeepEachSeriesSum) {
    std::vector<TestSeries> set;
    for (int s = 0; s < 5; ++s)
        set.push_back(shaped(1900 + 4 * s, 40, [s](int k) { return (0.8 + 0.1 * s) * neg_exp(k) * (1.0 + 0.2 * std::sin(k * (1.1 + s))); }));
    run(set, 30, 2, 1);  // two passes: fx is the second pass's input
    for (int i = 1; i <= dd.nc; ++i) {
        double st = 0, sf = 0;
        for (int k = 0; k < dd.yr(i); ++k) {
            const int r = dd.fy(i) + k - dd.xfy + 1;
            if (dd.xnum(r, 12) < 2) {
                EXPECT_DOUBLE_EQ(dd.fx(dd.ad(i) + k), dd.tx(dd.ad(i) + k));
                continue;
            }
            st += dd.tx(dd.ad(i) + k);
            sf += dd.fx(dd.ad(i) + k);
        }
        EXPECT_NEAR(sf, st, 1e-9 * st) << i;
    }
}

TEST_F(IndividualDetrend, ChangingMethodsGetThe66PerCentSplineFromPassFiveOnly) {
    // Low, noisy Hugershoff series whose fitted method changes from pass to pass.
    std::vector<TestSeries> set;
    std::uint64_t st = 1;
    for (int s = 0; s < 6; ++s)
        set.push_back(rcs_test::curve_series(1900 + 2 * s, 25 + 3 * s, 1, [&](int a, int y) {
            st = st * 6364136223846793005ull + 1442695040888963407ull;
            const double u = static_cast<double>(st >> 11) / 9007199254740992.0;
            return 0.05 + 0.002 * a * (1.0 + 0.5 * std::sin(y * 1.3)) * (0.5 + u);
        }));
    auto switched = [&](int sfono) {
        rcs_test::load(set);
        dd.journal = 1;
        dd.idt = 6;
        dd.sfo = 2;
        dd.sfono = sfono;
        for (int p = 1; p <= stand::rings_in_store(); ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
        stand::cur_detrend();
        std::vector<int> out;
        for (int i = 1; i <= dd.nc; ++i)
            if (dd.jdt(i) == -66) out.push_back(i);
        return out;
    };
    EXPECT_TRUE(switched(4).empty());  // passes 0 to 4 never switch
    std::ofstream("Journal.prn").close();
    const std::vector<int> sw = switched(40);
    ASSERT_FALSE(sw.empty());
    const std::vector<std::string> j = journal();
    int passes = 0;
    while (passes < static_cast<int>(j.size()) && j[static_cast<std::size_t>(passes)].rfind("Det=", 0) == 0) ++passes;
    EXPECT_GE(passes, 6);
    for (int i : sw) {
        char line[16];
        std::snprintf(line, sizeof line, "S%-7d  -66", i);
        EXPECT_EQ(j[static_cast<std::size_t>(passes + i)], line);
        // Its curve is the 66% spline of the values it was fitted to.
        const int n = dd.yr(i);
        std::vector<double> fit(static_cast<std::size_t>(n));
        stand::splinet(n, &dd.fx(dd.ad(i)), static_cast<int>(std::trunc(n * 66 / 100.0)), fit.data());
        for (int k = 0; k < n; ++k) EXPECT_NEAR(dd.cx(dd.ad(i) + k), std::max(fit[static_cast<std::size_t>(k)], 0.02), 1e-12);
    }
}

TEST_F(IndividualDetrend, UndefinedHugershoffParametersFallBack) {
    // No present ring: the Hugershoff fit has no point and its parameters are
    // undefined, which counts as a failed fit; the exponential, fitted to every
    // ring, is then accepted.
    TestSeries s = shaped(1900, 60, neg_exp);
    s.ok.assign(60, 0);
    rcs_test::load({s});
    dd.idt = 6;
    dd.sfo = 1;
    for (int p = 1; p <= 60; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
    stand::cur_detrend();
    EXPECT_EQ(dd.jdt(1), 2);
    std::vector<double> expect(60);
    double par[stand::curvet_par_size] = {};
    stand::curvet(60, s.x.data(), expect.data(), par);
    for (int p = 1; p <= 60; ++p) EXPECT_NEAR(dd.cx(p), std::max(expect[static_cast<std::size_t>(p - 1)], 0.02), 1e-9) << p;
}

TEST_F(IndividualDetrend, ChangeMeasureUsesTheMeanLengthOfThePreviousRow) {
    // Series of very different lengths, so the stiffness of the change spline jumps
    // between neighbouring years; a few missing rings make the depth differ from the
    // number of series spanning a year.
    std::uint64_t st = 5;
    auto noisy = [&](int fy, int n) {
        return shaped(fy, n, [&](int t) {
            st = st * 6364136223846793005ull + 1442695040888963407ull;
            const double u = static_cast<double>(st >> 11) / 9007199254740992.0;
            return 50.0 * neg_exp(t) * (0.5 + u);
        });
    };
    // Without detrending the chronology is the mean width, so the change from 1.0
    // is large and the journal's five decimals show the stiffness of every row.
    std::vector<TestSeries> set{noisy(1900, 100), noisy(1950, 20), noisy(1960, 50), noisy(1903, 8)};
    for (int y = 1910; y < 1990; y += 9)
        for (int c = 0; c < 4; ++c) set.push_back(noisy(y, 3));
    set[0].ok.assign(100, 1);
    for (int k = 55; k < 62; ++k) set[0].ok[static_cast<std::size_t>(k)] = 0;
    rcs_test::load(set);
    dd.journal = 1;
    dd.idt = 0;
    dd.sfo = 1;
    for (int p = 1; p <= stand::rings_in_store(); ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
    stand::cur_detrend();

    // By hand: depth, mean length of the series spanning each year, change from 1.0.
    const int rows = 2009 - 1900 + 1;
    ASSERT_EQ(dd.xyr, rows);
    std::vector<int> depth(rows + 1, 0), span_len(rows + 1, 0);
    for (const TestSeries& t : set)
        for (std::size_t k = 0; k < t.x.size(); ++k) {
            const int r = t.fy + static_cast<int>(k) - 1900 + 1;
            span_len[static_cast<std::size_t>(r)] += static_cast<int>(t.x.size());
            if (t.ok.empty() || t.ok[k]) ++depth[static_cast<std::size_t>(r)];
        }
    std::vector<double> d(rows), sm(rows);
    std::vector<int> period(rows);
    for (int r = 1; r <= rows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        d[k - 1] = dd.xcrn(r, 12) - 1.0;
        period[k - 1] = depth[k] > 0 ? span_len[k] / depth[k] : 3;  // the shortest series
    }
    // Interior point j + 1 takes the period of row j.
    stand::splinec(rows, d.data(), period.data(), sm.data());
    double sum = 0.0;
    int nq = 0;
    for (int r = 1; r <= rows; ++r)
        if (depth[static_cast<std::size_t>(r)] > 1) {
            sum += std::fabs(d[static_cast<std::size_t>(r - 1)] - sm[static_cast<std::size_t>(r - 1)]);
            ++nq;
        }
    const std::vector<std::string> j = journal();
    ASSERT_GE(j.size(), 1u);
    ASSERT_EQ(j[0].substr(0, 20), "Det=  0 Iter  0 Diff");
    EXPECT_NEAR(std::stod(j[0].substr(20)), sum / nq, 0.6e-5);
}

TEST_F(IndividualDetrend, MissingJournalStopsTheRun) {
    fs::remove("Journal.prn");
    rcs_test::load({shaped(1900, 30, neg_exp), shaped(1910, 30, neg_exp)});
    dd.journal = 1;
    dd.idt = 3;
    EXPECT_THROW(stand::cur_detrend(), rcs::ProgramStop);
    bool shown = false;
    for (const plotkit::Primitive& p : hl::display_list())
        shown = shown || p.text == "Open AppJournal.prn fail err =     2";
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fs::exists("Journal.prn"));  // the file is not created
}

TEST_F(IndividualDetrend, PerCentSplineOfLengthZeroKeepsTheValues) {
    // A 10% spline of a 9-ring series has a length of trunc(0.9) = 0: no smoothing,
    // the curve is the series itself and every index 1 (a period of 1 would fit the
    // straight line instead). A 10% spline of 20 rings is the 2-point spline.
    struct Case {
        int n, period;
    };
    for (const Case& c : {Case{9, 0}, Case{20, 2}}) {
        SCOPED_TRACE(c.n);
        const std::vector<TestSeries> set{shaped(1900, c.n, hump)};
        run(set, -10);
        EXPECT_EQ(dd.jdt(1), -10);
        std::vector<double> expect(set[0].x);
        if (c.period > 0) stand::splinet(c.n, set[0].x.data(), c.period, expect.data());
        for (int p = 1; p <= c.n; ++p) {
            EXPECT_NEAR(dd.cx(p), expect[static_cast<std::size_t>(p - 1)], 1e-12) << p;
            if (c.period == 0) {
                EXPECT_DOUBLE_EQ(dd.dx(p), 1.0) << p;
            }
        }
    }
}

TEST_F(IndividualDetrend, SeriesRunningPastTheRingArraysIsFittedOnItsRingsInside) {
    // A damaged table: the last series claims 40 rings from 20 before the end of the
    // ring arrays. Only its 20 rings inside are fitted; nothing past the arrays is
    // read into its curve or written.
    TestSeries a = shaped(1900, 20, [](int) { return 1.0; });
    TestSeries b = shaped(1905, 40, [](int) { return 3.0; });
    rcs_test::load({a, b});
    const int start = detdata::max_rings - 19;
    for (int k = 0; k < 20; ++k) {
        dd.x(start + k) = 3.0;
        dd.xok(start + k) = 1;
    }
    dd.ad(2) = start;
    dd.ad(3) = detdata::max_rings + 1;
    const int n = stand::rings_in_store();
    ASSERT_EQ(n, detdata::max_rings);
    for (int p = 1; p <= n; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
    dd.idt = 5;  // horizontal line at the mean
    dd.sfo = 2;
    dd.sfono = 2;
    stand::cur_detrend();
    for (int p = 1; p <= 20; ++p) {
        EXPECT_DOUBLE_EQ(dd.cx(p), 1.0) << p;
        EXPECT_DOUBLE_EQ(dd.dx(p), 1.0) << p;
    }
    for (int p = start; p <= detdata::max_rings; ++p) {
        EXPECT_DOUBLE_EQ(dd.cx(p), 3.0) << p;
        EXPECT_DOUBLE_EQ(dd.dx(p), 1.0) << p;
    }
}

TEST_F(IndividualDetrend, SplineSeriesAmongOtherMethodsFitAsEachAlone) {
    // Methods mixed along the series: the spline fits, taken several at once, come
    // out exactly as the spline of each series alone; the other methods in between
    // keep their own curves.
    const std::vector<int> methods = {30, 1, -66, 30, 5, 30, 30, -50, 0, 20, 30, 9, 3};
    std::vector<TestSeries> set;
    for (std::size_t k = 0; k < methods.size(); ++k) {
        const int n = k == 6 ? 3 : 40 + static_cast<int>(7 * k % 23);  // one of three rings
        set.push_back(shaped(1900 + static_cast<int>(k), n, [k](int t) {
            return neg_exp(t) * (1.0 + 0.2 * std::sin(0.9 * t + static_cast<double>(k)));
        }));
    }
    rcs_test::load(set);
    const int nring = stand::rings_in_store();
    for (int p = 1; p <= nring; ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
    for (std::size_t k = 0; k < methods.size(); ++k) dd.jdt(static_cast<int>(k) + 1) = methods[k];
    stand::det_sf_cur();
    for (std::size_t k = 0; k < methods.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        const int n = dd.yr(i);
        const std::vector<double> y(&dd.fx(dd.ad(i)), &dd.fx(dd.ad(i)) + n);
        std::vector<double> want(static_cast<std::size_t>(n));
        const int m = methods[k];
        if (m >= 9 || m <= -10) {
            const int period = m >= 9 ? m : static_cast<int>(n * (-m) / 100);
            stand::splinet(n, y.data(), period, want.data());
        } else if (m == 1) {
            double par[stand::curvet_par_size] = {};
            stand::curvet(n, y.data(), want.data(), par);
        } else if (m == 5) {
            want.assign(static_cast<std::size_t>(n), mean_of(y));
        } else if (m == 3) {
            want = ls_line(y);
        } else {
            want.assign(static_cast<std::size_t>(n), 1.0);
        }
        EXPECT_EQ(dd.jdt(i), m) << "series " << i;
        for (int t = 0; t < n; ++t) {
            const double w = std::max(want[static_cast<std::size_t>(t)], 0.02);
            if (m >= 9 || m <= -10) {
                ASSERT_EQ(dd.cx(dd.ad(i) + t), w) << "series " << i << " ring " << t + 1;
            } else {
                EXPECT_NEAR(dd.cx(dd.ad(i) + t), w, 1e-9) << "series " << i << " ring " << t + 1;
            }
        }
    }
}
