// Times, on each synthetic stand-in of the study data sets, what the figure entries
// repeat on it: read_rft, one-curve RCS with signal-free passes under the figure
// defaults, a 30-year spline, and on the Tornetrask set the running RBar and EPS
// report. A figure entry costs about its number of loads and standardisations
// times these. Prints one line per set and step. Run by hand (Release, or the
// Debug build to see the sanitizer cost the end-to-end test meets).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "engine/detdata.h"
#include "engine/eps_report.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "standins/standins.h"

namespace {

using detdata::dd;

}  // namespace

int main() {
    bench::message_screen(1000);

    const auto dir = bench::scratch_folder("rcs-standins-bench");
    const double t_write = bench::seconds_of([&] { standins::write_all(dir); });
    std::printf("%-16s %8.3f s  all sets written\n", "write_all", t_write);
    std::filesystem::current_path(dir);
    std::ofstream("Journal.prn").close();

    for (const auto& s : standins::sets()) {
        const std::string path = (dir / s.file).string();
        const double t_read = bench::seconds_of([&] {
            dd.nc = 0;
            stand::read_rft(path);
        });
        const long rings = static_cast<long>(dd.ad(dd.nc)) + dd.yr(dd.nc) - 1;
        const double t_rcs = bench::seconds_of([] {
            shell::det_default();
            dd.idt = -2;
            dd.cf = 1;
            stand::detrend();
        });
        const double t_spl = bench::seconds_of([] {
            shell::det_default();
            dd.idt = 30;
            dd.cf = 2;
            stand::detrend();
        });
        std::printf("%-16s %5d series %7ld rings  read %7.3f s  RCS s-f %7.3f s  spline %7.3f s\n", s.file, dd.nc,
                    rings, t_read, t_rcs, t_spl);
        if (std::string(s.file) == "torn-all.raw") {
            const double t_eps = bench::seconds_of([] {
                shell::det_default();
                dd.idt = -2;
                dd.sfo = 2;
                dd.src = 2;
                dd.srcno = 2;
                dd.idb = 1;
                dd.cf = 1;
                std::ostringstream out;
                stand::eps_prep1(50, out);
            });
            std::printf("%-16s eps_prep1(50) %7.3f s\n", s.file, t_eps);
        }
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return 0;
}
