// Times the engine and every figure entry with one thread and with all cores, on
// generated data sets of 100, 1000 and 6000 series (100 to 350 rings each): read +
// RCS with signal-free passes (to convergence within the limit of 10, and 10 passes
// whatever the convergence), the 30-year spline with signal-free passes,
// eps_prep1(50), and each figure entry's compute and draw on the headless screen.
// Run by hand on a Release build:
//   bench_threads_bench [series ...]
// One line per case: seconds with one thread, with all cores, and the speed-up.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "engine/detdata.h"
#include "engine/eps_report.h"
#include "engine/parallel.h"
#include "engine/pipeline.h"
#include "engine/rcs_chronology.h"
#include "engine/ring_input.h"
#include "engine/series_order.h"
#include "figures/install.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"
#include "shell/settings.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

using bench::Step;

// One line: the case timed with one thread and with all cores.
void compare(const std::string& what, int series, long rings, int runs, const Step& prepare, const Step& f) {
    stand::set_thread_count(1);
    const double one = bench::best_of(runs, prepare, f);
    stand::set_thread_count(0);
    const double all = bench::best_of(runs, prepare, f);
    std::printf("%-34s %5d series %8ld rings  1 thread %8.3f s  %2d threads %8.3f s  x%5.1f\n", what.c_str(), series,
                rings, one, stand::thread_count(), all, one / all);
    std::fflush(stdout);
}

// The settings a figure starts from, without the journal, into slot 1.
void figure_settings() {
    shell::det_default();
    dd.journal = 0;
    dd.cf = 1;
}

void rcs_ten_passes(const fs::path& file) {
    dd.nc = 0;
    stand::read_rft(file.string());
    figure_settings();
    dd.idt = -2;
    dd.sfo = 2;
    dd.sfono = 10;
    stand::detrend();
}

}  // namespace

int main(int argc, char** argv) {
    const auto cases = bench::series_cases(argc, argv);
    hl::use(1280, 905);
    plotkit::disini();
    figures::install_figures();
    int status = 0;
    for (int n : cases) {
        const bench::StudyFolder study("threads_bench");
        const long rings = study.write_every_set(n);
        const fs::path main_set = study.data() / "yml-all.raw";
        const int runs = n <= 1000 ? 3 : 2;
        const bool ok = bench::guarded(std::to_string(n) + " series", [&] {
            for (int k = 0; k < 1000; ++k) hl::push_event(2800, 50, 5);
            const Step fresh_store = [] { detdata::reset_store(); };
            compare("read + RCS, s-f (limit 10 passes)", n, rings, runs, fresh_store, [&] { rcs_ten_passes(main_set); });
            compare("read + RCS, 10 s-f passes forced", n, rings, runs, fresh_store, [&] {
                dd.nc = 0;
                stand::read_rft(main_set.string());
                figure_settings();
                // The passes work on the widths as the standardisation hands them on.
                const int nring = detdata::rings_in_store();
                std::copy(dd.x.data(), dd.x.data() + nring, dd.tx.data());
                std::copy(dd.x.data(), dd.x.data() + nring, dd.fx.data());
                stand::multi_alloc();
                for (int p = 0; p < 10; ++p) stand::det_sf_rcs();
            });
            compare("30-year spline, signal-free", n, rings, runs, figure_settings, [&] {
                dd.idt = 30;
                dd.sfo = 2;
                stand::detrend();
            });
            compare("eps_prep1(50)", n, rings, runs, figure_settings, [&] {
                dd.src = 2;
                dd.srcno = 2;
                std::ostringstream out;
                stand::eps_prep1(50, out);
            });
            for (int entry = 2; entry <= 90; ++entry) {
                if (!shell::is_figure_entry(entry)) continue;
                compare("entry " + std::to_string(entry) + " compute + draw", n, rings, 1, bench::fresh_screen,
                        [&] { shell::rcsv(entry, 3); });
            }
        });
        if (!ok) status = 1;
    }
    plotkit::disfin();
    return status;
}
