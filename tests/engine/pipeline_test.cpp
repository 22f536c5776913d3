/*
 * Runs stand::detrend() as a whole on small synthetic ring sets and checks the chronology it
 * leaves in the slot chosen by dd.cf. A test builds series, loads them with rcs_test::load, sets
 * codes in the global dd, calls detrend() and reads the results back from the same dd. Data, codes
 * and results share that one object, so the order load, codes, detrend, check matters. Expected
 * values come from closed formulas, from splines run here on the unsmoothed columns, or from
 * sentinels planted before the call.
 */
#include "engine/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/series_order.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "rcs_store_fixture.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;
using detdata::dd;
using rcs_test::TestSeries;

namespace {

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::open_headless_screen();
        // Queued up front, because a test body runs straight through and cannot supply an event
        // while detrend() is working.
        for (int i = 0; i < 500; ++i) hl::push_event(10, 10, 5);  // any fit message
    }
    void TearDown() override { hl::reset(); }
};

// Falls from 2.5 at age 0 towards 0.5; age 10 gives 0.5 + 2/e, about 1.24.
double growth(int age) { return 0.5 + 2.0 * std::exp(-age / 10.0); }

// Repeats every four years with mean 1.0, so any four consecutive years average out to 1. The year
// must not be negative, or the index would be.
double signal(int year) {
    static const double s[4] = {1.0, 1.3, 1.0, 0.7};
    return s[year % 4];
}

// Four series following one growth curve times one common signal (see the RCS
// tests); the first ring of the first series is missing.
void load_curve_times_signal() {
    // Starts one year apart put each age in four consecutive years, so the mean by age is
    // growth(age) exactly. Age 1 loses year 1000, whose signal is 1.0, and the other three (1.3,
    // 1.0, 0.7) still average 1.0.
    std::vector<TestSeries> set;
    for (int s = 0; s < 4; ++s)
        set.push_back(rcs_test::curve_series(1000 + s, 40, 1, [](int a, int y) { return growth(a) * signal(y); }));
    set[0].ok.assign(40, 1);
    set[0].ok[0] = 0;
    rcs_test::load(set);
    dd.poo = 2;
    dd.rdt = 2;
}

std::vector<TestSeries> noisy_set(int nser, int len, std::uint64_t seed) {
    std::vector<TestSeries> set;
    for (int s = 0; s < nser; ++s) {
        TestSeries t = rcs_test::curve_series(1700 + 7 * s, len + (s % 5) * 10, 1 + s % 7, [&](int a, int y) {
            // The seed is captured by reference, so the sequence runs on through rings and series;
            // changing the order of calls changes the data. The unsigned product wraps, as the
            // generator needs.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1.
            const double u = static_cast<double>(seed >> 11) / 9007199254740992.0;
            // Growth by age, a wave of 30 percent shared by all series in a year, and a noise
            // factor between 0.7 and 1.3.
            return growth(a) * (1.0 + 0.3 * std::sin(y * 0.7)) * (0.7 + 0.6 * u);
        });
        t.pthr = 0.2 * (s % 4);
        set.push_back(t);
    }
    return set;
}

}  // namespace

TEST_F(Pipeline, RcsChronologyInTheTargetSlot) {
    load_curve_times_signal();
    dd.cf = 3;
    stand::detrend();
    EXPECT_EQ(dd.cfy(3), 1000);
    // The last series starts in 1003 and has 40 rings, so it ends in 1042; 1000 to 1042 makes 43
    // rows.
    EXPECT_EQ(dd.cly(3), 1042);
    EXPECT_EQ(dd.cyr(3), 43);
    EXPECT_EQ(dd.okc(1, 3), 0);  // the one ring of 1000 is missing
    EXPECT_EQ(dd.num(1, 3), 0);
    for (int r = 2; r <= 43; ++r) {
        EXPECT_EQ(dd.okc(r, 3), 1) << r;
        EXPECT_NEAR(dd.crn(r, 3), signal(1000 + r - 1), 1e-12) << r;
    }
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(dd.jdt(i), -2);
    // The curve must equal the age means, which is why the starts and the missing ring were chosen
    // to cancel the signal.
    for (int a = 1; a <= 40; ++a) EXPECT_NEAR(dd.msmo(a, 12), growth(a), 1e-12) << a;
}

TEST_F(Pipeline, TwoCallsFillTwoSlotsSideBySide) {
    rcs_test::load(noisy_set(12, 80, 5));
    dd.cf = 1;
    stand::detrend();
    const int rows = dd.cyr(1);
    // A copy, since the second run works on the same tables and a pointer into column 1 would only
    // compare the column with itself.
    std::vector<double> first(dd.crn.col(1), dd.crn.col(1) + rows);
    dd.cf = 2;
    dd.idt = 30;
    // A sentinel: it survives only if the second run does not write this column.
    dd.xcsm(5, 12) = 7.0;
    stand::detrend();
    EXPECT_DOUBLE_EQ(dd.xcsm(5, 12), 7.0);  // individual curves leave the smoothed chronology
    EXPECT_EQ(dd.cyr(2), rows);
    EXPECT_EQ(dd.cfy(2), dd.cfy(1));
    EXPECT_EQ(dd.cly(2), dd.cly(1));
    bool differ = false;
    for (int r = 1; r <= rows; ++r) {
        EXPECT_EQ(dd.crn(r, 1), first[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(dd.crn(r, 2), dd.xcrn(r, 12)) << r;
        EXPECT_EQ(dd.okc(r, 2), dd.okc(r, 1)) << r;
        // Guards against a second run that merely repeats the first; one row differing by more
        // than 1e-6 is enough.
        differ = differ || std::fabs(dd.crn(r, 2) - dd.crn(r, 1)) > 1e-6;
    }
    EXPECT_TRUE(differ);
    for (int i = 1; i <= dd.nc; ++i) EXPECT_EQ(dd.jdt(i), 30);
}

TEST_F(Pipeline, SmoothingFollowsChronologyTypeAndStabilisation) {
    for (const auto& [jrb, isb] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}}) {
        rcs_test::load(noisy_set(15, 90, 11));
        dd.jrb = jrb;
        dd.isb = isb;
        dd.src = 2;
        dd.srcno = 2;
        dd.cdsp = 20;
        stand::detrend();
        std::vector<double> s(static_cast<std::size_t>(dd.xyr));
        // The smoothed column must be the 20-year spline of the final unsmoothed one, whatever jrb
        // and isb did to it before.
        stand::spline_miss(dd.xyr, dd.xcrn.col(12), 20, s.data(), dd.cok.col(12));
        for (int r = 1; r <= dd.xyr; ++r) EXPECT_NEAR(dd.xcsm(r, 12), s[static_cast<std::size_t>(r - 1)], 1e-12) << jrb;
        for (int g = 1; g <= 2; ++g) {
            std::vector<double> sg(static_cast<std::size_t>(dd.xaa(g)));
            // A group's data begin at row xfa(g) and run for xaa(g) rows, so the spline gets just
            // that stretch of values and flags.
            stand::spline_miss(dd.xaa(g), &dd.xcrn(dd.xfa(g), g), 20, sg.data(), &dd.cok(dd.xfa(g), g));
            for (int k = 0; k < dd.xaa(g); ++k)
                EXPECT_NEAR(dd.xcsm(dd.xfa(g) + k, g), sg[static_cast<std::size_t>(k)], 1e-12) << g;
        }
        for (int r = 1; r <= dd.xyr; ++r) EXPECT_EQ(dd.crn(r, 1), dd.xcrn(r, 12));
    }
}

TEST_F(Pipeline, NothingLoadedChangesNothing) {
    rcs_test::load({});
    dd.cf = 1;
    // Values planted in slot 1 show whether a run without series writes to it.
    dd.crn(1, 1) = 3.5;
    dd.cyr(1) = 9;
    stand::detrend();
    EXPECT_EQ(dd.crn(1, 1), 3.5);
    EXPECT_EQ(dd.cyr(1), 9);
}

// The combinations of codes the figures use (on top of the figure defaults) and the
// edge values of the codes, on one data set: every run stays inside the tables and
// gives a finite chronology.
TEST_F(Pipeline, SettingsCombinationsStayFinite) {
    // The initialisers are the figure defaults, so a case below names only the codes it changes.
    struct Codes {
        const char* what;
        int idt = -2, itn = 1, ind = 1, sfo = 2, sfono = 10, poo = 1, src = 1, srcno = 1, trc = 1, gtr = 1;
        int rdt = 1, rdtno = 60, bfc = 1, krb = 1, idb = 1, jrb = 1, isb = 1, tst = 4, cdsp = 30;
    };
    auto c = [](const char* what) {
        Codes k;
        k.what = what;
        return k;
    };
    std::vector<Codes> all;
    all.push_back(c("figure defaults"));
    { Codes k = c("power transform, residuals, one pass"); k.itn = 2; k.ind = 2; k.sfo = 1; all.push_back(k); }
    { Codes k = c("no pith offset"); k.poo = 2; all.push_back(k); }
    { Codes k = c("two curves"); k.src = 2; k.srcno = 2; all.push_back(k); }
    { Codes k = c("three curves, normal deviates, mean single"); k.src = 2; k.srcno = 3; k.idb = 2; k.gtr = 2; k.cdsp = 50; all.push_back(k); }
    { Codes k = c("one curve, srcno 4"); k.srcno = 4; k.idb = 2; k.gtr = 2; all.push_back(k); }
    { Codes k = c("five curves"); k.src = 2; k.srcno = 5; k.idb = 2; all.push_back(k); }
    { Codes k = c("eleven curves, some empty"); k.src = 2; k.srcno = 11; k.bfc = 3; all.push_back(k); }
    { Codes k = c("radius classes"); k.trc = 2; all.push_back(k); }
    { Codes k = c("age and radius"); k.trc = 3; k.src = 2; k.srcno = 3; k.bfc = 2; all.push_back(k); }
    // Odd values of rdt also switch trc to 2, and rdt 7 takes a negative length, -50.
    for (int rdt = 2; rdt <= 7; ++rdt) { Codes k = c("curve smoothing"); k.rdt = rdt; k.rdtno = rdt == 7 ? -50 : 60; k.trc = rdt % 2 ? 2 : 1; all.push_back(k); }
    { Codes k = c("robust means, residual chronology, stabilised"); k.krb = 2; k.jrb = 2; k.isb = 2; k.src = 2; k.srcno = 2; all.push_back(k); }
    { Codes k = c("basal area, ARS, high-frequency stabilisation"); k.itn = 3; k.jrb = 3; k.isb = 3; all.push_back(k); }
    { Codes k = c("signal-free limit below 2"); k.sfono = -1; all.push_back(k); }
    { Codes k = c("no smoothing length"); k.cdsp = 0; all.push_back(k); }
    { Codes k = c("groups out of range"); k.src = 2; k.srcno = 0; all.push_back(k); }
    { Codes k = c("grouping code out of range"); k.src = 7; k.srcno = 3; all.push_back(k); }
    for (int idt : {0, 1, 2, 3, 4, 5, 6, 7, 8, 30, 50, 52, -66}) {
        Codes k = c("individual curves");
        k.idt = idt;
        k.krb = idt == 5 ? 2 : 1;
        all.push_back(k);
    }
    for (const Codes& k : all) {
        SCOPED_TRACE(std::string(k.what) + " idt " + std::to_string(k.idt) + " rdt " + std::to_string(k.rdt));
        // Loaded afresh for each case, and every code in Codes is then assigned, so no setting
        // carries over from the case before.
        rcs_test::load(noisy_set(25, 60, 3));
        dd.idt = k.idt;
        dd.itn = k.itn;
        dd.ind = k.ind;
        dd.sfo = k.sfo;
        dd.sfono = k.sfono;
        dd.poo = k.poo;
        dd.src = k.src;
        dd.srcno = k.srcno;
        dd.trc = k.trc;
        dd.gtr = k.gtr;
        dd.rdt = k.rdt;
        dd.rdtno = k.rdtno;
        dd.bfc = k.bfc;
        dd.krb = k.krb;
        dd.idb = k.idb;
        dd.jrb = k.jrb;
        dd.isb = k.isb;
        dd.tst = k.tst;
        dd.cdsp = k.cdsp;
        dd.cf = 600;
        stand::detrend();
        // Without rows the loop below would pass without checking anything.
        ASSERT_GT(dd.cyr(600), 0);
        for (int r = 1; r <= dd.cyr(600); ++r) {
            ASSERT_TRUE(std::isfinite(dd.crn(r, 600))) << r;
            // Individual curves do not write the smoothed chronology, so it is checked for RCS
            // runs only.
            if (k.idt == -2) {
                ASSERT_TRUE(std::isfinite(dd.xcsm(r, 12))) << r;
            }
        }
        for (int p = 1; p <= stand::rings_in_store(); ++p) ASSERT_TRUE(std::isfinite(dd.dx(p))) << p;
    }
}
