// Times read_rft and detrend on generated Tucson data sets of 100, 1000 and 6000
// series (250 rings each, up to the store's 1,500,000 rings): RCS with signal-free
// passes, a 30-year spline with signal-free passes, and the running RBar and EPS
// report. Prints one line per case with rings per second. Run by hand on a Release build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "engine/detdata.h"
#include "engine/eps_report.h"
#include "engine/pipeline.h"
#include "engine/rcs_chronology.h"
#include "engine/series_order.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace {

using detdata::dd;

constexpr int rings_per_series = 250;

// n series of 250 rings, first years spread over 1000 years, widths (thousandths of
// a millimetre) from a falling growth curve times a common signal times noise.
void write_data_set(const std::string& path, int n) {
    bench::write_thousandths_set(path, n, rings_per_series, [](unsigned state, int r, int year) {
        const double noise = 0.7 + 0.6 * static_cast<double>((state >> 16) % 1000) / 1000.0;
        const double curve = 0.4 + 2.0 * std::exp(-r / 40.0);
        const double common = 1.0 + 0.3 * std::sin(year * 0.21);
        return static_cast<int>(1000.0 * curve * common * noise);
    });
}

void figure_defaults() {
    dd.idt = -2;
    dd.itn = dd.rdt = dd.ind = dd.krb = dd.isb = dd.poo = dd.src = dd.trc = dd.gtr = 1;
    dd.bfc = dd.idb = dd.jrb = dd.srcno = 1;
    dd.sfo = 2;
    dd.tst = 4;
    dd.sfono = 10;
    dd.rdtno = 60;
    dd.cdsp = 30;
    dd.journal = 1;  // counts the passes
    dd.cf = 1;
}

int journal_lines() {
    std::ifstream in("Journal.prn");
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    std::ofstream("Journal.prn").close();
    return n;
}

void report(const char* what, int n, long rings, double sec, const std::string& note) {
    std::printf("%-28s %5d series %8ld rings %9.3f s %12.0f rings/s %s\n", what, n, rings, sec,
                static_cast<double>(rings) / sec, note.c_str());
}

}  // namespace

int main() {
    bench::message_screen(1000);

    const auto dir = bench::scratch_folder("rcs-detrend-bench");
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("Journal.prn").close();

    for (int n : {100, 1000, 6000}) {
        const std::string path = (dir / ("set" + std::to_string(n) + ".raw")).string();
        write_data_set(path, n);
        const int runs = n <= 1000 ? 5 : 3;

        const double t_read = bench::best_of(runs, [&] {
            dd.nc = 0;
            stand::read_rft(path);
        });
        const long rings = static_cast<long>(dd.ad(dd.nc)) + dd.yr(dd.nc) - 1;
        report("read_rft", dd.nc, rings, t_read, "");

        int passes = 0;
        const double t_rcs = bench::best_of(runs, [&] {
            figure_defaults();
            journal_lines();
            stand::detrend();
            passes = journal_lines();
        });
        report("detrend RCS, signal-free", n, rings, t_rcs, std::to_string(passes) + " passes");

        // Ten RCS passes whatever the convergence (the passes the limit allows).
        const double t_ten = bench::best_of(runs, [&] {
            figure_defaults();
            stand::multi_alloc();
            for (int p = 0; p < 10; ++p) stand::det_sf_rcs();
        });
        report("RCS groups + 10 passes", n, rings, t_ten, "multi_alloc, det_sf_rcs x 10");

        const double t_spl = bench::best_of(runs, [&] {
            figure_defaults();
            dd.idt = 30;
            journal_lines();
            stand::detrend();
            passes = journal_lines() - n - 2;
        });
        report("detrend 30-yr spline, s-f", n, rings, t_spl, std::to_string(passes) + " passes");

        const double t_eps = bench::best_of(runs, [&] {
            figure_defaults();
            dd.src = 2;
            dd.srcno = 2;
            std::ostringstream out;
            stand::eps_prep1(50, out);
        });
        report("eps_prep1(50)", n, rings, t_eps, "two detrends + running RBar");
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return 0;
}
