// Times every figure entry of the entry table, its compute and its draw apart, on
// the headless device with the machine's thread count, on generated data sets of
// 100, 1000 and 6000 series (100 to 350 rings each) written under every study name.
// Run by hand on a Release build:
//   bench_figure_bench [series ...]
// QUENDARY_BENCH_ENTRIES (entry numbers apart by commas) times only those entries.
// One line per entry and case: series, rings per data set, compute and draw
// seconds, and rings per data set per second of compute and draw.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "engine/parallel.h"
#include "figures/install.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"

namespace hl = plotkit::headless;

namespace {

// The entries named by QUENDARY_BENCH_ENTRIES; empty (every entry) when it is not set.
std::set<int> chosen_entries() {
    std::set<int> chosen;
    const char* text = std::getenv("QUENDARY_BENCH_ENTRIES");
    if (text == nullptr) return chosen;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) chosen.insert(std::atoi(item.c_str()));
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    const auto cases = bench::series_cases(argc, argv);
    hl::use(1280, 905);
    plotkit::disini();
    figures::install_figures();
    stand::set_thread_count(0);
    const std::set<int> chosen = chosen_entries();
    int status = 0;
    for (int n : cases) {
        const bench::StudyFolder study("figure_bench");
        const long rings = study.write_every_set(n);
        for (int entry = 2; entry <= 90; ++entry) {
            if (!shell::has_figure(entry)) continue;
            if (!chosen.empty() && chosen.count(entry) == 0) continue;
            const shell::FigureRoutines r = shell::figure_routines(entry);
            char what[48];
            std::snprintf(what, sizeof what, "entry %2d %5d series", entry, n);
            const bool ok = bench::guarded(what, [&] {
                bench::fresh_screen();
                plotkit::erase();
                const double c = r.compute ? bench::seconds_of([&] { r.compute(); }) : 0.0;
                const double d = r.draw ? bench::seconds_of([&] { r.draw(); }) : 0.0;
                std::printf("%s %8ld rings per set  compute %8.3f s  draw %7.3f s  %12.0f rings/s  (%d threads)\n",
                            what, rings, c, d, static_cast<double>(rings) / (c + d), stand::thread_count());
                std::fflush(stdout);
            });
            if (!ok) status = 1;
        }
    }
    plotkit::disfin();
    return status;
}
