// Times figures 2RC1 (entry 61: three data sets with pith files, six RCS
// standardisations, the column file) and 2RC4 (entry 64: the running RBar and EPS
// report, two Yamal standardisations, the selection and its statistics, the column
// file), compute and draw apart, on generated Tucson data sets of 100, 1000 and 6000
// series. Run by hand in a Release build:
//   bench_pith_eps_bench [series ...]
// One line per case: figure, series, rings per data set, seconds of compute and draw.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/r2fig1.h"
#include "figures/r2fig4.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

figtest::TreeSet set_of(int n, std::uint32_t seed) {
    figtest::TreeSet t;
    t.series = n;
    t.min_rings = 100;
    t.max_rings = 350;
    t.seed = seed;
    return t;
}

// Runs compute and draw of one figure; prints its line. False when it failed.
bool run(const char* figure, int n, long rings, void (*compute)(), void (*draw)()) {
    try {
        // A message (more series than the selection holds) waits for one click.
        if (plotkit::headless::pending_events() == 0) plotkit::headless::push_event(100, 100, 5);
        const auto t0 = Clock::now();
        compute();
        const double c = since(t0);
        plotkit::erase();
        const auto t1 = Clock::now();
        draw();
        const double d = since(t1);
        std::printf("%s %5d series %8ld rings per set  compute %7.3f s  draw %7.3f s\n", figure, n, rings, c, d);
        return true;
    } catch (const rcs::ProgramStop&) {
        std::printf("%s %5d series: the program stopped\n", figure, n);
    } catch (const std::exception& e) {
        std::printf("%s %5d series: %s\n", figure, n, e.what());
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};

    const fs::path root = fs::temp_directory_path() / ("pith_eps_bench_" + std::to_string(::getpid()));
    const fs::path home = fs::current_path();
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    int status = 0;
    for (int n : cases) {
        fs::remove_all(root);
        figtest::StudyFolders f(root);
        long rings = 0;
        const char* pith_sets[3] = {"S88G1112A.mxd", "S88G0812.raw", "chin005c.rwl"};
        for (int d = 0; d < 3; ++d)
            rings = figtest::write_tree_set(f.data / pith_sets[d], set_of(n, static_cast<std::uint32_t>(d + 1)));
        figtest::write_tree_set(f.data / "torn-all.raw", set_of(n, 7));
        figtest::TreeSet yamal = set_of(n, 8);
        yamal.last_year = 1000;
        yamal.last_spread = 250;
        figtest::write_tree_set(f.data / "yamalad.raw", yamal);
        fs::current_path(f.work);
        if (!run("r2fig1", n, rings, figures::r2fig1, figures::r2fig1d)) status = 1;
        if (!run("r2fig4", n, rings, figures::r2fig4, figures::r2fig4d)) status = 1;
        fs::current_path(home);
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
