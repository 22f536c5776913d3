// Times the bootstrap confidence band (1000 resampled means per year) of a generated
// chronology, then its smoothing and widening. Run by hand in a Release build:
//   bench_bootstrap_bench [series ...]
// Two cases per series count: spans of 100-350 rings over 1000 years, and every
// series over all of 500 years (the most series per year). One line per case.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "engine/detdata.h"
#include "library/bootstrap.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "tests/common/test_random.h"

using detdata::dd;

namespace {

// n series over the years 1001 .. 1000 + years, each of `shortest`..`longest` rings.
long make_store(int n, int years, int shortest, int longest) {
    detdata::reset_store();
    testdata::Xorshift g(2024);
    dd.nc = n;
    int at = 1;
    long draws = 0;
    for (int t = 1; t <= n; ++t) {
        const int len = std::min(years, g.range(shortest, longest));
        dd.fy(t) = 1001 + g.range(0, years - len);
        dd.yr(t) = len;
        dd.ly(t) = dd.fy(t) + len - 1;
        dd.ad(t) = at;
        for (int j = 0; j < len; ++j) dd.dx(at + j) = std::exp(0.25 * g.normal());
        at += len;
    }
    dd.ad(n + 1) = at;
    dd.cf = 1;
    dd.cfy(1) = 1001;
    dd.cly(1) = 1000 + years;
    dd.cyr(1) = years;
    for (int r = 1; r <= years; ++r) {
        int m = 0;
        for (int t = 1; t <= n; ++t) m += (dd.fy(t) <= 1000 + r && 1000 + r <= dd.ly(t)) ? 1 : 0;
        if (m > 5) draws += 1000L * m;
        dd.crn(r, 1) = 1.0;
    }
    return draws;
}

void run(int n, int years, int shortest, int longest) {
    const long draws = make_store(n, years, shortest, longest);
    for (int i = 0; i < 1000; ++i) plotkit::headless::push_event(100, 100, 5);
    const double b = bench::seconds_of(library::boots);
    const double a = bench::seconds_of(library::bootadjust);
    std::printf("band %5d series %5d years %11ld draws  boots %7.3f s (%6.1f M draws/s)  bootadjust %7.4f s\n", n,
                years, draws, b, static_cast<double>(draws) / b / 1e6, a);
}

}  // namespace

int main(int argc, char** argv) {
    const auto sizes = bench::series_cases(argc, argv, {100, 1000});
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    try {
        for (int n : sizes) {
            run(n, 1000, 100, 350);
            run(n, 500, 500, 500);
        }
    } catch (const rcs::ProgramStop&) {
        std::printf("the program stopped\n");
        return 1;
    }
    plotkit::disfin();
    return 0;
}
