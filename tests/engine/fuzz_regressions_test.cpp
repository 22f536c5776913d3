// Replays the kept fuzz inputs (regressions and seed corpus) through the same
// harness as the fuzz target: no input may crash, trip a sanitizer or leave the
// store inconsistent.
#include <gtest/gtest.h>

#include <algorithm>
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
