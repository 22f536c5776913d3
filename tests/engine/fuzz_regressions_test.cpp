// Replays the kept fuzz inputs (regressions and seed corpus) through the same
// harness as the fuzz target: no input may crash, trip a sanitizer or leave the
// store inconsistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/reader_harness.h"

namespace {

std::vector<std::filesystem::path> kept_inputs() {
    std::vector<std::filesystem::path> files;
    for (const char* sub : {"fuzz/regressions", "fuzz/corpus"}) {
        std::filesystem::path dir = std::filesystem::path(RCS_SOURCE_DIR) / sub;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzRegressions, EveryKeptInputReadsSafely) {
    const auto files = kept_inputs();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        reader_fuzz::run_reader_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    plotkit::headless::reset();
    std::filesystem::remove_all(reader_fuzz::work_dir());
}

}  // namespace

namespace {

std::string seed(const char* name) {
    std::ifstream in(std::filesystem::path(RCS_SOURCE_DIR) / "fuzz/corpus" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void run(const std::string& bytes) {
    reader_fuzz::run_reader_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The harness really feeds each kind of file: the seeds load what they hold.
TEST(FuzzHarness, SeedsReachEveryReader) {
    using detdata::dd;
    run(seed("tucson"));
    EXPECT_EQ(dd.nc, 3);
    run(seed("keyword"));
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.fy(1), 1979);
    run(seed("compact"));
    ASSERT_EQ(dd.nc, 3);
    EXPECT_EQ(dd.fy(2), -1200);
    EXPECT_NEAR(dd.x(1), 1.2, 1e-12);
    run(seed("pith"));
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.pth(1), 1890);
    EXPECT_DOUBLE_EQ(dd.pthr(2), 1.0);
    run(seed("near-ring-capacity"));
    EXPECT_GT(dd.nc, 5998);
    EXPECT_EQ(dd.ad(dd.nc + 1), 1500001);
    plotkit::headless::reset();
    std::filesystem::remove_all(reader_fuzz::work_dir());
}

}  // namespace

namespace {

// The store a base input starts from, checked in full: what the harness puts back
// after an input must be exactly what a freshly built base holds.
void expect_base(reader_fuzz::Base b) {
    using detdata::dd;
    const int n = reader_fuzz::base_count(b);
    ASSERT_EQ(dd.nc, n);
    EXPECT_EQ(dd.ad(1), 1);
    int bad_rows = 0;
    for (int i = 1; i <= detdata::max_series; ++i) {
        const bool in = i <= n;
        const int r = in ? reader_fuzz::base_rings_of(b, i) : 0;
        const bool same = in ? (dd.nam(i).trim() == "FULL" && dd.fy(i) == 1000 && dd.yr(i) == r &&
                                dd.ly(i) == 999 + r && dd.pth(i) == 999 && dd.pthr(i) == 1.0 &&
                                dd.ad(i + 1) == dd.ad(i) + r)
                             : (i == n + 1 || dd.ad(i) == 0);
        if (!same) ++bad_rows;
    }
    EXPECT_EQ(bad_rows, 0);
    EXPECT_EQ(dd.ad(n + 1), reader_fuzz::base_free_ring(b));
    int bad_rings = 0;
    for (int k = 1; k < reader_fuzz::base_free_ring(b); ++k)
        if (dd.x(k) != 1.0 || dd.xok(k) != 1) ++bad_rings;
    EXPECT_EQ(bad_rings, 0);
}

// Inputs of every kind one after another, each followed by the set-up of every base:
// the rows and rings a reading wrote (also one stopped half way) are all put back.
TEST(FuzzHarness, EveryBaseIsRestoredAfterAnyInput) {
    using reader_fuzz::Base;
    const char* kinds[] = {"tucson", "near-ring-capacity", "keyword-twice", "near-capacity", "compact",
                           "pith", "near-ring-capacity-keyword", "tucson-twice", "near-capacity-compact"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        run(seed(kind));
        // A reading of series that then stops on a bad line, in each base.
        for (int mode : {0, 4, 5}) {
            std::string bad(1, static_cast<char>(mode));
            bad += "AAA     1901   120   130   140   150   160   170   170   180   190\n"
                   "AAA     1910   120   130   999\n"
                   "BBB     1905   100   110   120   130   140\n"
                   "BBB     19x0 -9999\n";
            run(bad);
            // The input's own base first: the store has not been switched since.
            const Base own = mode == 4 ? Base::many_series : mode == 5 ? Base::many_rings : Base::empty;
            for (Base b : {own, Base::many_rings, Base::empty, Base::many_series}) {
                reader_fuzz::prepare_store(b);
                expect_base(b);
            }
        }
    }
    plotkit::headless::reset();
    std::filesystem::remove_all(reader_fuzz::work_dir());
}

}  // namespace

namespace {

using reader_fuzz::Base;

// The whole store a base input starts from: every column of every series row, and
// the rings below the base's free ring.
struct StoreCopy {
    int nc = 0;
    std::vector<std::string> nam;
    std::vector<int> fy, ly, yr, pth, ad, xok;
    std::vector<double> pthr, x;
};

StoreCopy copy_store(Base b) {
    using detdata::dd;
    StoreCopy c;
    c.nc = dd.nc;
    for (int i = 1; i <= detdata::max_series; ++i) {
        c.nam.push_back(dd.nam(i).str());
        c.fy.push_back(dd.fy(i));
        c.ly.push_back(dd.ly(i));
        c.yr.push_back(dd.yr(i));
        c.pth.push_back(dd.pth(i));
        c.pthr.push_back(dd.pthr(i));
    }
    c.ad.assign(dd.ad.data(), dd.ad.data() + detdata::max_series + 1);
    const int rings = reader_fuzz::base_free_ring(b) - 1;
    c.x.assign(dd.x.data(), dd.x.data() + rings);
    c.xok.assign(dd.xok.data(), dd.xok.data() + rings);
    return c;
}

// The first table in which two copies differ ("" when they are equal).
std::string first_difference(const StoreCopy& a, const StoreCopy& b) {
    if (a.nc != b.nc) return "nc";
    if (a.nam != b.nam) return "nam";
    if (a.fy != b.fy) return "fy";
    if (a.ly != b.ly) return "ly";
    if (a.yr != b.yr) return "yr";
    if (a.pth != b.pth) return "pth";
    if (a.pthr != b.pthr) return "pthr";
    if (a.ad != b.ad) return "ad";
    if (a.x != b.x) return "x";
    if (a.xok != b.xok) return "xok";
    return "";
}

// Every kept input in every mode, once as it is and once loaded twice, and cut
// short in the middle (a reading that stops half way).
std::vector<std::string> mixed_inputs() {
    std::vector<std::string> out;
    for (const auto& f : kept_inputs()) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) continue;
        for (int mode = 0; mode < 6; ++mode) {
            std::string v = bytes;
            v[0] = static_cast<char>(mode + ((out.size() % 2) != 0 ? 8 : 0));
            out.push_back(v);
            out.push_back(v.substr(0, 1 + v.size() / 2));
        }
    }
    return out;
}

// After any sequence of inputs, each base the harness puts back equals the one it
// built first, in every row and every ring it holds: a restore that left anything
// of a reading behind would let later inputs start from a store no reader sees.
TEST(FuzzHarness, RestoredStoreEqualsAFreshlyBuiltOne) {
    const Base bases[] = {Base::empty, Base::many_series, Base::many_rings};
    std::vector<StoreCopy> fresh;
    for (Base b : bases) {
        reader_fuzz::store_state() = reader_fuzz::StoreState{};
        reader_fuzz::prepare_store(b);
        fresh.push_back(copy_store(b));
    }
    const auto inputs = mixed_inputs();
    ASSERT_FALSE(inputs.empty());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        run(inputs[k]);
        // Each base in turn, so every switch from one base to another is met.
        const int b = static_cast<int>(k % 3);
        SCOPED_TRACE("input " + std::to_string(k) + ", base " + std::to_string(b));
        reader_fuzz::prepare_store(bases[b]);
        EXPECT_EQ(first_difference(copy_store(bases[b]), fresh[static_cast<std::size_t>(b)]), "");
    }
    plotkit::headless::reset();
    std::filesystem::remove_all(reader_fuzz::work_dir());
}

// The check after a reading keeps every promise: a store that breaks any one of
// them, in a row of the base or in one the reading added, stops the fuzzer.
TEST(FuzzHarnessDeathTest, CheckCatchesEveryBrokenPromise) {
    using detdata::dd;
    // Two series read into the store of 5998 one-ring series: rows 5999 and 6000.
    run(std::string(1, '\x04') +
        "AAA     1901   120   130   140   150   160   170   170   180   190\n"
        "AAA     1910   120   130   999\n"
        "BBB     1905   100   110   120   130   140\n"
        "BBB     1910 -9999\n");
    ASSERT_EQ(dd.nc, 6000);
    const int from = reader_fuzz::base_free_ring(Base::many_series);
    reader_fuzz::check_store(Base::many_series, from);  // the reading kept every promise

    struct Broken {
        const char* what;
        void (*apply)();
    };
    const Broken cases[] = {
        {"too many series", [] { dd.nc = detdata::max_series + 1; }},
        {"a base row's rings apart from its first ring position", [] { dd.yr(10) = 2; }},
        {"a base row's last year", [] { dd.ly(20) = 1001; }},
        {"a base row's pith after its first ring", [] { dd.pth(30) = 1000; }},
        {"a base row's pith distance", [] { dd.pthr(40) = 0.0; }},
        {"the first row's first ring", [] { dd.ad(1) = 2; }},
        {"a read row's ring count", [] { dd.yr(5999) = -1; }},
        {"a read row of more rings than a series holds",
         [] {
             dd.yr(6000) = stand::max_series_rings + 1;
             dd.ly(6000) = dd.fy(6000) + dd.yr(6000) - 1;
             dd.ad(6001) = dd.ad(6000) + dd.yr(6000);
         }},
        {"a read row's last year", [] { dd.ly(5999) += 1; }},
        {"a read row's next first ring", [] { dd.ad(6001) += 1; }},
        {"a read row's pith in its first year", [] { dd.pth(6000) = dd.fy(6000); }},
        {"a read row's ages past the regional curves", [] { dd.pth(6000) = dd.ly(6000) - detdata::max_ages; }},
        {"a read row's pith distance past the radius classes", [] { dd.pthr(5999) = detdata::max_ages + 0.5; }},
        {"a read row's years beyond the rows of a chronology",
         [] {
             dd.fy(6000) = 1000 - detdata::max_rows;
             dd.ly(6000) = dd.fy(6000) + dd.yr(6000) - 1;
             dd.pth(6000) = dd.fy(6000) - 1;
         }},
        {"a read ring that is no number", [] { dd.x(dd.ad(6000)) = std::nan(""); }},
        {"a read ring beyond the largest width", [] { dd.x(dd.ad(6001) - 1) = -HUGE_VAL; }},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                c.apply();
                reader_fuzz::check_store(Base::many_series, from);
            },
            "");
    }
    plotkit::headless::reset();
    std::filesystem::remove_all(reader_fuzz::work_dir());
}

}  // namespace
