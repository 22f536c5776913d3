// Shared by the tests of the chronology, index and curve-group files: a fresh store,
// the headless screen with clicks for the message waits, a temporary folder, and
// the expected decade lines written out independently of the records module.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/reader_test_support.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace crntest {

namespace hl = plotkit::headless;
using detdata::dd;

// What a call showed on the screen and whether it stopped the program.
using readers_test::Outcome;
using readers_test::hit;

// One decade line as the layout lays it out: the identifier, the year in `yw`
// columns, ten value (4 columns) / count (3 columns) pairs, two blanks, the code.
inline std::string dline(const std::string& ident, int year, const std::vector<std::pair<int, int>>& pairs,
                         const std::string& code, int yw = 4) {
    char buf[32];
    std::string s = ident;
    std::snprintf(buf, sizeof buf, "%*d", yw, year);
    s += buf;
    for (const auto& [v, c] : pairs) {
        std::snprintf(buf, sizeof buf, "%4d%3d", v, c);
        s += buf;
    }
    return s + "  " + code;
}

// n filler pairs.
inline std::vector<std::pair<int, int>> fill(int n) { return std::vector<std::pair<int, int>>(static_cast<std::size_t>(n), {9990, 0}); }

inline std::vector<std::pair<int, int>> cat(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        testkit::open_headless_screen();
        std::string tmpl = (std::filesystem::temp_directory_path() / "rcs-crn-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        hl::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
        return path(name);
    }

    // Runs `fn` with clicks ready for every message and collects the texts shown.
    template <class F>
    Outcome run(F fn) {
        return readers_test::collect_outcome(fn);
    }

    std::filesystem::path dir_;
};

}  // namespace crntest
