// Times the first-study entries 4 (Fig1), 12 (Fig9), 31 (SM01) and 42 (SM12),
// computation and drawing on the headless device, on generated Tucson data sets of
// 100, 1000 and 6000 series written under every name these entries load. Run by
// hand:
//   bench_first_study_bench [series ...]
// One line per entry and case: series per data set, rings per data set, seconds,
// rings standardised per second, and the standardisations the entry runs.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "figures/r1fig01.h"
#include "figures/r1fig09.h"
#include "figures/r1sm01.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    const char* name;
    int runs;
    void (*run)();
};

const Entry entries[] = {
    {"entry  4 Fig1 ", 4, [] { figures::r1fig01(); figures::r1fig01d(); }},
    {"entry 12 Fig9 ", 15, [] { figures::r1fig09(1); figures::r1fig09d(1); }},
    {"entry 31 SM01 ", 14, [] { figures::r1sm01(); figures::r1sm01d(); }},
    {"entry 42 SM12 ", 15, [] { figures::r1fig09(2); figures::r1fig09d(2); }},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    if (cases.empty()) cases = {100, 1000, 6000};

    const fs::path root = fs::temp_directory_path() / ("first_study_bench_" + std::to_string(::getpid()));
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
        for (const char* file : {"torn-all.raw", "torn-liv.raw", "finnmrg.raw", "finn150.raw", "finn200.raw",
                                 "finn250.raw", "finn300.raw", "finn350.raw"}) {
            ++t.seed;
            rings = figtest::write_tree_set(f.data / file, t);
        }
        fs::current_path(f.work);
        for (const Entry& e : entries) {
            try {
                const auto t0 = std::chrono::steady_clock::now();
                e.run();
                plotkit::erase();
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::printf("%s %5d series %8ld rings %8.3f s %12.0f rings/s (%2d standardisations)\n", e.name, n,
                            rings, s, e.runs * static_cast<double>(rings) / s, e.runs);
            } catch (const rcs::ProgramStop&) {
                std::printf("%s %5d series: the program stopped\n", e.name, n);
                status = 1;
            } catch (const std::exception& ex) {
                std::printf("%s %5d series: %s\n", e.name, n, ex.what());
                status = 1;
            }
        }
        fs::current_path(home);
    }
    fs::remove_all(root);
    plotkit::disfin();
    return status;
}
