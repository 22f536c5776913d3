#include "engine/normal_deviates.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/parallel.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/kiss.h"
#include "support/program_stop.h"
#include "common/test_random.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;
using detdata::dd;

namespace {

using TestRandom = testdata::Seeded<0x2545F4914F6CDD1Dull>;

// The polar method as described: uniforms drawn in blocks over x(i..n+5), read in
// pairs from the block's start, a new block when a pair would start past n+4. The
// n deviates, or with `scratch` x(1..n+5).
std::vector<double> polar_reference(int n, bool scratch = false) {
    rcs::kiss_seed_all(12848);
    std::vector<double> x(static_cast<std::size_t>(n + 6), 0.0);  // x[k] is x(k)
    std::size_t next = 0;                                          // next pair; 0: no block
    for (int i = 1; i <= n; i += 2) {
        double y1 = 0.0, y2 = 0.0, s = 2.0;
        for (int tries = 0; tries < 1000 && !(s < 1.0 && s > 0.0); ++tries) {
            if (next == 0 || next > static_cast<std::size_t>(n + 4)) {
                for (int k = i; k <= n + 5; ++k) x[static_cast<std::size_t>(k)] = rcs::kiss_uniform();
                next = static_cast<std::size_t>(i);
            }
            y1 = 2.0 * x[next] - 1.0;
            y2 = 2.0 * x[next + 1] - 1.0;
            next += 2;
            s = y1 * y1 + y2 * y2;
        }
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        x[static_cast<std::size_t>(i)] = y1 * f;
        x[static_cast<std::size_t>(i + 1)] = y2 * f;
    }
    return std::vector<double>(x.begin() + 1, x.begin() + 1 + n + (scratch ? 5 : 0));
}

class NormalDeviatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::open_headless_screen();
    }
    void TearDown() override { hl::reset(); }

    static std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Text) t.push_back(p.text);
        return t;
    }
};

// ---- randnorm --------------------------------------------------------------------

TEST_F(NormalDeviatesTest, RandnormFollowsThePolarMethodWithItsBlocks) {
    for (int n : {1, 2, 3, 4, 7, 10, 101, 1000}) {
        SCOPED_TRACE(n);
        std::vector<double> x(static_cast<std::size_t>(n + 5) + 3, 12345.0);
        stand::randnorm(n, x.data());
        const std::vector<double> ref = polar_reference(n);
        for (int k = 0; k < n; ++k) EXPECT_EQ(x[static_cast<std::size_t>(k)], ref[static_cast<std::size_t>(k)]) << k;
        for (std::size_t k = static_cast<std::size_t>(n + 5); k < x.size(); ++k) EXPECT_EQ(x[k], 12345.0);  // past n+5
    }
}

// Long draws are made on the worker threads: the same deviates, the same scratch
// values past them and the generator left at the same place as the polar method
// drawn one pair at a time; blocks of odd and of even length (n even and odd).
TEST_F(NormalDeviatesTest, RandnormOnManyThreadsFollowsThePolarMethod) {
    for (int n : {131072, 131075, 200002}) {
        SCOPED_TRACE(n);
        std::vector<double> x(static_cast<std::size_t>(n + 5) + 2, 12345.0);
        stand::set_thread_count(6);
        stand::randnorm(n, x.data());
        stand::set_thread_count(0);
        const double after = rcs::kiss_uniform();
        const std::vector<double> ref = polar_reference(n, true);
        const double ref_after = rcs::kiss_uniform();
        ASSERT_EQ(std::memcmp(x.data(), ref.data(), ref.size() * sizeof(double)), 0);
        EXPECT_EQ(x[static_cast<std::size_t>(n + 5)], 12345.0);
        EXPECT_EQ(after, ref_after);
    }
}

TEST_F(NormalDeviatesTest, RandnormIsTheSameOnEveryCall) {
    std::vector<double> a(505), b(505);
    stand::randnorm(500, a.data());
    rcs::kiss_seed_all(77);  // another stream in between changes nothing
    (void)rcs::kiss_uniform();
    stand::randnorm(500, b.data());
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 500, b.begin()));
}

// A repeated call gives its values (scratch included) without drawing them again:
// it must leave every value, and the generator, as drawing them would.
TEST_F(NormalDeviatesTest, RandnormRepeatedLeavesValuesAndGeneratorAsDrawing) {
    for (int n : {1, 6, 999, 20000}) {
        SCOPED_TRACE(n);
        const std::size_t room = static_cast<std::size_t>(n + 5);
        std::vector<double> first(room), again(room, -1.0);
        stand::randnorm(n, first.data());
        rcs::kiss_seed_all(3);  // the generator moved on by something else
        (void)rcs::kiss_uniform();
        stand::randnorm(n, again.data());
        EXPECT_EQ(again, first);
        const double next_after_repeat = rcs::kiss_uniform();
        const std::vector<double> ref = polar_reference(n);  // draws from the seed again
        EXPECT_EQ(rcs::kiss_uniform(), next_after_repeat);
        EXPECT_TRUE(std::equal(ref.begin(), ref.end(), again.begin()));
    }
}

TEST_F(NormalDeviatesTest, RandnormHasStandardNormalMomentsAndTails) {
    const int n = 100000;
    std::vector<double> x(n + 5);
    stand::randnorm(n, x.data());
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, lag = 0.0;
    int inside = 0;
    for (int i = 0; i < n; ++i) {
        const double v = x[static_cast<std::size_t>(i)];
        ASSERT_TRUE(std::isfinite(v));
        s1 += v;
        s2 += v * v;
        s3 += v * v * v;
        s4 += v * v * v * v;
        if (std::fabs(v) < 1.959964) ++inside;
        if (i > 0) lag += v * x[static_cast<std::size_t>(i - 1)];
    }
    const double mean = s1 / n;
    const double var = s2 / n - mean * mean;
    EXPECT_NEAR(mean, 0.0, 0.015);  // about 5 standard errors
    EXPECT_NEAR(var, 1.0, 0.022);
    EXPECT_NEAR(s3 / n, 0.0, 0.04);
    EXPECT_NEAR(s4 / n, 3.0, 0.08);
    EXPECT_NEAR(static_cast<double>(inside) / n, 0.95, 0.0035);
    EXPECT_NEAR(lag / n, 0.0, 0.015);
}

// ---- quicksort -------------------------------------------------------------------

struct SortCase {
    std::vector<double> a;
    std::vector<int> idx;
};

TEST_F(NormalDeviatesTest, QuicksortSmallCasesAndItsTieOrder) {
    // Derived by hand from the partition and insertion rules.
    const SortCase cases[] = {
        {{3.0, 1.0, 2.0}, {2, 3, 1}},
        {{1.0, 1.0, 1.0}, {1, 2, 3}},
        {{1.0, 1.0, 1.0, 1.0}, {1, 3, 2, 4}},
        {{1.0, 2.0, 1.0}, {1, 3, 2}},
        {{5.0}, {1}},
        {{2.0, 1.0}, {2, 1}},
    };
    for (const SortCase& c : cases) {
        std::vector<double> a = c.a;
        std::vector<int> idx(a.size(), 0);
        stand::quicksort(static_cast<int>(a.size()), a.data(), idx.data());
        EXPECT_EQ(idx, c.idx);
        EXPECT_EQ(a, c.a);
    }
}

// The index sort written out from its steps: R moves before every partition
// (whichever path leads to it), pivot and end exchanges, the two scans, the larger
// part stacked, insertion for short segments not starting at position 1.
std::vector<int> quicksort_reference(const std::vector<double>& a) {
    const int n = static_cast<int>(a.size());
    std::vector<int> idx(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) idx[static_cast<std::size_t>(k)] = k;
    auto v = [&](int pos) { return a[static_cast<std::size_t>(idx[static_cast<std::size_t>(pos)] - 1)]; };
    auto ex = [&](int p, int q) { std::swap(idx[static_cast<std::size_t>(p)], idx[static_cast<std::size_t>(q)]); };
    std::vector<std::pair<int, int>> stack;
    double r = 0.375;
    int i = 1, j = n;
    bool have = n > 1;
    while (have) {
        const bool partition = j - i >= 11 || (i == 1 && j - i >= 1);
        if (partition) {
            if (r <= 0.5898437)
                r += 0.0390625;
            else
                r -= 0.21875;
            const int ij = i + static_cast<int>((j - i) * r);
            if (v(i) > v(ij)) ex(i, ij);
            if (v(j) < v(ij)) {
                ex(j, ij);
                if (v(i) > v(ij)) ex(i, ij);
            }
            const double p = v(ij);
            int k = i, l = j;
            while (true) {
                --l;
                while (v(l) > p) --l;
                ++k;
                while (v(k) < p) ++k;
                if (k > l) break;
                ex(k, l);
            }
            if (l - i > j - k) {
                stack.emplace_back(i, l);
                i = k;
            } else {
                stack.emplace_back(k, j);
                j = l;
            }
            continue;
        }
        for (int q = i + 1; q <= j; ++q)
            for (int t = q; t > 1 && v(t - 1) > v(t); --t) ex(t - 1, t);
        if (stack.empty()) break;
        i = stack.back().first;
        j = stack.back().second;
        stack.pop_back();
    }
    return std::vector<int>(idx.begin() + 1, idx.end());
}

TEST_F(NormalDeviatesTest, QuicksortTieOrderFollowsItsSteps) {
    // Heavy ties, so the order among equal values (which the figures show) depends
    // on every pivot choice.
    TestRandom rnd;
    for (int n : {13, 40, 97, 600, 5000}) {
        for (int levels : {2, 3, 7}) {
            std::vector<double> a(static_cast<std::size_t>(n));
            for (double& x : a) x = std::floor(rnd.uniform() * levels);
            std::vector<int> idx(static_cast<std::size_t>(n), 0);
            stand::quicksort(n, a.data(), idx.data());
            EXPECT_EQ(idx, quicksort_reference(a)) << "n " << n << " levels " << levels;
        }
    }
}

// Distinct values have one ascending order; one tie among them (or -0 beside +0,
// which compare equal) brings back the partition rule's order for the tied pair.
TEST_F(NormalDeviatesTest, QuicksortOfNearlyDistinctValuesFollowsItsSteps) {
    TestRandom rnd;
    struct Case {
        const char* what;
        int n;
        int tie_at;  // 0: no tie; else a[tie_at] = a[0]
        bool zeros;  // a[1] = -0.0, a[2] = +0.0
    };
    const Case cases[] = {
        {"distinct, small", 17, 0, false},        {"distinct, large", 20000, 0, false},
        {"one tie, small", 17, 9, false},         {"one tie at the end", 20000, 19999, false},
        {"-0 beside +0", 3000, 0, true},          {"-0 alone among distinct values", 3000, 0, false},
        // past the first 65536 values, which are looked at for ties first
        {"distinct, very large", 70000, 0, false}, {"one tie far from its twin", 70000, 69999, false},
    };
    for (const Case& c : cases) {
        std::vector<double> a(static_cast<std::size_t>(c.n));
        for (double& x : a) x = rnd.uniform() * 2.0 - 1.0;
        if (c.tie_at > 0) a[static_cast<std::size_t>(c.tie_at)] = a[0];
        if (std::string(c.what).find("-0") != std::string::npos) a[1] = -0.0;
        if (c.zeros) a[2] = 0.0;
        std::vector<int> idx(static_cast<std::size_t>(c.n), 0);
        stand::quicksort(c.n, a.data(), idx.data());
        EXPECT_EQ(idx, quicksort_reference(a)) << c.what;
    }
}

// The sort scanning value by value, as it was before its scans went by blocks,
// with the values moving beside their positions: the reference for the order of
// tied values, and for values that do not compare (NaN), where its exact tests
// (<=, <, >) decide every move.
std::vector<int> quicksort_by_values(const std::vector<double>& a) {
    const int n = static_cast<int>(a.size());
    std::vector<int> idx(a.size());
    for (int k = 1; k <= n; ++k) idx[static_cast<std::size_t>(k - 1)] = k;
    if (n <= 1) return idx;
    struct Entry {
        double v;
        int pos;
    };
    std::vector<Entry> work(a.size());
    for (int k = 0; k < n; ++k) work[static_cast<std::size_t>(k)] = {a[static_cast<std::size_t>(k)], k + 1};
    auto at = [&work](int pos) -> Entry& { return work[static_cast<std::size_t>(pos - 1)]; };
    auto val = [&work](int pos) { return work[static_cast<std::size_t>(pos - 1)].v; };
    std::vector<std::pair<int, int>> stack;
    double r = 0.375;
    int i = 1, j = n;
    for (;;) {
        if (j - i >= 11 || (i == 1 && j > i)) {
            r = (r <= 0.5898437) ? r + 0.0390625 : r - 0.21875;
            const int ij = i + static_cast<int>((j - i) * r);
            double p = val(ij);
            if (val(i) > p) {
                std::swap(at(i), at(ij));
                p = val(ij);
            }
            if (val(j) < p) {
                std::swap(at(j), at(ij));
                p = val(ij);
                if (val(i) > p) {
                    std::swap(at(i), at(ij));
                    p = val(ij);
                }
            }
            int k = i, l = j;
            for (;;) {
                do --l;
                while (l > i && val(l) > p);
                do ++k;
                while (k < j && val(k) < p);
                if (k > l) break;
                std::swap(at(k), at(l));
            }
            if (l - i > j - k) {
                stack.emplace_back(i, l);
                i = k;
            } else {
                stack.emplace_back(k, j);
                j = l;
            }
            continue;
        }
        for (int q = i + 1; q <= j; ++q) {
            const Entry t = at(q);
            if (val(q - 1) <= t.v) continue;
            int k = q - 1;
            do {
                at(k + 1) = at(k);
                --k;
            } while (k >= 1 && t.v < val(k));
            at(k + 1) = t;
        }
        if (stack.empty()) break;
        i = stack.back().first;
        j = stack.back().second;
        stack.pop_back();
    }
    for (int k = 0; k < n; ++k) idx[static_cast<std::size_t>(k)] = work[static_cast<std::size_t>(k)].pos;
    return idx;
}

// The sort finds the stoppers of a partition in blocks far from the crossing and
// value by value near it; either way the pairs exchanged, and so the order of tied
// values, must be the partition rule's. Sizes on both sides of the block widths,
// and values of the kinds the callers sort: ring indices of few distinct levels
// (one curve, widths in hundredths), nearly distinct values, runs already in order,
// -0 beside +0, and values that do not compare.
TEST_F(NormalDeviatesTest, QuicksortTieOrderFollowsItsStepsAtEverySize) {
    TestRandom rnd;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Kind {
        const char* what;
        double (*value)(TestRandom&, int i, int n);
    };
    const Kind kinds[] = {
        {"two levels", [](TestRandom& g, int, int) { return std::floor(g.uniform() * 2.0); }},
        {"indices in hundredths",
         [](TestRandom& g, int, int) { return std::round((0.3 + 2.0 * g.uniform()) * 100.0) / 100.0; }},
        {"indices of widths over one curve",
         [](TestRandom& g, int i, int) { return std::floor(g.uniform() * 300.0) / (50.0 + i % 7); }},
        {"nearly distinct", [](TestRandom& g, int, int) { return std::floor(g.uniform() * 1e9); }},
        {"ascending with ties", [](TestRandom&, int i, int) { return static_cast<double>(i / 3); }},
        {"descending with ties", [](TestRandom&, int i, int n) { return static_cast<double>((n - i) / 4); }},
        {"one value", [](TestRandom&, int, int) { return 1.5; }},
        {"signed zeros", [](TestRandom& g, int, int) { return g.uniform() < 0.5 ? -0.0 : 0.0; }},
        // ties only past the first 65536 values, which are looked at for ties first
        {"distinct at first, repeats later",
         [](TestRandom& g, int i, int) {
             return i < 65536 ? (i * 7919 % 65536) * 1.5 + 0.25 : std::floor(g.uniform() * 65536.0) * 1.5 + 0.25;
         }},
        {"-0 and +0 among distinct values, most past the first 65536",
         [](TestRandom& g, int i, int) {
             if (i == 3) return -0.0;
             if (i >= 65536 && g.uniform() < 0.2) return g.uniform() < 0.5 ? -0.0 : 0.0;
             return 1.0 + g.uniform();
         }},
        {"distinct values, one that does not compare past the first 65536",
         [](TestRandom& g, int i, int n) {
             return i == n - 7 && n > 65536 ? std::numeric_limits<double>::quiet_NaN() : 1.0 + g.uniform();
         }},
        {"zeros among levels",
         [](TestRandom& g, int, int) { return g.uniform() < 0.3 ? (g.uniform() < 0.5 ? -0.0 : 0.0) : std::floor(g.uniform() * 9.0) - 4.0; }},
    };
    for (int n : {0, 1, 2, 11, 12, 13, 17, 31, 32, 33, 64, 255, 256, 257, 300, 511, 512, 1000, 4097, 30011, 100000}) {
        for (const Kind& kind : kinds) {
            for (bool with_nan : {false, true}) {
                std::vector<double> a(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    a[static_cast<std::size_t>(i)] =
                        with_nan && rnd.uniform() < 0.05 ? nan : kind.value(rnd, i, n);
                std::vector<int> idx(static_cast<std::size_t>(n), 0);
                stand::quicksort(n, a.data(), idx.data());
                ASSERT_EQ(idx, quicksort_by_values(a)) << kind.what << ", n " << n << (with_nan ? ", with NaN" : "");
            }
        }
    }
}

TEST_F(NormalDeviatesTest, QuicksortOrdersLikeStdSort) {
    TestRandom rnd;
    for (int n : {0, 1, 2, 5, 11, 12, 13, 40, 1000, 100000}) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<double> a(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                double v = rnd.uniform();
                if (kind == 1) v = std::floor(v * 5.0);  // heavy ties
                if (kind == 2) v = n - i;
                if (kind == 3) v = 1.0;
                a[static_cast<std::size_t>(i)] = v;
            }
            const std::vector<double> before = a;
            std::vector<int> idx(static_cast<std::size_t>(n), 0);
            stand::quicksort(n, a.data(), idx.data());
            SCOPED_TRACE(testing::Message() << "n " << n << " kind " << kind);
            EXPECT_EQ(a, before);
            std::vector<double> by_idx, sorted = a;
            for (int k : idx) by_idx.push_back(a[static_cast<std::size_t>(k - 1)]);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(by_idx, sorted);
            std::vector<int> perm = idx;
            std::sort(perm.begin(), perm.end());
            for (int k = 0; k < n; ++k) ASSERT_EQ(perm[static_cast<std::size_t>(k)], k + 1);
        }
    }
}

TEST_F(NormalDeviatesTest, QuicksortSurvivesValuesThatDoNotCompare) {
    TestRandom rnd;
    for (int n : {3, 12, 30, 500}) {
        std::vector<double> a(static_cast<std::size_t>(n));
        for (auto& v : a) v = rnd.uniform() < 0.2 ? std::numeric_limits<double>::quiet_NaN() : rnd.uniform();
        std::vector<int> idx(static_cast<std::size_t>(n), 0);
        stand::quicksort(n, a.data(), idx.data());
        std::sort(idx.begin(), idx.end());
        for (int k = 0; k < n; ++k) ASSERT_EQ(idx[static_cast<std::size_t>(k)], k + 1);
    }
}

// ---- sort_values -----------------------------------------------------------------

// Values crowded into a sliver of their range (one far value beside them) fall
// into few buckets of many values each; the order must not suffer.
TEST(SortValuesTest, CrowdedValuesBesideOneFarValueSortLikeAComparisonSort) {
    TestRandom rnd;
    for (int n : {30, 1000, 50000}) {
        for (double far : {1e300, -1e300}) {
            std::vector<double> a(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) a[static_cast<std::size_t>(k)] = 1.0 + k * 1e-12;
            for (int k = n - 1; k > 0; --k) std::swap(a[static_cast<std::size_t>(k)], a[static_cast<std::size_t>(rnd.range(0, k))]);
            a[static_cast<std::size_t>(n / 2)] = far;
            std::vector<double> want = a, out(a.size());
            std::sort(want.begin(), want.end());
            stand::sort_values(n, a.data(), out.data());
            EXPECT_EQ(out, want) << n;
            std::vector<int> idx(a.size());
            stand::quicksort(n, a.data(), idx.data());
            std::vector<double> by_idx;
            for (int k : idx) by_idx.push_back(a[static_cast<std::size_t>(k - 1)]);
            EXPECT_EQ(by_idx, want) << n;
        }
    }
}

// Long lists are sorted on the worker threads: bit for bit the order of a
// comparison sort with -0 before +0, with one thread and with many; deviates
// crowded about zero, repeats and signed zeros among them.
TEST(SortValuesTest, LongListsSortTheSameOnOneThreadAsOnMany) {
    TestRandom rnd;
    const int n = 200000;
    std::vector<double> a(static_cast<std::size_t>(n));
    for (double& v : a) {
        const double u = rnd.uniform();
        v = u < 0.01 ? (rnd.uniform() < 0.5 ? -0.0 : 0.0) : u < 0.2 ? std::floor(rnd.uniform() * 50.0) - 25.0
                                                                   : std::tan(3.0 * (rnd.uniform() - 0.5)) * 1e-3;
    }
    std::vector<double> want = a;
    std::stable_sort(want.begin(), want.end(), [](double x, double y) {
        return x < y || (x == y && std::signbit(x) && !std::signbit(y));
    });
    for (int threads : {1, 6}) {
        std::vector<double> out(a.size(), 99.0);
        stand::set_thread_count(threads);
        stand::sort_values(n, a.data(), out.data());
        stand::set_thread_count(0);
        ASSERT_EQ(std::memcmp(out.data(), want.data(), out.size() * sizeof(double)), 0) << "threads " << threads;
    }
}

TEST(SortValuesTest, AscendingLikeAComparisonSortWithNegativeZeroFirst) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<std::vector<double>> cases = {
        {3.0, -1.0, 2.0, -7.5, 0.0, 1e-300, -1e-300},
        {0.0, -0.0, 0.0, -0.0},
        {inf, -inf, 1.0, -1.0, tiny, -tiny, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()},
        {2.0, 2.0, 2.0},
        {5.0},
    };
    for (const auto& a : cases) {
        std::vector<double> out(a.size(), 99.0);
        const std::vector<double> before = a;
        stand::sort_values(static_cast<int>(a.size()), a.data(), out.data());
        std::vector<double> want = a;
        std::stable_sort(want.begin(), want.end(), [](double x, double y) {
            return x < y || (x == y && std::signbit(x) && !std::signbit(y));
        });
        ASSERT_EQ(out.size(), want.size());
        for (std::size_t k = 0; k < out.size(); ++k) {
            EXPECT_EQ(out[k], want[k]) << k;
            EXPECT_EQ(std::signbit(out[k]), std::signbit(want[k])) << k;
        }
        EXPECT_EQ(a, before);
    }
    TestRandom rnd;
    std::vector<double> big(100000);
    for (auto& x : big) x = (rnd.uniform() - 0.5) * std::pow(10.0, 12.0 * rnd.uniform() - 6.0);
    std::vector<double> out(big.size());
    stand::sort_values(static_cast<int>(big.size()), big.data(), out.data());
    std::sort(big.begin(), big.end());
    EXPECT_EQ(out, big);
    stand::sort_values(0, nullptr, nullptr);
}

// ---- norm_distrib ------------------------------------------------------------------

// Ten series of 120 rings (1200 in all) over 1850..2030, a few rings missing.
void load_set() {
    detdata::reset_store();
    TestRandom rnd;
    dd.nc = 10;
    int pos = 1;
    for (int i = 1; i <= dd.nc; ++i) {
        dd.fy(i) = 1850 + 6 * i;
        dd.yr(i) = 120;
        dd.ly(i) = dd.fy(i) + 119;
        dd.ad(i) = pos;
        dd.trm(i) = 1 + (i % 2);
        for (int k = 0; k < 120; ++k) {
            dd.dx(pos + k) = 0.5 + rnd.uniform();
            dd.xok(pos + k) = (k % 37 == 5) ? 0 : 1;
        }
        pos += 120;
    }
    dd.ad(dd.nc + 1) = pos;
    dd.xfy = 1856;
    dd.xly = 1850 + 60 + 119;
    dd.xyr = dd.xly - dd.xfy + 1;
    dd.cur = 2;
    for (int g = 1; g <= 2; ++g) {
        dd.xfa(g) = g == 1 ? 7 : 1;
        dd.xla(g) = g == 1 ? dd.xyr : dd.xyr - 6;
    }
    for (int i = 1; i <= dd.nc; ++i)
        for (int k = 1; k <= 120; ++k) {
            if (dd.xok(dd.ad(i) + k - 1) == 0) continue;
            const int r = dd.fy(i) - dd.xfy + k;
            ++dd.xnum(r, dd.trm(i));
            ++dd.xnum(r, 12);
        }
    for (int r = 1; r <= dd.xyr; ++r)
        for (int g = 1; g <= 12; ++g) dd.cok(r, g) = dd.xnum(r, g) > 0;
}

constexpr int set_rings = 1200;

// Each new index must hold the replacement value of the old index's rank.
void expect_rank_replacement(const std::vector<double>& old_dx, std::vector<double> values) {
    std::vector<int> order(old_dx.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return old_dx[static_cast<std::size_t>(a)] < old_dx[static_cast<std::size_t>(b)];
    });
    std::sort(values.begin(), values.end());
    for (std::size_t k = 0; k < order.size(); ++k)
        ASSERT_EQ(dd.dx(order[k] + 1), values[k]) << "rank " << k;
}

TEST_F(NormalDeviatesTest, NormDistribReplacesIndicesByDeviatesOfEqualRank) {
    load_set();
    dd.idb = 2;
    dd.krb = 1;
    std::vector<double> old_dx(dd.dx.data(), dd.dx.data() + set_rings);
    stand::norm_distrib();
    std::vector<double> dev(set_rings + 5);
    stand::randnorm(set_rings, dev.data());
    dev.resize(set_rings);
    expect_rank_replacement(old_dx, dev);
    EXPECT_EQ(hl::csrpos_calls(), 0);  // no notice for the deviates
    // The all-series chronology is the arithmetic mean of the new indices.
    for (int r = 1; r <= dd.xyr; ++r) {
        double s = 0.0;
        int n = 0;
        for (int i = 1; i <= dd.nc; ++i) {
            const int k = dd.xfy + r - 1 - dd.fy(i) + 1;
            if (k < 1 || k > dd.yr(i) || dd.xok(dd.ad(i) + k - 1) == 0) continue;
            s += dd.dx(dd.ad(i) + k - 1);
            ++n;
        }
        if (n > 0) {
            EXPECT_NEAR(dd.xcrn(r, 12), s / n, 1e-12) << r;
        }
    }
}

TEST_F(NormalDeviatesTest, NormDistribWithTiesGivesTheLargestIndexTheLargestValue) {
    load_set();
    for (int p = 1; p <= set_rings; ++p) dd.dx(p) = p % 3 == 0 ? 1.0 : dd.dx(p);
    dd.dx(700) = 9.0;
    dd.dx(33) = -4.0;
    dd.idb = 2;
    dd.krb = 2;
    stand::norm_distrib();
    const double* dx = dd.dx.data();
    EXPECT_EQ(dd.dx(700), *std::max_element(dx, dx + set_rings));
    EXPECT_EQ(dd.dx(33), *std::min_element(dx, dx + set_rings));
    // Robust chronologies from the new indices.
    std::vector<double> c12(dd.xcrn.col(12), dd.xcrn.col(12) + dd.xyr);
    stand::robust_mean(dd.dx.data());
    EXPECT_EQ(c12, std::vector<double>(dd.xcrn.col(12), dd.xcrn.col(12) + dd.xyr));
}

// The order of the indices and the deviates are worked out side by side on many
// threads: the tie order, the values and the generator after them must be those of
// the sort's steps and the polar method, whatever the thread count.
TEST_F(NormalDeviatesTest, NormDistribWithTiesIsTheSameOnOneThreadAsOnMany) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        load_set();
        for (int p = 1; p <= set_rings; ++p) dd.dx(p) = std::floor(dd.dx(p) * 4.0);  // few levels: many ties
        const std::vector<double> old_dx(dd.dx.data(), dd.dx.data() + set_rings);
        dd.idb = 2;
        dd.krb = 1;
        std::vector<double> other(12);
        stand::randnorm(7, other.data());  // the deviates kept are of another length
        stand::set_thread_count(threads);
        stand::norm_distrib();
        stand::set_thread_count(0);
        const double next = rcs::kiss_uniform();

        std::vector<double> dev = polar_reference(set_rings);
        EXPECT_EQ(rcs::kiss_uniform(), next);
        std::sort(dev.begin(), dev.end());
        const std::vector<int> idx = quicksort_by_values(old_dx);
        std::vector<double> want(static_cast<std::size_t>(set_rings));
        for (std::size_t k = 0; k < want.size(); ++k) want[static_cast<std::size_t>(idx[k] - 1)] = dev[k];
        EXPECT_EQ(std::vector<double>(dd.dx.data(), dd.dx.data() + set_rings), want);
    }
}

TEST_F(NormalDeviatesTest, NormDistribOnAFullRingStoreWritesNothingPastTheIndices) {
    // 150 series of 10000 rings fill the ring arrays: the five values the deviates
    // need beyond the last ring have no room in ax, and the ring flags behind it
    // must stay as they are.
    detdata::reset_store();
    TestRandom rnd;
    const int ns = 150, len = 10000, rings = ns * len;
    ASSERT_EQ(rings, detdata::max_rings);
    dd.nc = ns;
    for (int i = 1; i <= ns; ++i) {
        dd.fy(i) = 1001;
        dd.yr(i) = len;
        dd.ly(i) = 1000 + len;
        dd.ad(i) = (i - 1) * len + 1;
        dd.trm(i) = 1;
    }
    dd.ad(ns + 1) = rings + 1;
    for (int p = 1; p <= rings; ++p) {
        dd.dx(p) = rnd.uniform();
        dd.xok(p) = p % 7 == 3 ? 0 : 1;
    }
    dd.xfy = 1001;
    dd.xly = 1000 + len;
    dd.xyr = len;
    dd.cur = 1;
    dd.xfa(1) = 1;
    dd.xla(1) = len;
    for (int p = 1; p <= rings; ++p)
        if (dd.xok(p) != 0) {
            const int r = (p - 1) % len + 1;
            ++dd.xnum(r, 1);
            ++dd.xnum(r, 12);
        }
    for (int r = 1; r <= len; ++r) {
        dd.cok(r, 1) = dd.xnum(r, 1) > 0;
        dd.cok(r, 12) = dd.xnum(r, 12) > 0;
    }
    dd.idb = 2;
    dd.krb = 1;
    const std::vector<double> old_dx(dd.dx.data(), dd.dx.data() + rings);
    stand::norm_distrib();
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(dd.xok(p), p % 7 == 3 ? 0 : 1) << p;
    // The deviates of the whole store, rank for rank: checked at both ends and by
    // their sums (a full rank check would make this test slow).
    std::vector<double> dev(static_cast<std::size_t>(rings) + 5);
    stand::randnorm(rings, dev.data());
    dev.resize(static_cast<std::size_t>(rings));
    const auto lo = std::min_element(old_dx.begin(), old_dx.end()) - old_dx.begin();
    const auto hi = std::max_element(old_dx.begin(), old_dx.end()) - old_dx.begin();
    EXPECT_EQ(dd.dx(static_cast<int>(lo) + 1), *std::min_element(dev.begin(), dev.end()));
    EXPECT_EQ(dd.dx(static_cast<int>(hi) + 1), *std::max_element(dev.begin(), dev.end()));
    double s1 = 0.0, s2 = 0.0, t1 = 0.0, t2 = 0.0;
    for (int p = 1; p <= rings; ++p) {
        const double d = dev[static_cast<std::size_t>(p - 1)], x = dd.dx(p);
        s1 += d;
        s2 += d * d;
        t1 += x;
        t2 += x * x;
    }
    EXPECT_NEAR(t1, s1, 1e-7);
    EXPECT_NEAR(t2, s2, 1e-6);
}

class RandomFileTest : public NormalDeviatesTest {
protected:
    void SetUp() override {
        NormalDeviatesTest::SetUp();
        char tmpl[] = "/tmp/stat_random_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        load_set();
        dd.idb = 3;
        dd.krb = 1;
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        NormalDeviatesTest::TearDown();
    }
    // "random.prn" with the header `count` and `values` numbers, one per line.
    static std::vector<double> write_file(const std::string& header, int values) {
        std::vector<double> v;
        std::ofstream out("random.prn");
        out << header << "\n";
        for (int k = 1; k <= values; ++k) {
            const double x = std::sin(k * 1.7) * 2.0;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%14.6f", x);
            out << buf << "\r\n";  // line ends of either kind
            v.push_back(std::strtod(buf, nullptr));
        }
        return v;
    }
    std::filesystem::path dir_, old_;
};

TEST_F(RandomFileTest, ReadsTheNumbersAndShowsTheFirstThree) {
    const std::vector<double> v = write_file("  1200", set_rings);
    std::vector<double> old_dx(dd.dx.data(), dd.dx.data() + set_rings);
    hl::push_event(10, 10, 5);
    stand::norm_distrib();
    EXPECT_EQ(hl::pending_events(), 0u);
    char expect[128];
    std::snprintf(expect, sizeof expect, "%10.6f%10.6f%10.6f first three numbers - hit key to continue", v[0], v[1], v[2]);
    EXPECT_EQ(texts(), std::vector<std::string>{expect});
    expect_rank_replacement(old_dx, v);
}

// Deviates first, then the numbers of "random.prn" for the same ring count: the
// second replacement takes the file's numbers, not the deviates sorted before.
TEST_F(RandomFileTest, FileAfterDeviatesOfTheSameRingCountTakesTheFile) {
    const std::vector<double> v = write_file("  1200", set_rings);
    std::vector<double> old_dx(dd.dx.data(), dd.dx.data() + set_rings);
    dd.idb = 2;
    stand::norm_distrib();
    std::copy(old_dx.begin(), old_dx.end(), dd.dx.data());
    dd.idb = 3;
    hl::push_event(10, 10, 5);
    stand::norm_distrib();
    expect_rank_replacement(old_dx, v);
}

TEST_F(RandomFileTest, ShortCountGivesTheNoticeAndReadingGoesOn) {
    const std::vector<double> v = write_file("   500", set_rings);
    std::vector<double> old_dx(dd.dx.data(), dd.dx.data() + set_rings);
    hl::push_event(10, 10, 5);
    hl::push_event(10, 10, 5);
    stand::norm_distrib();
    const auto t = texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], "Need   1200 numbers, Only have   500 - hit key to continue");
    expect_rank_replacement(old_dx, v);
}

TEST_F(RandomFileTest, TooFewNumbersEndTheProgramAtTheFirstMissingOne) {
    write_file("  1000", 1000);
    hl::push_event(10, 10, 5);
    hl::push_event(10, 10, 5);
    EXPECT_THROW(stand::norm_distrib(), rcs::ProgramStop);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Need   1200 numbers, Only have  1000 - hit key to continue",
                                                 "Read2 random.prn fail err =    -1"}));
}

TEST_F(RandomFileTest, MissingOrUnreadableFileEndsTheProgram) {
    hl::push_event(10, 10, 5);
    EXPECT_THROW(stand::norm_distrib(), rcs::ProgramStop);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].rfind("Open random.prn fail err =", 0), 0u);

    hl::clear_display_list();
    write_file("  12x4", 10);
    hl::push_event(10, 10, 5);
    EXPECT_THROW(stand::norm_distrib(), rcs::ProgramStop);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].rfind("Read header random.prn fail err =", 0), 0u);
}

}  // namespace
