// Shared by the tests of figures 2RC2, 2RC5 and R2SM1: a fresh store and headless
// screen in a working folder with the study data folder beside it, the lines of a
// written file, texts on the display list, and the plain per-year statistics the
// figures' numbers are checked against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "tests/figures/study_fixture.h"
#include "tests/figures/tucson_fixture.h"

namespace spreadtest {

namespace fs = std::filesystem;

// The study folder layout, the working folder current, a fresh store and a
// headless screen.
class StudyTest : public figtest::StudyFolderTest {
protected:
    StudyTest() : figtest::StudyFolderTest("fig_spread_") {}

    // The study data set the figures load.
    fs::path data_file() const { return data("yml-all.raw"); }
    // A generated data set in its place.
    void write_data(int series, int min_rings, int max_rings, std::uint32_t seed = 1) {
        figtest::TreeSet t;
        t.series = series;
        t.min_rings = min_rings;
        t.max_rings = max_rings;
        t.seed = seed;
        write_data_set("yml-all.raw", t);
    }
};

using figtest::lines_of;

// The first text primitive with this text on the display list, or null.
inline const plotkit::Primitive* find_text(const std::string& t) {
    for (const auto& p : plotkit::headless::display_list())
        if (p.kind == plotkit::Kind::Text && p.text == t) return &p;
    return nullptr;
}

// Mean and standard deviation of a year's values, the plain way: two passes with
// the deviations squared, their sum taken as 0.001 when below it; one value has no
// spread, no value the given mean and no spread.
struct Plain {
    double mean = 0.0, sd = 0.0;
};
inline Plain plain_stats(const std::vector<double>& v, double empty_mean) {
    if (v.empty()) return {empty_mean, 0.0};
    if (v.size() == 1) return {v[0], 0.0};
    long double s = 0.0L;
    for (double x : v) s += x;
    const long double m = s / static_cast<long double>(v.size());
    long double ss = 0.0L;
    for (double x : v) ss += (x - m) * (x - m);
    if (ss < 0.001L) ss = 0.001L;
    return {static_cast<double>(m), static_cast<double>(std::sqrt(ss / static_cast<long double>(v.size() - 1)))};
}

}  // namespace spreadtest
