// Times the computation of the slope and mean decomposition (entries 66, 72, 67 and
// 73: loading the data set, four RCS standardisations with signal-free passes and
// normal deviates, the decomposition of every run, the four spectra of the odd
// variants and the column file) on generated Tucson data sets of 100, 1000 and 6000
// series, with last years spread over 290 years (a span of about 640 years) and over
// 4000 years (about 4350 years, so the spectra have over 1000 lags). Run by hand:
//   bench_smerr_bench [series ...]
// One line per case and variant: series, span, rings, seconds, rings per second.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "engine/detdata.h"
#include "figures/smerr.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

int main(int argc, char** argv) {
    const auto cases = bench::series_cases(argc, argv);
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    int status = 0;
    for (int n : cases) {
        for (int spread : {290, 4000}) {
            const bench::StudyFolder study("smerr_bench");
            figtest::TreeSet t = bench::tree_set(n);
            t.last_spread = spread;
            t.last_year = 1990 + spread - 290;  // first years stay positive: four-digit year fields
            const long rings = study.write("yml-all.raw", t);
            std::filesystem::copy_file(study.data() / "yml-all.raw", study.data() / "Allm.raw");
            std::filesystem::copy_file(study.data() / "yml-all.pth", study.data() / "Allm.pth");
            for (int p = 1; p <= 4; ++p) {
                const bool ok = bench::guarded("smerr(" + std::to_string(p) + ") " + std::to_string(n) + " series", [&] {
                    const double s = bench::seconds_of([p] { figures::smerr(p); });
                    std::printf("smerr(%d) %5d series %5d years %8ld rings %8.3f s %12.0f rings/s (4 runs, %s)\n", p, n,
                                detdata::dd.cyr(1), rings, s, 4.0 * static_cast<double>(rings) / s,
                                p % 2 == 1 ? "4 spectra" : "no spectra");
                });
                if (!ok) status = 1;
            }
        }
    }
    plotkit::disfin();
    return status;
}
