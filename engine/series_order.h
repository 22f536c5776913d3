// Series ordering, RCS groups and sample depth: the calendar span of the loaded data
// set and its depth per year, the order of the series by a chosen key, and the
// assignment of the series to RCS groups with the counts per year, ring age and
// radius class of each group.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/detdata.h"

namespace stand {

// The calendar span of the loaded series: the earliest first year, the latest last
// year and the rows between them within the chronology tables; with no series the
// search start values (INT_MAX, INT_MIN) and no rows.
struct YearSpan {
    int first = 0, last = 0, rows = 0;
};
YearSpan year_span();

// Span (`xfy`, `xly`, `xyr`, as year_span) and all-series depth (`xnum`(.,12), `cok`(.,12)) of the
// loaded data set, copied into slot `cf` (`cyr`, `cfy`, `cly`, `num`). With no series
// the span stays at its search start values and `xyr` is 0.
void det_crnfy();

// key[0..nc-1]: the growth-rate key of every series (its radius divided by the mean
// radius of all series at the age of its last ring).
void growth_rate(double* key);

// order[0..n-1] = 1..n, then key sorted ascending with order carried along; equal
// keys end up in the reverse of their input order; NaN keys sort last.
void pair_sort(int n, double* key, int* order);

// `tso` (the keys, sorted ascending) and `tre` (the series order) by `tst`.
void tree_sort();

// RCS groups by `src` and every group count: `cur`, `trr`, `trm`, `xnum`, `cok`,
// `ccnt`, `xfa`, `xla`, `xaa`, `mcnt`, `mok`, `sfy`, `sly` and, for `trc` 2 and 3,
// `dcnt`, `dok`, `dfy`, `dly`.
void multi_alloc();

// ---- Shared by the RCS routines ------------------------------------------------------

// Rings in the store and series in use, within capacity (kept with the store).
using detdata::rings_in_store;
using detdata::series_count;

// Ring age of the first ring of series i: from the pith when `poo` = 1, else 1.
inline long first_age(int i) {
    const auto& d = detdata::dd;
    return d.poo == 1 ? static_cast<long>(d.fy(i)) - d.pth(i) + 1 : 1;
}

// Start distance from the pith before the first ring of series i.
inline double start_radius(int i) {
    const auto& d = detdata::dd;
    return d.poo == 1 ? d.pthr(i) : 1.0;
}

// Row of a regional curve for an age or a radius class: ages and classes are kept
// inside the curve's 4700 rows (a ring within half a millimetre of the pith, class 0,
// and rings before a pith year given after the first ring count in row 1; ages and
// classes above 4700 in row 4700). Curve building and curve values use the same
// row, so every present ring takes part in its curve and is divided by the value of
// the row it was counted in. Leaving such rings out instead would drop the first
// ring of every series read without pith data (distance 0.1 mm, class 0) from the
// radius curves and leave those rings without a curve value.
inline int curve_row(long a) { return static_cast<int>(std::clamp(a, 1L, static_cast<long>(detdata::max_ages))); }

// Radius class of a ring at distance r from the pith: r rounded, halves away from zero.
// An undefined distance (a NaN width before it) counts in row 1.
inline int radius_class(double r) {
    if (std::isnan(r) || r < -1e9) return 1;
    if (r > 1e9) return detdata::max_ages;
    return curve_row(static_cast<long>(std::round(r)));
}

// Calls f(p, row) for every ring p of series i, present or not, in order, with row
// its curve row: the ring age, or the radius class when by_class (the distance from
// the pith before the ring, each ring adding its width after its class is taken).
template <class F>
void walk_curve_rows(int i, bool by_class, F&& f) {
    const auto& d = detdata::dd;
    const detdata::RingSpan s = detdata::ring_span(i);
    if (by_class) {
        // (rings before the ring arrays, in a damaged table, add nothing to the distance)
        const double* x = d.x.data();
        double dist = start_radius(i);
        for (int p = s.p1; p <= s.p2; ++p) {
            f(p, radius_class(dist));
            dist += x[p - 1];
        }
    } else {
        long age = first_age(i) + (static_cast<long>(s.p1) - d.ad(i));
        for (int p = s.p1; p <= s.p2; ++p, ++age) f(p, curve_row(age));
    }
}

// The rings of series i whose ring age falls on curve rows a1..a2 (1 <= a1 <= a2
// <= 4700): as walk_curve_rows by age, restricted to those rows. Empty when p1 > p2.
inline detdata::RingSpan age_rows_span(int i, int a1, int a2) {
    constexpr long far = 1L << 40;  // beyond every age a ring can have
    const detdata::RingSpan s = detdata::ring_span(i);
    // Row 1 also takes the ages below 1, row 4700 those above it.
    const long lo = a1 <= 1 ? -far : a1;
    const long hi = a2 >= detdata::max_ages ? far : a2;
    const long shift = static_cast<long>(detdata::dd.ad(i)) - first_age(i);  // ring of age a: a + shift
    const long p1 = std::max(static_cast<long>(s.p1), lo + shift);
    const long p2 = std::min(static_cast<long>(s.p2), hi + shift);
    if (p1 > p2) return {};
    return {static_cast<int>(p1), static_cast<int>(p2)};
}

// Calls f(p, row) for the rings of series i whose age falls on curve rows a1..a2,
// in order.
template <class F>
void walk_age_rows(int i, int a1, int a2, F&& f) {
    const detdata::RingSpan s = age_rows_span(i, a1, a2);
    long age = first_age(i) + (static_cast<long>(s.p1) - detdata::dd.ad(i));
    for (int p = s.p1; p <= s.p2; ++p, ++age) f(p, curve_row(age));
}

// Rings of every series per age row 1..4700 (present or not), for sharing the rows
// of the age curves out among threads by the work they hold.
void rings_per_age(int* count);

// Clamped group number of the RCS tables (0 = none, 1..11 a group).
inline int group_of(int g) { return std::clamp(g, 0, detdata::max_groups); }

}  // namespace stand
