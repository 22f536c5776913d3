// The capacities of the store as the readers meet them: rings per series, years per
// chronology and rings of all series together.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "support/fixed_text.h"
#include "support/records.h"

namespace stand {

// Whether any of the n flags is 0 (a missing ring). Runs of present rings (flag 1)
// are compared a block at a time, so that builds which check every access check a
// block rather than each ring; a block that differs is looked at ring by ring.
bool any_missing(const int* ok, int n) {
    constexpr int block = 1024;
    static const std::array<int, block> present = [] {
        std::array<int, block> a{};
        a.fill(1);
        return a;
    }();
    for (int k = 0; k < n; k += block) {
        const int m = std::min(block, n - k);
        if (std::memcmp(ok + k, present.data(), static_cast<std::size_t>(m) * sizeof(int)) == 0) continue;
        for (int j = k; j < k + m; ++j)
            if (ok[j] == 0) return true;
    }
    return false;
}

int first_free_ring() {
    const auto& dd = detdata::dd;
    if (dd.nc <= 0) return 1;
    return dd.ad(dd.nc) + dd.yr(dd.nc);
}

StoreSpan::StoreSpan() {
    const auto& dd = detdata::dd;
    // Every reading starts here, also into a store of thousands of series: the
    // tables are walked directly, the span kept in locals.
    const int* fy = dd.fy.data();
    const int* yr = dd.yr.data();
    const int n = std::clamp(dd.nc, 0, detdata::max_series);
    long lo = 0, hi = 0;
    bool any = false;
    for (int k = 0; k < n; ++k) {
        if (yr[k] <= 0) continue;
        const long f = fy[k];
        const long l = f + yr[k] - 1;
        lo = !any || f < lo ? f : lo;
        hi = !any || l > hi ? l : hi;
        any = true;
    }
    lo_ = lo;
    hi_ = hi;
    any_ = any;
}

SeriesRoom StoreSpan::admit(int s, int fy, int n) {
    SeriesRoom r;
    r.rings = std::max(n, 0);
    if (r.rings > max_series_rings) {
        r.rings = max_series_rings;
        r.too_long = true;
    }
    long lo = lo_, hi = hi_;
    if (r.rings > 0) {
        long f = fy;
        long l = f + r.rings - 1;
        lo = any_ ? std::min(lo, f) : f;
        hi = any_ ? std::max(hi, l) : l;
        if (hi - lo + 1 > detdata::max_rows) {
            r.too_many_years = true;
            r.rings = 0;
            return r;
        }
    }
    const long start = detdata::dd.ad(s);
    const long room = std::max(0L, static_cast<long>(detdata::max_rings) + 1 - start);
    if (r.rings > room) {
        r.rings = static_cast<int>(room);
        r.too_many_rings = true;
    }
    if (r.keep() && r.rings > 0) {
        long l = static_cast<long>(fy) + r.rings - 1;
        lo = any_ ? std::min(lo_, static_cast<long>(fy)) : fy;
        hi = any_ ? std::max(hi_, l) : l;
        lo_ = lo;
        hi_ = hi;
        any_ = true;
    }
    return r;
}

void too_many_trees() {
    out_err("Too many trees - Last tree read " + detdata::dd.nam(detdata::max_series).str());
}

void show_limits(const SeriesRoom& room, std::string_view file, std::string_view name, bool with_rings) {
    const std::string where = std::string(rcs::trim(file)) + std::string(rcs::trim(name));
    if (room.too_long) out_err("Too many rings in series " + where + rcs::format_record("(I7)", max_series_rings));
    if (room.too_many_years) out_err("Too many years " + where + rcs::format_record("(I7)", detdata::max_rows));
    if (with_rings && room.too_many_rings)
        out_err("Too many rings " + where + rcs::format_record("(I7)", detdata::max_rings));
}

}  // namespace stand
