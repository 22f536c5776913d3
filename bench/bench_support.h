// The set-up the benchmarks share: the series counts from the arguments, a
// temporary study folder with every study data set generated in it, a fresh
// headless screen, and timing.
// Header-only; run the benchmarks by hand on a Release build.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/startup.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace bench {

// The series counts given as arguments; `otherwise` (100, 1000 and 6000) when none
// is given.
inline std::vector<int> series_cases(int argc, char** argv, std::vector<int> otherwise = {100, 1000, 6000}) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = std::move(otherwise);
    return cases;
}

// The study data sets the figure entries read.
inline const std::vector<const char*>& study_data_sets() {
    static const std::vector<const char*> names = {
        "yml-all.raw",  "torn-all.raw", "torn-liv.raw",  "yamalad.raw",   "finnmrg.raw", "finn150.raw",
        "finn200.raw",  "finn250.raw",  "finn300.raw",   "finn350.raw",   "randb81up.raw", "randb81dn.raw",
        "Allm.raw",     "chin005c.rwl", "S88G0812.raw",  "S88G1112A.mxd"};
    return names;
}

// A folder in the temporary folder named after the benchmark and the process.
inline std::filesystem::path scratch_folder(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

// A small headless screen with `clicks` clicks queued for the message waits.
inline void message_screen(int clicks) {
    plotkit::headless::use(200, 200);
    plotkit::disini();
    for (int i = 0; i < clicks; ++i) plotkit::headless::push_event(0, 0, 5);
}

// A generated set of `series` series of 100 to 350 rings.
inline figtest::TreeSet tree_set(int series, std::uint32_t seed = 1) {
    figtest::TreeSet t;
    t.series = series;
    t.min_rings = 100;
    t.max_rings = 350;
    t.seed = seed;
    return t;
}

// A temporary study folder layout (figtest::StudyFolders) named after the benchmark
// and the process; its working folder is the current folder while the object
// lives, and the whole layout is removed afterwards.
class StudyFolder {
public:
    explicit StudyFolder(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))),
          home_(std::filesystem::current_path()),
          folders_(fresh(root_)) {
        std::filesystem::current_path(folders_.work);
    }
    StudyFolder(const StudyFolder&) = delete;
    StudyFolder& operator=(const StudyFolder&) = delete;
    ~StudyFolder() {
        std::error_code ec;
        std::filesystem::current_path(home_, ec);
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& data() const { return folders_.data; }

    // Writes `t` as the study data set `name`; returns its rings.
    long write(const char* name, const figtest::TreeSet& t) const { return figtest::write_tree_set(data() / name, t); }

    // Writes every study data set with `series` series (seeds 1, 2, ... in list
    // order); returns the rings of the first, "yml-all.raw".
    long write_every_set(int series) const {
        long rings = 0;
        std::uint32_t seed = 1;
        for (const char* name : study_data_sets()) {
            const long r = write(name, tree_set(series, seed));
            if (seed++ == 1) rings = r;
        }
        return rings;
    }

private:
    static figtest::StudyFolders fresh(const std::filesystem::path& root) {
        std::filesystem::remove_all(root);
        return figtest::StudyFolders(root);
    }
    std::filesystem::path root_, home_;
    figtest::StudyFolders folders_;
};

using Step = std::function<void()>;

// A fresh store and headless screen, as the program has when a menu entry is
// chosen, with "Continue" clicks queued for the entry's messages and wait.
inline void fresh_screen() {
    detdata::reset_store();
    plotkit::headless::reset();
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    shell::korvel_setup();
    for (int k = 0; k < 50; ++k) plotkit::headless::push_event(2800, 50, 5);
}

// Seconds f takes.
inline double seconds_of(const Step& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of `runs` timings of f, each after an untimed `prepare`, in seconds.
inline double best_of(int runs, const Step& prepare, const Step& f) {
    double best = 1e30;
    for (int k = 0; k < runs; ++k) {
        prepare();
        best = std::min(best, seconds_of(f));
    }
    return best;
}

// Best of `runs` timings of f, in seconds.
inline double best_of(int runs, const Step& f) { return best_of(runs, [] {}, f); }

// Writes `series` series of `rings` rings each as a Tucson decadal file with the
// widths in thousandths of a millimetre (end marker -9999), named "T000001" on,
// first years spread over 1000 to 1999. width(state, ring, year) gives each width
// (ring 0 the first) from a linear congruential state stepped once per ring.
inline void write_thousandths_set(const std::string& path, int series, int rings,
                                  const std::function<int(unsigned state, int ring, int year)>& width) {
    std::ofstream out(path, std::ios::binary);
    char buf[16];
    unsigned state = 12345;
    for (int s = 1; s <= series; ++s) {
        std::snprintf(buf, sizeof buf, "T%06d ", s);
        const std::string name(buf, 8);
        int year = 1000 + (s * 37) % 1000;
        std::string line;
        auto start_line = [&](int y) {
            std::snprintf(buf, sizeof buf, "%4d", y);
            line = name + buf;
        };
        start_line(year);
        for (int r = 0; r <= rings; ++r) {
            int v = -9999;
            if (r < rings) {
                state = state * 1103515245u + 12345u;
                v = width(state, r, year);
            }
            std::snprintf(buf, sizeof buf, "%6d", v);
            line += buf;
            ++year;
            if (year % 10 == 0 || r == rings) {
                out << line << "\n";
                start_line(year);
            }
        }
    }
}

// Runs f; a program stop or an exception is printed after `what` and gives false.
inline bool guarded(const std::string& what, const Step& f) {
    try {
        f();
        return true;
    } catch (const rcs::ProgramStop&) {
        std::printf("%s: the program stopped\n", what.c_str());
    } catch (const std::exception& e) {
        std::printf("%s: %s\n", what.c_str(), e.what());
    }
    std::fflush(stdout);
    return false;
}

}  // namespace bench
