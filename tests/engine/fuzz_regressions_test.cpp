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
