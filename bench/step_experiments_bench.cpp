// Times the step and slope experiments (each entry's computation: three loads,
// nine standardisations, the ratios and the trace file, then its view with the
// column file) on generated Tucson data sets of 100, 1000 and 6000 series written
// under every study name the experiments read. Run by hand:
//   bench_step_experiments_bench [series ...]
// One line per routine and case: series, rings, seconds for the computation (with
// the rings per second of its nine standardisations) and for the view.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/r1fig02d.h"
#include "figures/r1fig03d.h"
#include "figures/step_experiments.h"
#include "library/slope_expected_ratios.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_of(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};

    struct Entry {
        const char* name;
        std::function<void()> compute, draw;
    };
    const Entry entries[] = {
        {"rcfig02   (5)", figures::rcfig02, [] { figures::r1fig02d(3); }},
        {"r1fig03   (8)", figures::r1fig03, [] { figures::r1fig03d(1); }},
        {"rcfig05  (11)", [] { figures::rcfig05(1); }, [] { figures::r1fig03d(2); }},
        {"rcfig05  (33)", [] { figures::rcfig05(2); }, [] { figures::r1fig02d(4); }},
        {"rcfig05  (36)", [] { figures::rcfig05(3); }, [] { figures::r1fig03d(5); }},
        {"rc_sm21  (39)", [] { figures::rc_sm21(4); }, [] { figures::r1fig03d(6); }},
        {"rc_sm03      ", library::rc_sm03, [] { figures::r1fig02d(2); }},
    };

    const fs::path root = fs::temp_directory_path() / ("step_bench_" + std::to_string(::getpid()));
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
        long rings = 0;
        for (const char* name : {"yml-all.raw", "finnmrg.raw", "finn250.raw"}) rings = figtest::write_tree_set(f.data / name, t);
        fs::current_path(f.work);
        for (const Entry& e : entries) {
            try {
                const double c = seconds_of(e.compute);
                const double d = seconds_of([&] {
                    plotkit::erase();
                    e.draw();
                });
                std::printf("%s %5d series %8ld rings: compute %7.3f s (%11.0f rings/s over 9 passes), view %7.3f s\n",
                            e.name, n, rings, c, 9.0 * static_cast<double>(rings) / c, d);
            } catch (const rcs::ProgramStop&) {
                std::printf("%s %5d series: the program stopped\n", e.name, n);
                status = 1;
            }
        }
        fs::current_path(home);
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
