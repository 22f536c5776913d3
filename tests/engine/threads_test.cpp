// The engine gives the same results to the last bit with one thread as with many:
// every standardisation, the running RBar report and the screen messages raised
// while series are fitted, on a data set large enough to fill many blocks of
// series and rows, with missing rings, short series and series that share no year.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/eps_report.h"
#include "engine/frequency_analysis.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "engine/pipeline.h"
#include "engine/rbar.h"
#include "rcs_store_fixture.h"

namespace {

using detdata::dd;
using rcs_test::TestSeries;

constexpr int many_threads = 8;

// 240 series (or `count`) of 12 to 200 rings over 700 years: a falling growth
// curve, a shared year signal and noise from a fixed generator; every 7th series
// has gaps of missing rings, every 11th is shorter than the 20 rings an
// exponential needs.
std::vector<TestSeries> data_set(int count = 240) {
    std::uint32_t state = 2024;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    std::vector<TestSeries> set;
    for (int s = 1; s <= count; ++s) {
        TestSeries t;
        const int n = s % 11 == 0 ? 12 + s % 7 : 40 + static_cast<int>(uniform() * 160.0);
        t.fy = 1300 + static_cast<int>(uniform() * 500.0);
        t.pth_offset = 1 + s % 15;
        t.pthr = 0.5 + uniform() * 3.0;
        for (int k = 0; k < n; ++k) {
            const int age = t.pth_offset + k;
            const double w = (0.4 + 2.0 * std::exp(-age / 45.0)) * (1.0 + 0.3 * std::sin((t.fy + k) * 0.23)) *
                             (0.7 + 0.6 * uniform());
            t.x.push_back(std::round(w * 100.0) / 100.0);
            t.ok.push_back(s % 7 == 0 && k % 17 >= 14 ? 0 : 1);
        }
        set.push_back(t);
    }
    return set;
}

// What a run leaves: the ring arrays, the working chronology and curves, the
// chronology slots, the methods per series, and the texts drawn on the screen.
struct Result {
    std::vector<std::vector<double>> reals;
    std::vector<std::vector<int>> ints;
    std::vector<std::string> texts;
    std::string report;
};

template <class T>
std::vector<T> copy_of(const T* p, std::size_t n) {
    return std::vector<T>(p, p + n);
}

Result snapshot(const std::string& report) {
    Result r;
    const auto rings = static_cast<std::size_t>(detdata::rings_in_store()) + 5;  // ax holds 5 values more
    for (const double* a : {dd.x.data(), dd.tx.data(), dd.fx.data(), dd.cx.data(), dd.dx.data(), dd.ax.data()})
        r.reals.push_back(copy_of(a, rings));
    r.reals.push_back(copy_of(dd.xcrn.data(), static_cast<std::size_t>(detdata::max_rows) * detdata::group_cols));
    r.reals.push_back(copy_of(dd.xcsd.data(), static_cast<std::size_t>(detdata::max_rows) * detdata::group_cols));
    r.reals.push_back(copy_of(dd.xcsm.data(), static_cast<std::size_t>(detdata::max_rows) * detdata::group_cols));
    const auto curves = static_cast<std::size_t>(detdata::max_ages) * detdata::group_cols;
    for (const double* a : {dd.mval.data(), dd.msmo.data(), dd.mssd.data(), dd.mserr.data(), dd.dval.data(),
                            dd.dsmo.data()})
        r.reals.push_back(copy_of(a, curves));
    r.reals.push_back(copy_of(dd.crn.data(), static_cast<std::size_t>(detdata::max_rows) * 20));
    r.reals.push_back(copy_of(dd.bfdx.data(), static_cast<std::size_t>(detdata::max_series)));
    r.ints.push_back(copy_of(dd.jdt.data(), static_cast<std::size_t>(detdata::max_series)));
    r.ints.push_back(copy_of(dd.num.data(), static_cast<std::size_t>(detdata::max_rows) * 20));
    r.ints.push_back(copy_of(dd.okc.data(), static_cast<std::size_t>(detdata::max_rows) * 20));
    for (const auto& p : plotkit::headless::display_list())
        if (p.kind == plotkit::Kind::Text) r.texts.push_back(p.text);
    r.report = report;
    return r;
}

// Bit patterns equal (NaN equal to the same NaN, -0 different from +0).
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

std::string standardise() {
    stand::detrend();
    return {};
}

class ThreadsTest : public testkit::HeadlessScreenTest {
protected:
    void TearDown() override {
        stand::set_thread_count(0);
        testkit::HeadlessScreenTest::TearDown();
    }

    // The data set loaded afresh with the settings of `setup`, then `run` with the
    // given number of threads.
    Result run_with(int threads, const std::vector<TestSeries>& set, const std::function<void()>& setup,
                    const std::function<std::string()>& run) {
        testkit::open_headless_screen();
        for (int k = 0; k < 400; ++k) plotkit::headless::push_event(0, 0, 5);
        rcs_test::load(set);
        setup();
        stand::set_thread_count(threads);
        return snapshot(run());
    }

    void expect_same(const Result& one, const Result& many, const std::string& what) {
        ASSERT_EQ(one.reals.size(), many.reals.size());
        for (std::size_t k = 0; k < one.reals.size(); ++k)
            EXPECT_TRUE(same_bits(one.reals[k], many.reals[k])) << what << ": real table " << k;
        for (std::size_t k = 0; k < one.ints.size(); ++k)
            EXPECT_TRUE(same_bits(one.ints[k], many.ints[k])) << what << ": integer table " << k;
        EXPECT_EQ(one.texts, many.texts) << what;
        EXPECT_EQ(one.report, many.report) << what;
    }

    // A standardisation's settings on top of the figure defaults.
    struct Case {
        const char* what;
        std::function<void()> setup;
    };

    // Every case standardised with one thread and with many gives the same results.
    template <std::size_t N>
    void expect_cases_same(const std::vector<TestSeries>& set, const Case (&cases)[N]) {
        for (const Case& c : cases) {
            const Result one = run_with(1, set, c.setup, standardise);
            const Result many = run_with(many_threads, set, c.setup, standardise);
            expect_same(one, many, c.what);
        }
    }
};

TEST_F(ThreadsTest, EveryStandardisationIsTheSameWithOneThreadAndWithMany) {
    const Case cases[] = {
        {"RCS, signal-free", [] {}},
        {"RCS, no signal-free passes", [] { dd.sfo = 1; }},
        {"RCS, residuals, robust mean", [] { dd.ind = 2; dd.krb = 2; }},
        {"RCS by radius class", [] { dd.trc = 2; }},
        {"RCS by age and radius class", [] { dd.trc = 3; }},
        {"multi RCS, unit group means", [] { dd.src = 2; dd.srcno = 3; dd.bfc = 3; }},
        {"multi RCS, mean single, group means", [] { dd.src = 2; dd.srcno = 2; dd.gtr = 2; dd.bfc = 2; }},
        {"RCS, pith offsets off", [] { dd.poo = 2; }},
        {"RCS, normal deviates", [] { dd.idb = 2; }},
        {"RCS, variance stabilised by RBar", [] { dd.isb = 2; }},
        {"RCS, high-frequency stabilisation", [] { dd.isb = 3; }},
        {"30-year spline, signal-free", [] { dd.idt = 30; }},
        {"67% spline", [] { dd.idt = -67; dd.sfo = 1; }},
        {"negative exponential or any line", [] { dd.idt = 1; }},
        {"negative exponential or falling line", [] { dd.idt = 2; dd.sfo = 1; }},
        {"Hugershoff curve", [] { dd.idt = 6; }},
        {"general exponential", [] { dd.idt = 7; dd.sfo = 1; }},
        {"spline, robust mean, normal deviates", [] { dd.idt = 30; dd.krb = 2; dd.idb = 2; }},
    };
    expect_cases_same(data_set(), cases);
}

// A set of more than 100,000 rings, which the RCS passes share out among threads
// by rows of the curves and the chronology and by blocks of rings: the same
// results, to the last bit, with one thread and with many.
TEST_F(ThreadsTest, LargeSetGivesTheSameRcsResultsWithOneThreadAndWithMany) {
    const Case cases[] = {
        {"RCS, signal-free", [] {}},
        {"RCS by age and radius class, residuals", [] { dd.trc = 3; dd.ind = 2; }},
        {"RCS, robust means", [] { dd.krb = 2; }},
        {"multi RCS, robust group means, all-series robust mean", [] { dd.src = 2; dd.srcno = 3; dd.krb = 2; dd.bfc = 1; }},
        {"multi RCS, mean single, unit group means", [] { dd.src = 2; dd.srcno = 3; dd.gtr = 2; dd.bfc = 3; }},
        {"multi RCS by radius class, all-series mean", [] { dd.src = 2; dd.srcno = 2; dd.trc = 2; dd.bfc = 1; }},
    };
    expect_cases_same(data_set(1000), cases);
}

// The short series' exponential fits fail with a message each: shown in series
// order, one after another, whichever thread fitted the series.
TEST_F(ThreadsTest, MessagesOfTheFitsComeInSeriesOrder) {
    const std::vector<TestSeries> set = data_set();
    auto setup = [] { dd.idt = 1; dd.sfo = 1; };
    const Result one = run_with(1, set, setup, standardise);
    const Result many = run_with(many_threads, set, setup, standardise);
    int failed = 0;
    for (const std::string& t : one.texts) failed += t.find("no exp fitted") != std::string::npos ? 1 : 0;
    // The series shorter than 20 rings: every 11th of the 240.
    EXPECT_EQ(failed, 240 / 11);
    EXPECT_EQ(one.texts, many.texts);
}

TEST_F(ThreadsTest, RunningRBarReportIsTheSameWithOneThreadAndWithMany) {
    const std::vector<TestSeries> set = data_set();
    for (int w : {20, 50}) {
        auto run_w = [w] {
            std::ostringstream out;
            stand::eps_prep1(w, out);
            return out.str();
        };
        const Result one = run_with(1, set, [] {}, run_w);
        const Result many = run_with(many_threads, set, [] {}, run_w);
        EXPECT_FALSE(one.report.empty());
        expect_same(one, many, "eps_prep1(" + std::to_string(w) + ")");
    }
}

// A damaged series table whose series share ring positions: the later series'
// values win, as with one thread, instead of two threads writing the same rings.
TEST_F(ThreadsTest, SeriesThatShareRingsAreTakenOneAfterAnother) {
    std::vector<TestSeries> set = data_set();
    auto overlap = [] {
        for (int i = 2; i <= dd.nc; i += 3) dd.ad(i) = std::max(1, dd.ad(i) - 10);
    };
    for (int idt : {-2, 30}) {
        auto setup = [&] {
            overlap();
            dd.idt = idt;
        };
        const Result one = run_with(1, set, setup, standardise);
        const Result many = run_with(many_threads, set, setup, standardise);
        expect_same(one, many, "shared rings, idt " + std::to_string(idt));
    }
}

// RBar over more series than one chunk of first series holds: the same mean and
// spread, to the last bit, with one thread and with many.
TEST_F(ThreadsTest, RBarOfManySeriesIsThePairMeanWithOneThreadAndWithMany) {
    std::vector<TestSeries> set;
    for (int s = 0; s < 600; ++s) {
        TestSeries t;
        t.fy = 1500 + (s * 7) % 60;
        for (int k = 0; k < 30 + s % 9; ++k)
            t.x.push_back(1.0 + 0.5 * std::sin(0.7 * (t.fy + k)) + 0.01 * ((s * 31 + k * 17) % 23));
        set.push_back(t);
    }
    rcs_test::load(set);
    double r1 = 0.0, sd1 = 0.0, r8 = 0.0, sd8 = 0.0;
    stand::set_thread_count(1);
    stand::rbar(dd.x.data(), r1, sd1);
    stand::set_thread_count(many_threads);
    stand::rbar(dd.x.data(), r8, sd8);
    // Every pair overlapping by 21 years or more, its correlation over the common
    // years, straight from the definition.
    double sum = 0.0;
    long pairs = 0, late = 0;
    for (std::size_t a = 0; a < set.size(); ++a) {
        for (std::size_t b = a + 1; b < set.size(); ++b) {
            const int y1 = std::max(set[a].fy, set[b].fy);
            const int y2 = std::min(set[a].fy + static_cast<int>(set[a].x.size()),
                                    set[b].fy + static_cast<int>(set[b].x.size())) - 1;
            const int n = y2 - y1 + 1;
            if (n < 21) continue;
            double ma = 0.0, mb = 0.0;
            for (int y = y1; y <= y2; ++y) {
                ma += set[a].x[static_cast<std::size_t>(y - set[a].fy)] / n;
                mb += set[b].x[static_cast<std::size_t>(y - set[b].fy)] / n;
            }
            double sab = 0.0, saa = 0.0, sbb = 0.0;
            for (int y = y1; y <= y2; ++y) {
                const double da = set[a].x[static_cast<std::size_t>(y - set[a].fy)] - ma;
                const double db = set[b].x[static_cast<std::size_t>(y - set[b].fy)] - mb;
                sab += da * db;
                saa += da * da;
                sbb += db * db;
            }
            sum += sab / std::sqrt(saa * sbb);
            ++pairs;
            late += a >= 300 ? 1 : 0;
        }
    }
    ASSERT_GT(late, 0);  // first series beyond the first chunk of 256 take part
    EXPECT_NEAR(r1, sum / static_cast<double>(pairs), 1e-12);
    EXPECT_GT(r1, 0.5);  // the shared signal
    EXPECT_EQ(std::memcmp(&r1, &r8, sizeof r1), 0);
    EXPECT_EQ(std::memcmp(&sd1, &sd8, sizeof sd1), 0);
}

// The spectrum of a long chronology: the same table, to the last bit, with one
// thread and with many.
TEST_F(ThreadsTest, SpectrumIsTheSameWithOneThreadAndWithMany) {
    constexpr int n = 2000, m = 600;
    std::vector<double> x(n);
    for (int t = 0; t < n; ++t)
        x[static_cast<std::size_t>(t)] = std::sin(0.05 * t) + 0.3 * std::sin(0.9 * t + 0.2 * (t % 7));
    std::vector<double> one_x = x, many_x = x;
    std::vector<double> one(static_cast<std::size_t>(m + 1) * 5), many(one.size());
    stand::set_thread_count(1);
    stand::frequency(n, m, one_x.data(), one.data());
    stand::set_thread_count(many_threads);
    stand::frequency(n, m, many_x.data(), many.data());
    EXPECT_TRUE(same_bits(one, many));
    EXPECT_TRUE(same_bits(one_x, many_x));
}

// The thread count: the setting forces it, 0 returns to the machine's.
TEST_F(ThreadsTest, ThreadCountFollowsTheOverride) {
    stand::set_thread_count(1);
    EXPECT_EQ(stand::thread_count(), 1);
    stand::set_thread_count(5);
    EXPECT_EQ(stand::thread_count(), 5);
    stand::set_thread_count(0);
    EXPECT_GE(stand::thread_count(), 1);
}

// Blocks cover every item once, in ascending blocks, and the sums the callers make
// in their own order do not depend on the thread count.
TEST_F(ThreadsTest, BlocksCoverEveryItemOnce) {
    for (int threads : {1, 3, many_threads}) {
        stand::set_thread_count(threads);
        std::vector<int> seen(1001, 0);
        stand::for_blocks(1, 1000, 7, [&](int lo, int hi) {
            // (one thread takes the whole range as one block)
            if (threads > 1) {
                EXPECT_LE(hi - lo + 1, 7);
                EXPECT_EQ((lo - 1) % 7, 0);
            }
            for (int i = lo; i <= hi; ++i) ++seen[static_cast<std::size_t>(i)];
        });
        for (int i = 1; i <= 1000; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
    }
}

// Blocks in order: each block's step after its work comes once the blocks before
// it have had theirs, in ascending order, and the messages of both come in block
// order, whichever thread did the work.
TEST_F(ThreadsTest, StepsAfterTheBlocksComeInBlockOrder) {
    for (int threads : {1, many_threads}) {
        testkit::open_headless_screen();
        for (int k = 0; k < 100; ++k) plotkit::headless::push_event(0, 0, 5);
        stand::set_thread_count(threads);
        constexpr int blocks = 40;
        std::vector<int> done(blocks, 0);
        std::vector<int> order;
        stand::for_blocks_in_order(
            blocks,
            [&](int b) {
                done[static_cast<std::size_t>(b)] = 1;
                if (b % 13 == 0) stand::out_err("work " + std::to_string(b));
            },
            [&](int b) {
                EXPECT_EQ(done[static_cast<std::size_t>(b)], 1) << b;
                order.push_back(b);
                if (b % 13 == 1) stand::out_err("step " + std::to_string(b));
            });
        std::vector<int> ascending(blocks);
        for (int b = 0; b < blocks; ++b) ascending[static_cast<std::size_t>(b)] = b;
        EXPECT_EQ(order, ascending) << threads << " threads";
        std::vector<std::string> texts;
        for (const auto& p : plotkit::headless::display_list())
            if (p.kind == plotkit::Kind::Text) texts.push_back(p.text);
        const std::vector<std::string> expected = {
            "work 0 - hit key to continue",  "step 1 - hit key to continue",  "work 13 - hit key to continue",
            "step 14 - hit key to continue", "work 26 - hit key to continue", "step 27 - hit key to continue",
            "work 39 - hit key to continue"};
        EXPECT_EQ(texts, expected) << threads << " threads";
    }
}

// A block that stops the program: the messages of the blocks before it and its own
// are shown, in order, then the stop reaches the caller; nothing after it is shown.
TEST_F(ThreadsTest, StopInABlockShowsTheMessagesBeforeItThenStops) {
    struct Stop {};
    for (int threads : {1, many_threads}) {
        testkit::open_headless_screen();
        for (int k = 0; k < 100; ++k) plotkit::headless::push_event(0, 0, 5);
        stand::set_thread_count(threads);
        bool stopped = false;
        try {
            stand::for_each_item(1, 40, 4, [](int i) {
                if (i % 5 == 0) stand::out_err("item " + std::to_string(i));
                if (i == 22) throw Stop{};
            });
        } catch (const Stop&) {
            stopped = true;
        }
        EXPECT_TRUE(stopped);
        std::vector<std::string> texts;
        for (const auto& p : plotkit::headless::display_list())
            if (p.kind == plotkit::Kind::Text) texts.push_back(p.text);
        const std::vector<std::string> expected = {"item 5 - hit key to continue", "item 10 - hit key to continue",
                                                   "item 15 - hit key to continue", "item 20 - hit key to continue"};
        EXPECT_EQ(texts, expected) << threads << " threads";
    }
}

}  // namespace
