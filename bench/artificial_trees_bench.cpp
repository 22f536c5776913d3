// Times the computations of entries 9 and 10 (the artificial trees: four sets built,
// each standardised with and without signal-free passes) and of entry 68 (loading
// a generated Tucson data set as the pool, its signal-free RCS, the pseudo data set
// and six standardisations with their 500-year splines, the column file) on pools
// of 100, 1000 and 6000 series. Run by hand:
//   bench_artificial_trees_bench [series ...]
// One line per case: routine, series, rings, seconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/r1fig07.h"
#include "figures/r2fig8.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;

namespace {

template <class F>
double seconds_of(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};

    const fs::path root = fs::temp_directory_path() / ("artificial_bench_" + std::to_string(::getpid()));
    const fs::path home = fs::current_path();
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    int status = 0;

    fs::remove_all(root);
    {
        figtest::StudyFolders f(root);
        fs::current_path(f.work);
        const double s = seconds_of(figures::r1fig07);
        const int rings = 2 * 16200 + 2 * 7650;
        std::printf("r1fig07 %5d trees  %8d rings %8.3f s (8 standardisations)\n", 2 * 81 + 2 * 30, rings, s);
        const double d = seconds_of([] {
            figures::r1fig08d();
            figures::r1fig07d();
        });
        std::printf("r1fig08d + r1fig07d drawing and column files %8.3f s\n", d);
        fs::current_path(home);
    }

    for (int n : cases) {
        fs::remove_all(root);
        figtest::StudyFolders f(root);
        figtest::TreeSet t;
        t.series = n;
        t.min_rings = 100;
        t.max_rings = 350;
        const long rings = figtest::write_tree_set(f.data / "yml-all.raw", t);
        fs::current_path(f.work);
        try {
            const double s = seconds_of(figures::r2fig8);
            std::printf("r2fig8  %5d series %8ld rings %8.3f s (pool pass, %d pseudo series, 6 passes)\n", n, rings, s,
                        detdata::dd.nc);
        } catch (const rcs::ProgramStop&) {
            std::printf("r2fig8  %5d series: the program stopped\n", n);
            status = 1;
        } catch (const std::exception& e) {
            std::printf("r2fig8  %5d series: %s\n", n, e.what());
            status = 1;
        }
        fs::current_path(home);
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
