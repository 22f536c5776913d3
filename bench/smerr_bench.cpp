// Times the computation of the slope and mean decomposition (entries 66, 72, 67 and
// 73: loading the data set, four RCS standardisations with signal-free passes and
// normal deviates, the decomposition of every run, the four spectra of the odd
// variants and the column file) on generated Tucson data sets of 100, 1000 and 6000
// series, with last years spread over 290 years (a span of about 640 years) and over
// 4000 years (about 4350 years, so the spectra have over 1000 lags). Run by hand:
//   bench_smerr_bench [series ...]
// One line per case and variant: series, span, rings, seconds, rings per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/smerr.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};

    const fs::path root = fs::temp_directory_path() / ("smerr_bench_" + std::to_string(::getpid()));
    const fs::path home = fs::current_path();
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    int status = 0;
    for (int n : cases) {
        for (int spread : {290, 4000}) {
            fs::remove_all(root);
            figtest::StudyFolders f(root);
            figtest::TreeSet t;
            t.series = n;
            t.min_rings = 100;
            t.max_rings = 350;
            t.last_spread = spread;
            t.last_year = 1990 + spread - 290;  // first years stay positive: four-digit year fields
            const long rings = figtest::write_tree_set(f.data / "yml-all.raw", t);
            fs::copy_file(f.data / "yml-all.raw", f.data / "Allm.raw");
            fs::copy_file(f.data / "yml-all.pth", f.data / "Allm.pth");
            fs::current_path(f.work);
            for (int p = 1; p <= 4; ++p) {
                try {
                    const auto t0 = std::chrono::steady_clock::now();
                    figures::smerr(p);
                    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                    std::printf("smerr(%d) %5d series %5d years %8ld rings %8.3f s %12.0f rings/s (4 runs, %s)\n", p, n,
                                detdata::dd.cyr(1), rings, s, 4.0 * static_cast<double>(rings) / s,
                                p % 2 == 1 ? "4 spectra" : "no spectra");
                } catch (const rcs::ProgramStop&) {
                    std::printf("smerr(%d) %5d series: the program stopped\n", p, n);
                    status = 1;
                } catch (const std::exception& e) {
                    std::printf("smerr(%d) %5d series: %s\n", p, n, e.what());
                    status = 1;
                }
            }
            fs::current_path(home);
        }
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
