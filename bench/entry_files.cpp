// Writes every file each figure entry leaves in its working folder (column files,
// reports, traces), so that two builds can be compared byte for byte:
//   bench_entry_files FOLDER [series ...]
// The entries run on the stand-ins of the study data sets (FOLDER/standins/entry-NN)
// and on generated sets of each series count given (FOLDER/series-N/entry-NN; 2000
// series when none is given), with the machine's thread count or QUENDARY_THREADS.
// QUENDARY_BENCH_ENTRIES (entry numbers apart by commas) runs only those entries.
// Compare two folders with `diff -r`.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "figures/install.h"
#include "plotkit/headless.h"
#include "shell/dispatcher.h"
#include "standins/standins.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;

namespace {

std::set<int> chosen_entries() {
    std::set<int> chosen;
    const char* text = std::getenv("QUENDARY_BENCH_ENTRIES");
    if (text == nullptr) return chosen;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) chosen.insert(std::atoi(item.c_str()));
    return chosen;
}

// Runs every chosen entry from a fresh store in an emptied working folder and copies
// what it left there into `into`/entry-NN.
void run_entries(const fs::path& into) {
    const std::set<int> chosen = chosen_entries();
    for (int entry = 2; entry <= 90; ++entry) {
        if (!shell::has_figure(entry)) continue;
        if (!chosen.empty() && chosen.count(entry) == 0) continue;
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        bench::fresh_screen();
        for (int k = 0; k < 200; ++k) hl::push_event(2800, 50, 5);
        char what[32];
        std::snprintf(what, sizeof what, "entry-%02d", entry);
        bench::guarded(what, [&] {
            try {
                shell::rcsv(entry, 3);
            } catch (const hl::NoMoreInput&) {
            }
        });
        const fs::path out = into / what;
        fs::create_directories(out);
        fs::copy(".", out, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::printf("%s\n", (out).c_str());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_entry_files FOLDER [series ...]\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    const auto cases = bench::series_cases(argc - 1, argv + 1, {2000});
    hl::use(1280, 905);
    plotkit::disini();
    figures::install_figures();
    {
        const bench::StudyFolder study("entry_files");
        if (const std::string failed = standins::write_all(study.data()); !failed.empty()) {
            std::fprintf(stderr, "stand-ins: %s\n", failed.c_str());
            return 1;
        }
        run_entries(folder / "standins");
    }
    for (int n : cases) {
        const bench::StudyFolder study("entry_files");
        study.write_every_set(n);
        run_entries(folder / ("series-" + std::to_string(n)));
    }
    plotkit::disfin();
    return 0;
}
