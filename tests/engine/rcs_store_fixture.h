// Small data sets built directly in the shared store for the RCS and detrending tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace rcs_test {

using detdata::dd;

struct TestSeries {
    std::string name;
    int fy = 0;
    std::vector<double> x;
    std::vector<int> ok;  // empty: every ring present
    int pth_offset = 1;   // pith year = fy - pth_offset
    double pthr = 0.0;
};

// The figure defaults of the settings codes, with the start-up smoothing length and
// the journal off.
inline void figure_defaults() {
    dd.idt = -2;
    dd.itn = dd.rdt = dd.ind = dd.krb = dd.isb = dd.poo = dd.src = dd.trc = dd.gtr = 1;
    dd.bfc = dd.idb = dd.jrb = dd.srcno = dd.cft = dd.rft = 1;
    dd.sfo = 2;
    dd.tst = 4;
    dd.sfono = 10;
    dd.rdtno = 60;
    dd.ignor = 0;
    dd.cdsp = 30;
    dd.journal = 0;
    dd.cf = 1;
}

// Empties the store and appends the series after one another, as a reader leaves
// them (series table, x, xok, pith data), with the codes at their figure defaults.
inline void load(const std::vector<TestSeries>& set) {
    detdata::reset_store();
    int pos = 1;
    dd.nc = 0;
    for (const TestSeries& s : set) {
        const int i = ++dd.nc;
        const int n = static_cast<int>(s.x.size());
        dd.nam(i) = s.name.empty() ? ("S" + std::to_string(i)) : s.name;
        dd.fy(i) = s.fy;
        dd.yr(i) = n;
        dd.ly(i) = s.fy + n - 1;
        dd.ad(i) = pos;
        dd.pth(i) = s.fy - s.pth_offset;
        dd.pthr(i) = s.pthr;
        for (int k = 0; k < n; ++k) {
            dd.x(pos + k) = s.x[static_cast<std::size_t>(k)];
            dd.xok(pos + k) = s.ok.empty() ? 1 : s.ok[static_cast<std::size_t>(k)];
        }
        pos += n;
    }
    dd.ad(dd.nc + 1) = pos;
    figure_defaults();
}

// A series of n rings from year fy, widths f(age) for ring ages age0, age0+1, ...
template <class F>
TestSeries curve_series(int fy, int n, int age0, F f) {
    TestSeries s;
    s.fy = fy;
    s.pth_offset = age0 - 1;
    for (int k = 0; k < n; ++k) s.x.push_back(f(age0 + k, fy + k));
    return s;
}

// Runs each test in a fresh working folder holding an empty "Journal.prn", with the
// plotting kit's headless device open (messages wait for its scripted clicks).
class JournalFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("rcs_engine_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        std::ofstream("Journal.prn").close();
        detdata::reset_store();
        figure_defaults();
        plotkit::headless::reset();
        plotkit::headless::use(1280, 905);
        plotkit::disini();
    }
    void TearDown() override {
        plotkit::headless::reset();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    static std::vector<std::string> journal() {
        std::ifstream in("Journal.prn");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    std::filesystem::path old_, dir_;
};

}  // namespace rcs_test
