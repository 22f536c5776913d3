// Shared by the reader tests: a temporary folder for fixture files, the headless
// plotting device with scripted clicks for the message waits, and the texts of the
// messages shown while a data set loads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"

namespace readers_test {

namespace hl = plotkit::headless;
using detdata::dd;

// What a load showed and whether it stopped the program.
struct Outcome {
    bool stopped = false;
    std::vector<std::string> messages;
};

// n values from `from` in steps of `step`.
inline std::vector<int> ramp(int n, int from = 100, int step = 1) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(from + i * step);
    return v;
}

// One Tucson data line, written the way the format lays it out: the name in 8
// columns, the year in 4, then 6 columns per value.
inline std::string tline(const std::string& name, int year, const std::vector<int>& v) {
    char buf[16];
    std::string s = name;
    s.resize(8, ' ');
    std::snprintf(buf, sizeof buf, "%4d", year);
    s += buf;
    for (int x : v) {
        std::snprintf(buf, sizeof buf, "%6d", x);
        s += buf;
    }
    return s + "\n";
}

// A whole Tucson series: lines by decade from `fy`, the marker after the last value.
// Years before -999 are written with "-" in column 8 and the year without its sign.
inline std::string tseries(const std::string& name, int fy, const std::vector<int>& widths, int marker) {
    std::vector<int> all = widths;
    all.push_back(marker);
    std::string out;
    std::size_t k = 0;
    int y = fy;
    while (k < all.size()) {
        // Years y up to the end of its decade (decades 10m .. 10m+9).
        int dec_end = (y >= 0 ? y / 10 : -((-y + 9) / 10)) * 10 + 9;
        std::vector<int> v;
        while (k < all.size() && y + static_cast<int>(v.size()) <= dec_end) v.push_back(all[k++]);
        std::string nm = name;
        nm.resize(8, ' ');
        int shown = y;
        if (y < -999) {
            nm[7] = '-';
            shown = -y;
        }
        out += tline(nm, shown, v);
        y = dec_end + 1;
    }
    return out;
}

// Runs `fn` with `clicks` clicks ready for the message waits, collects the texts it
// showed and whether it stopped the program, then uses up the clicks left.
template <class F>
Outcome collect_outcome(F fn, int clicks = 50) {
    hl::clear_display_list();
    for (int i = 0; i < clicks; ++i) hl::push_event(100, 100, 5);
    Outcome o;
    try {
        fn();
    } catch (const rcs::ProgramStop&) {
        o.stopped = true;
    }
    for (const auto& p : hl::display_list())
        if (p.kind == plotkit::Kind::Text) o.messages.push_back(p.text);
    while (hl::pending_events() > 0) {
        int x = 0, y = 0;
        plotkit::csrpos(x, y);
    }
    return o;
}

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        hl::reset();
        hl::use(640, 480);
        plotkit::disini();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string tag = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : tag)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / ("rcs-read-" + std::to_string(::getpid()) + "-" + tag);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        hl::reset();
        std::filesystem::remove_all(dir_);
    }

    // Writes a fixture file in the test's folder and returns its path.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs `fn` with clicks ready for every message, and collects the texts shown.
    template <class F>
    Outcome run(F fn, int clicks = 50) {
        return collect_outcome(fn, clicks);
    }
    Outcome load(const std::string& file) {
        return run([&] { stand::read_rft(file); });
    }

    // The series-table invariants and the capacities the readers keep.
    static void expect_consistent() {
        ASSERT_GE(dd.nc, 0);
        ASSERT_LE(dd.nc, detdata::max_series);
        if (dd.nc == 0) return;
        EXPECT_EQ(dd.ad(1), 1);
        long lo = 0, hi = 0;
        bool any = false;
        for (int i = 1; i <= dd.nc; ++i) {
            EXPECT_EQ(dd.ad(i + 1), dd.ad(i) + dd.yr(i)) << "series " << i;
            EXPECT_EQ(dd.ly(i), dd.fy(i) + dd.yr(i) - 1) << "series " << i;
            EXPECT_GE(dd.yr(i), 0);
            EXPECT_LE(dd.yr(i), stand::max_series_rings);
            EXPECT_LT(dd.pth(i), dd.fy(i));
            EXPECT_LE(dd.ly(i) - dd.pth(i) + 1, detdata::max_ages);
            if (dd.yr(i) > 0) {
                lo = any ? std::min<long>(lo, dd.fy(i)) : dd.fy(i);
                hi = any ? std::max<long>(hi, dd.ly(i)) : dd.ly(i);
                any = true;
            }
        }
        EXPECT_LE(dd.ad(dd.nc + 1) - 1, detdata::max_rings);
        if (any) {
            EXPECT_LE(hi - lo + 1, detdata::max_rows);
        }
    }

    std::filesystem::path dir_;
};

constexpr const char* hit = " - hit key to continue";

}  // namespace readers_test
