// Times figures 2RC2, 2RC5 and R2SM1 (entries 62, 65 and 71): the computation
// (loading the data set, the RCS runs, the per-year statistics, the column file)
// and the drawing on the headless device, on generated Tucson data sets of 100,
// 1000 and 6000 series. Run by hand:
//   bench_r2_spread_bench [series ...]
// One line per figure and case: series, rings, compute and draw seconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "figures/r2fig2.h"
#include "figures/r2fig5.h"
#include "figures/r2sm1.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Figure {
    const char* name;
    void (*compute)();
    void (*draw)();
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};
    const Figure figures[] = {
        {"r2fig2", figures::r2fig2, figures::r2fig2d},
        {"r2fig5", figures::r2fig5, figures::r2fig5d},
        {"r2sm1", figures::r2sm1, figures::r2sm1d},
    };

    const fs::path root = fs::temp_directory_path() / ("r2_spread_bench_" + std::to_string(::getpid()));
    const fs::path home = fs::current_path();
    plotkit::headless::use(1280, 905);
    plotkit::setpag("DA3P");
    plotkit::disini();
    int status = 0;
    for (int n : cases) {
        fs::remove_all(root);
        figtest::StudyFolders f(root);
        figtest::TreeSet t;
        t.series = n;
        t.min_rings = 100;
        t.max_rings = 350;
        const long rings = figtest::write_tree_set(f.data / "yml-all.raw", t);
        fs::current_path(f.work);
        for (const Figure& fig : figures) {
            try {
                const auto t0 = Clock::now();
                fig.compute();
                const double c = seconds_since(t0);
                plotkit::erase();
                const auto t1 = Clock::now();
                fig.draw();
                const double d = seconds_since(t1);
                std::printf("%-7s %5d series %8ld rings  compute %7.3f s  draw %7.3f s\n", fig.name, n, rings, c, d);
            } catch (const rcs::ProgramStop&) {
                std::printf("%-7s %5d series: the program stopped\n", fig.name, n);
                status = 1;
            } catch (const std::exception& e) {
                std::printf("%-7s %5d series: %s\n", fig.name, n, e.what());
                status = 1;
            }
        }
        fs::current_path(home);
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
