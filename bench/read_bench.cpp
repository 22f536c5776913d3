// Times read_rft on a generated Tucson decadal file of 6000 series and 1,500,000
// rings (the store's capacities), with a few missing rings so the estimation runs.
// Prints one line per run with rings per second. Run by hand on a Release build.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "engine/detdata.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace {

// 6000 series of 250 rings, first years spread over 1000 to 1999, widths in
// thousandths of a millimetre, one ring in 500 missing.
void write_data_set(const std::string& path) {
    bench::write_thousandths_set(path, 6000, 250, [](unsigned state, int, int) {
        return (state >> 8) % 500 == 0 ? -999 : 200 + static_cast<int>((state >> 16) % 2000);
    });
}

}  // namespace

int main() {
    bench::message_screen(100);

    const auto dir = bench::scratch_folder("rcs-read-bench");
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.raw").string();
    write_data_set(path);
    const auto bytes = std::filesystem::file_size(path);

    double best = 1e30;
    for (int run = 1; run <= 5; ++run) {
        detdata::dd.nc = 0;
        const double sec = bench::seconds_of([&] { stand::read_rft(path); });
        best = std::min(best, sec);
        const long rings = detdata::dd.ad(detdata::dd.nc + 1) - 1;
        std::printf("read_rft Tucson: %d series, %ld rings, %.1f MB: %.3f s, %.0f rings/s\n", detdata::dd.nc, rings,
                    static_cast<double>(bytes) / 1e6, sec, static_cast<double>(rings) / sec);
    }
    std::printf("best: %.3f s, %.0f rings/s; messages shown: %d\n", best, 1500000.0 / best, plotkit::headless::csrpos_calls());
    std::filesystem::remove_all(dir);
    return 0;
}
