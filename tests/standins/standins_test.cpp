// The synthetic stand-ins of the study data sets: the same bytes on every run, the
// archives' layout (CR LF, hundredths), and each set, read back by the engine's own
// reader, holds what its figures assume of it: spans, series counts, the series
// that cover a figure's window, the ring ages its panels reach, the pith files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "standins/standins.h"
#include "support/program_stop.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

std::string read_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path fresh_folder(const std::string& tag) {
    fs::path p = fs::temp_directory_path() / ("rcs-standins-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(p);
    return p;
}

// Every file the generator writes: the sets and their pith files.
std::vector<std::string> all_files() {
    std::vector<std::string> v;
    for (const auto& s : standins::sets()) {
        v.emplace_back(s.file);
        if (s.pith != nullptr) v.emplace_back(s.pith);
    }
    return v;
}

// ---- Read back by the engine ------------------------------------------------------

// What one loaded set holds, taken from the store after read_rft.
struct Loaded {
    struct Series {
        std::string name;
        int fy = 0, ly = 0, yr = 0, pth = 0;
        double pthr = 0.0;
        std::vector<double> x;
    };
    std::vector<Series> series;
    std::vector<std::string> messages;
    bool stopped = false;
    bool all_present = true;

    int first() const {
        int v = INT_MAX;
        for (const auto& s : series) v = std::min(v, s.fy);
        return v;
    }
    int last() const {
        int v = INT_MIN;
        for (const auto& s : series) v = std::max(v, s.ly);
        return v;
    }
    int latest_start() const {
        int v = INT_MIN;
        for (const auto& s : series) v = std::max(v, s.fy);
        return v;
    }
    int longest() const {
        int v = 0;
        for (const auto& s : series) v = std::max(v, s.yr);
        return v;
    }
    int covering(int year) const {
        return static_cast<int>(std::count_if(series.begin(), series.end(),
                                               [year](const Series& s) { return s.fy <= year && year <= s.ly; }));
    }
    // The first year in which more than `n` series stand (INT_MAX when none).
    int first_year_with_more_than(int n) const {
        for (int y = first(); y <= last(); ++y)
            if (covering(y) > n) return y;
        return INT_MAX;
    }
    std::pair<double, double> value_range() const {
        double lo = 1e300, hi = -1e300;
        for (const auto& s : series)
            for (double v : s.x) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        return {lo, hi};
    }
    const Series* find(const std::string& name) const {
        for (const auto& s : series)
            if (s.name == name) return &s;
        return nullptr;
    }
    // Every series of `part` is a series of this set, ring for ring.
    bool holds(const Loaded& part) const {
        for (const auto& p : part.series) {
            const Series* s = find(p.name);
            if (s == nullptr || s->fy != p.fy || s->ly != p.ly || s->x != p.x) return false;
        }
        return true;
    }
};

class StandinSets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fresh_folder("sets"));
        ASSERT_EQ(standins::write_all(*folder_), "");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        detdata::reset_store();
        hl::reset();
        hl::use(1280, 905);
        plotkit::disini();
    }
    void TearDown() override { hl::reset(); }

    // Loads a set as a figure does (nc = 0, read_rft) and takes what it holds.
    static Loaded load(const std::string& file) {
        Loaded l;
        hl::clear_display_list();
        for (int i = 0; i < 20; ++i) hl::push_event(100, 100, 5);
        dd.nc = 0;
        try {
            stand::read_rft((*folder_ / file).string());
        } catch (const rcs::ProgramStop&) {
            l.stopped = true;
        }
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Text) l.messages.push_back(p.text);
        for (int s = 1; s <= dd.nc; ++s) {
            Loaded::Series v;
            v.name = std::string(dd.nam(s).trim());
            v.fy = dd.fy(s);
            v.ly = dd.ly(s);
            v.yr = dd.yr(s);
            v.pth = dd.pth(s);
            v.pthr = dd.pthr(s);
            for (int k = dd.ad(s); k < dd.ad(s) + dd.yr(s); ++k) {
                v.x.push_back(dd.x(k));
                if (dd.xok(k) == 0) l.all_present = false;
            }
            l.series.push_back(std::move(v));
        }
        return l;
    }

    static fs::path* folder_;
};

fs::path* StandinSets::folder_ = nullptr;

TEST_F(StandinSets, TwoRunsWriteTheSameBytesAndEachFileIsItsText) {
    const fs::path again = fresh_folder("again");
    ASSERT_EQ(standins::write_all(again), "");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(*folder_)) {
        ++files;
        const std::string name = e.path().filename().string();
        const std::string text = read_whole(e.path());
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_EQ(text, read_whole(again / name)) << name;
    }
    EXPECT_EQ(files, all_files().size());
    // One file of each generator made on its own is the same as made with the others.
    for (const char* name : {"yml-all.pth", "yamalad.raw", "torn-liv.raw", "finn250.raw", "S88G0812.raw",
                             "chin005c.rwl", "Allm.raw"})
        EXPECT_EQ(standins::file_text(name), read_whole(*folder_ / name)) << name;
    EXPECT_EQ(standins::file_text("no-such.raw"), "");
    fs::remove_all(again);
}

TEST_F(StandinSets, LinesEndInCrLfAndDataLinesKeepTheTucsonLayout) {
    for (const auto& s : standins::sets()) {
        const std::string text = read_whole(*folder_ / s.file);
        std::size_t start = 0, lines = 0, markers = 0;
        while (start < text.size()) {
            const std::size_t lf = text.find('\n', start);
            ASSERT_NE(lf, std::string::npos) << s.file << ": last line without a line end";
            ASSERT_GT(lf, start) << s.file;
            EXPECT_EQ(text[lf - 1], '\r') << s.file << " line " << lines + 1;
            const std::string line = text.substr(start, lf - 1 - start);
            EXPECT_GE(line.size(), 18u) << s.file;
            EXPECT_LE(line.size(), 72u) << s.file;
            EXPECT_EQ((line.size() - 12) % 6, 0u) << s.file << ": " << line;
            if (line.size() >= 18 && line.compare(line.size() - 6, 6, "   999") == 0) ++markers;
            ++lines;
            start = lf + 1;
        }
        EXPECT_GT(markers, 0u) << s.file;
    }
}

// Spans, counts and values of every set, as the generator plans them.
struct SetCase {
    const char* file;
    int series;
    int first, last;  // INT_MIN: not fixed by the plan
    bool pith;
    double lo, hi;  // the values lie within lo..hi
};

const SetCase set_cases[] = {
    {"yml-all.raw", 240, -250, 1996, true, 0.05, 5.0},
    {"yamalad.raw", 30, 300, 1300, false, 0.05, 5.0},
    {"torn-all.raw", 160, 500, 2004, false, 0.05, 5.0},
    {"torn-liv.raw", 40, INT_MIN, INT_MIN, false, 0.05, 5.0},
    {"finnmrg.raw", 120, 1550, 2000, false, 0.05, 5.0},
    {"finn150.raw", 80, 1704, 2000, false, 0.05, 5.0},
    {"finn200.raw", 60, 1704, 2000, false, 0.05, 5.0},
    {"finn250.raw", 30, 1704, 2000, false, 0.05, 5.0},
    {"finn300.raw", 50, 1620, 2000, false, 0.05, 5.0},
    {"finn350.raw", 70, 1550, 2000, false, 0.05, 5.0},
    {"S88G1112A.mxd", 60, 500, 2006, true, 0.3, 0.9},
    {"S88G0812.raw", 60, 500, 2006, true, 0.05, 5.0},
    {"chin005c.rwl", 25, 940, 1995, true, 0.05, 5.0},
    {"Allm.raw", 90, -1600, 2005, false, 0.05, 5.0},
};

TEST_F(StandinSets, EachSetLoadsWithoutMessageWithItsSpanCountValuesAndPith) {
    EXPECT_EQ(std::size(set_cases), standins::sets().size());
    for (const SetCase& c : set_cases) {
        SCOPED_TRACE(c.file);
        const Loaded l = load(c.file);
        EXPECT_FALSE(l.stopped);
        EXPECT_TRUE(l.messages.empty()) << l.messages.front();
        ASSERT_EQ(static_cast<int>(l.series.size()), c.series);
        if (c.first != INT_MIN) {
            EXPECT_EQ(l.first(), c.first);
        }
        if (c.last != INT_MIN) {
            EXPECT_EQ(l.last(), c.last);
        }
        EXPECT_TRUE(l.all_present);
        const auto [lo, hi] = l.value_range();
        EXPECT_GE(lo, c.lo);
        EXPECT_LE(hi, c.hi);
        EXPECT_LE(l.longest(), stand::max_series_rings);
        for (const auto& s : l.series) {
            // A read pith record gives ten times its distance of 0.2 to 3.0 cm; the
            // defaults without a pith file are the year before the first ring and 0.1.
            if (c.pith) {
                EXPECT_LT(s.pth, s.fy) << s.name;
                EXPECT_GE(s.pthr, 2.0) << s.name;
                EXPECT_LE(s.pthr, 30.0) << s.name;
            } else {
                EXPECT_EQ(s.pth, s.fy - 1) << s.name;
                EXPECT_DOUBLE_EQ(s.pthr, 0.1) << s.name;
            }
        }
    }
}

// Mean width by ring age (counted from the first ring) over ages first..last, and
// by calendar year over the years with more than four series, must lie inside the
// fixed y range of the panels that draw them.
struct AxisCase {
    const char* file;
    int first_age, last_age;
    double lo, hi;        // a panel's y range for the curve by ring age
    double year_lo, year_hi;  // a panel's y range for the mean by year (lo > hi: no such panel)
};

const AxisCase axis_cases[] = {
    {"yml-all.raw", 1, 400, 0.0, 1.4, 1.0, 0.0},         // long step, ring-age view
    {"torn-all.raw", 2, 400, 0.2, 1.3, 1.0, 0.0},        // all trees against living
    {"torn-liv.raw", 2, 400, 0.2, 1.3, 1.0, 0.0},
    {"finnmrg.raw", 1, 400, 0.0, 1.49, 0.1, 1.2},        // short step and slopes
    {"S88G1112A.mxd", 1, 450, 0.5, 0.7, 1.0, 0.0},       // pith offset, density
    {"S88G0812.raw", 1, 450, 0.2, 1.5, 1.0, 0.0},        // pith offset, ring widths
    {"chin005c.rwl", 1, 1045, 0.0, 0.7, 1.0, 0.0},       // pith offset, Chinese set
};

TEST_F(StandinSets, MeanWidthsStayInsideTheFixedAxesOfTheirPanels) {
    for (const AxisCase& c : axis_cases) {
        SCOPED_TRACE(c.file);
        const Loaded l = load(c.file);
        std::map<int, std::pair<double, int>> by_age, by_year;
        for (const auto& s : l.series)
            for (std::size_t i = 0; i < s.x.size(); ++i) {
                auto& a = by_age[static_cast<int>(i) + 1];
                a.first += s.x[i];
                ++a.second;
                auto& y = by_year[s.fy + static_cast<int>(i)];
                y.first += s.x[i];
                ++y.second;
            }
        for (int a = c.first_age; a <= c.last_age; ++a) {
            ASSERT_GT(by_age[a].second, 0) << "no ring of age " << a;
            const double m = by_age[a].first / by_age[a].second;
            EXPECT_GT(m, c.lo) << "age " << a;
            EXPECT_LT(m, c.hi) << "age " << a;
        }
        if (c.year_lo > c.year_hi) continue;
        for (const auto& [year, sum] : by_year) {
            if (sum.second <= 4) continue;
            const double m = sum.first / sum.second;
            EXPECT_GT(m, c.year_lo) << year;
            EXPECT_LT(m, c.year_hi) << year;
        }
    }
}

TEST_F(StandinSets, YamalReachesBackBeforeYearOneWithMoreThanFourSeriesThere) {
    const Loaded l = load("yml-all.raw");
    EXPECT_LT(l.first(), 1);
    EXPECT_GT(l.covering(1), 4);
    EXPECT_GE(l.longest(), 400);  // the ring-age panels run to age 400
    EXPECT_LE(l.longest(), 600);  // the pseudo data set of 2000 years takes their lengths
}

TEST_F(StandinSets, YamalEpsSetHasBetweenThreeAndTwelveSeriesCoveringItsWindow) {
    const Loaded l = load("yamalad.raw");
    int covering = 0, ending_in_750 = 0;
    for (const auto& s : l.series) {
        if (s.fy <= 699 && s.ly > 750) ++covering;
        if (s.fy <= 699 && s.ly == 750) ++ending_in_750;
    }
    EXPECT_GE(covering, 3);
    EXPECT_LE(covering, 12);
    EXPECT_EQ(covering, 8);
    EXPECT_GE(ending_in_750, 1);
    EXPECT_GT(static_cast<int>(l.series.size()), covering);
}

TEST_F(StandinSets, TornetraskCoversTwelveHundredAndItsLivingTreesStartAfterIt) {
    const Loaded all = load("torn-all.raw");
    const Loaded living = load("torn-liv.raw");
    EXPECT_LE(all.first_year_with_more_than(4), 1201);
    EXPECT_GT(living.first_year_with_more_than(4), 1200);
    EXPECT_GT(living.first(), 1200);
    EXPECT_TRUE(all.holds(living));
    int young_living = 0;
    for (const auto& s : all.series)
        if (s.ly > 1950 && s.yr <= 599) ++young_living;
    EXPECT_GE(young_living, 10);
    // The running statistics need 50-year windows in years with four or more series.
    int rows = 0;
    for (int y = all.first(); y <= all.last(); ++y)
        if (all.covering(y) >= 4) ++rows;
    EXPECT_GE(rows, 1000);
}

TEST_F(StandinSets, FinnishSetsSpanTheStepsAndTheAgeClassesTheirTitles) {
    const Loaded merged = load("finnmrg.raw");
    EXPECT_GE(merged.last() - merged.first() + 1, 311);
    EXPECT_GT(merged.covering(1881), 4);
    EXPECT_GT(merged.covering(1921), 4);
    // "Trees Start 1704 to 1946" ... "1550 to 1774": first and latest first year.
    struct AgeClass {
        const char* file;
        int first, latest_start;
    };
    const AgeClass classes[] = {{"finn150.raw", 1704, 1946},
                                {"finn200.raw", 1704, 1886},
                                {"finn250.raw", 1704, 1774},
                                {"finn300.raw", 1620, 1774},
                                {"finn350.raw", 1550, 1774}};
    for (const AgeClass& c : classes) {
        SCOPED_TRACE(c.file);
        const Loaded l = load(c.file);
        EXPECT_EQ(l.first(), c.first);
        EXPECT_EQ(l.latest_start(), c.latest_start);
        EXPECT_EQ(l.last(), merged.last());  // all on one common axis ending with set e's
        EXPECT_GE(l.first(), 1550);          // set e starts first
        EXPECT_TRUE(merged.holds(l));
    }
}

TEST_F(StandinSets, TornetraskPairSharesItsCoresAndTheChineseSetLiesInside) {
    const Loaded density = load("S88G1112A.mxd");
    const Loaded widths = load("S88G0812.raw");
    const Loaded chinese = load("chin005c.rwl");
    ASSERT_EQ(density.series.size(), widths.series.size());
    for (std::size_t i = 0; i < widths.series.size(); ++i) {
        EXPECT_EQ(density.series[i].name, widths.series[i].name);
        EXPECT_EQ(density.series[i].fy, widths.series[i].fy);
        EXPECT_EQ(density.series[i].ly, widths.series[i].ly);
        EXPECT_EQ(density.series[i].pth, widths.series[i].pth);
    }
    EXPECT_GT(chinese.first(), widths.first());
    EXPECT_LT(chinese.last(), widths.last());
    // The regional-curve panels reach ring age 450 and 1045 from the first ring.
    EXPECT_GE(widths.longest(), 450);
    EXPECT_GE(chinese.longest(), 1045);
    EXPECT_GT(chinese.longest(), widths.longest());
}

TEST_F(StandinSets, MultiMillennialSetHasMoreThanFourTreesIn1500Bc) {
    const Loaded l = load("Allm.raw");
    EXPECT_LE(l.first(), -1500);
    EXPECT_GT(l.covering(-1500), 4);
    EXPECT_LE(l.first_year_with_more_than(4), -1500);
}

}  // namespace
