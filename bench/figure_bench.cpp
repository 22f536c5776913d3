// Times the computation of figure 2RC3 (entry 63: loading the data set, four
// standardisations, z-scores, 1000-bin histograms, smoothing and the column file)
// on generated Tucson data sets of 100, 1000 and 6000 series. Run by hand:
//   bench_figure_bench [series ...]
// One line per case: series, rings, seconds, rings per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/r2fig3.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};

    const fs::path root = fs::temp_directory_path() / ("figure_bench_" + std::to_string(::getpid()));
    const fs::path home = fs::current_path();
    plotkit::headless::use(1280, 905);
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
        try {
            const auto t0 = std::chrono::steady_clock::now();
            figures::r2fig3();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("r2fig3 %5d series %8ld rings %8.3f s %12.0f rings/s (4 passes)\n", n, rings, s,
                        4.0 * static_cast<double>(rings) / s);
        } catch (const rcs::ProgramStop&) {
            std::printf("r2fig3 %5d series: the program stopped\n", n);
            status = 1;
        } catch (const std::exception& e) {
            std::printf("r2fig3 %5d series: %s\n", n, e.what());
            status = 1;
        }
        fs::current_path(home);
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
