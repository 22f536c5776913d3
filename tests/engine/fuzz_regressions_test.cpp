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
