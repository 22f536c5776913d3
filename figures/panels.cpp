/*
 * Draws the parts of a figure panel inside the rectangle that the caller has already put in `dd`.
 * The count area comes first, in page units; `pavbox` then opens the axis system, and the curve
 * routines draw in axis values until the caller closes it. Tick steps and count scales come from
 * fixed tables, so panels of similar span get matching labels.
 */
#include "figures/panels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "plotkit/plotkit.h"
#include "support/records.h"

namespace figures {

namespace {

using detdata::dd;

// Label step of a year or age axis spanning d.
int x_step(long long d) {
    if (d <= 10) return 1;
    if (d <= 50) return 5;
    if (d <= 100) return 10;
    if (d <= 200) return 20;
    if (d <= 500) return 50;
    if (d <= 1000) return 100;
    if (d <= 2000) return 200;
    if (d <= 5000) return 500;
    return 1000;
}

// Label step of a value axis whose span times 100, rounded, is b.
double y_step(long long b) {
    if (b <= 50) return 0.1;
    if (b <= 100) return 0.2;
    if (b <= 250) return 0.5;
    if (b <= 600) return 1.0;
    if (b <= 1000) return 2.0;
    if (b <= 2000) return 5.0;
    if (b <= 5000) return 10.0;
    if (b <= 10000) return 20.0;
    if (b <= 20000) return 50.0;
    if (b <= 50000) return 100.0;
    if (b <= 100000) return 200.0;
    if (b <= 200000) return 500.0;
    if (b <= 500000) return 1000.0;
    return 2000.0;
}

// Number of decimal digits of a positive count.
std::size_t digit_count(long long m) {
    std::size_t n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

// A scale label: the value in an I5 field, shown as its last `width` characters so
// the labels line up right-aligned under the widest one.
std::string scale_label(long long value, std::size_t width) {
    // With m = 160 the width is 3, so the field for 40 is cut to " 40". A width of 5 or more
    // leaves the field whole.
    std::string field = rcs::format_record("(I5)", value);
    if (width < field.size()) field.erase(0, field.size() - width);
    return field;
}

// The count area with the scale m (m >= 50).
void draw_count_area(int n, const int* counts, long long m) {
    plotkit::setclr(7);
    plotkit::height(18);
    plotkit::linwid(1);

    // Page units per count: a panel 290 units high with m = 160 gives 1.8125, so a count of 80
    // rises 145 units.
    const double ys = static_cast<double>(dd.grb - dd.grt) / static_cast<double>(m);

    // Without counts there is no area to draw (and no step n to divide by): only
    // the scale and its texts.
    if (n >= 1 && counts != nullptr) {
        // Corners 0 and n + 1 close the area on the panel's bottom edge.
        static std::vector<int> px, py;
        const auto corners = static_cast<std::size_t>(n) + 2;
        px.resize(corners);
        py.resize(corners);
        // Point j lies j steps from the left edge, so point n falls on the right edge and point 1
        // one step in.
        const double xs = static_cast<double>(dd.grr - dd.grl) / static_cast<double>(n);
        for (int j = 1; j <= n; ++j) {
            const auto k = static_cast<std::size_t>(j);
            px[k] = dd.grl + static_cast<int>(rcs::round_half_away(xs * j));
            py[k] = dd.grb - static_cast<int>(rcs::round_half_away(ys * counts[j - 1]));
        }
        // The closing corners share x with the first and last points, which makes the sides of the
        // area vertical.
        px[0] = px[1];
        py[0] = dd.grb;
        px[corners - 1] = px[corners - 2];
        py[corners - 1] = dd.grb;
        plotkit::areaf(px.data(), py.data(), n + 2);
    }

    plotkit::setclr(15);
    const int span = dd.grb - dd.grt;
    const int lx = dd.grr + 8;
    plotkit::messag("Sample", lx, dd.grt + 38 * span / 100);
    plotkit::messag("Count", lx, dd.grt + 62 * span / 100);

    count_scale_labels(m);

    plotkit::height(22);
    plotkit::linwid(1);
}

long long largest_count(int n, const int* counts) {
    long long c = 0;
    if (counts == nullptr) return c;
    for (int j = 0; j < n; ++j) c = std::max<long long>(c, counts[j]);
    return c;
}

}  // namespace

void count_scale_labels(long long m) {
    const int span = dd.grb - dd.grt;
    const int lx = dd.grr + 8;
    const std::size_t width = digit_count(m);
    plotkit::messag(scale_label(m, width), lx, dd.grt);
    // Multiplying before dividing loses less to truncation: m = 50 gives 37, where 3 * (50 / 4)
    // would give 36.
    plotkit::messag(scale_label(3 * m / 4, width), lx, dd.grt + span / 4);
    plotkit::messag(scale_label(2 * m / 4, width), lx, dd.grt + span / 2);
    plotkit::messag(scale_label(m / 4, width), lx, dd.grt + 75 * span / 100);
}

long long count_scale(long long c) {
    if (c <= 50) return 50;
    if (c <= 100) return 100;
    if (c <= 160) return 160;
    if (c <= 300) return 300;
    if (c <= 500) return 500;
    if (c <= 900) return 900;
    if (c <= 1200) return 1200;
    // Takes the next multiple of 500 above c: 1201 gives 1500, and 1500 gives 2000.
    return 500 * (c / 500) + 500;
}

void xticks(int x1, int x2, int& origin, int& step) {
    step = x_step(static_cast<long long>(x2) - x1);
    // Integer division truncates towards zero, so neither branch starts before x1: 1201 to 1997
    // has step 100 and origin 1300, while -23 to 27 has step 5 and origin -20.
    origin = (x1 < 0) ? step * (x1 / step) : step * (x1 / step + 1);
}

void yticks(double y1, double y2, double& origin, double& step) {
    step = y_step(rcs::round_half_away(100.0 * (y2 - y1)));
    const double n = std::trunc(y1 / step);
    // The tolerance lets a start that is zero but for rounding count as zero. From 0.2 to 1.3 both
    // step and origin are 0.5; from -1.2 to 1.2 the step is 0.5 and the origin -1.0.
    origin = (y1 < -1e-9) ? step * n : step * (n + 1.0);
}

void pavbox(int x1, int x2, double y1, double y2) {
    plotkit::axspos(dd.grl, dd.grb);
    plotkit::axslen(dd.grr - dd.grl, dd.grb - dd.grt);
    plotkit::height(18);
    plotkit::setclr(15);
    int xor_ = 0, xstp = 0;
    double yor = 0.0, ystp = 0.0;
    xticks(x1, x2, xor_, xstp);
    yticks(y1, y2, yor, ystp);
    plotkit::graf(x1, x2, xor_, xstp, y1, y2, yor, ystp);
}

void line_miss(int n, const double* x, const double* y, const int* flags) {
    if (n < 1 || x == nullptr || y == nullptr) return;
    const bool all = flags == nullptr || std::all_of(flags, flags + n, [](int f) { return f != 0; });
    if (all) {
        plotkit::curve(x, y, n);
        return;
    }
    // A point whose neighbours are both missing leaves no mark: flags 1, 1, 0, 1, 0 draw just the
    // segment from point 1 to point 2.
    for (int i = 0; i + 1 < n; ++i)
        if (flags[i] != 0 && flags[i + 1] != 0) plotkit::rline(x[i], y[i], x[i + 1], y[i + 1]);
}

void thickthin(int n, const double* x, const double* y, const int* counts, int threshold) {
    static std::vector<int> flags;
    // Flags start at zero, so null counts draw no curve at all.
    flags.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
    if (counts != nullptr)
        for (int i = 0; i < n; ++i) flags[static_cast<std::size_t>(i)] = counts[i] > threshold ? 1 : 0;
    plotkit::linwid(4);
    line_miss(n, x, y, flags.data());
    if (counts != nullptr)
        for (int i = 0; i < n; ++i) flags[static_cast<std::size_t>(i)] = counts[i] > 0 ? 1 : 0;
    // The second pass retraces the thick stretches and adds the thin ones: with threshold 10,
    // counts 12, 11, 8, 0 give a thick segment 1-2, a thin segment 2-3 and nothing for 3-4.
    plotkit::linwid(1);
    line_miss(n, x, y, flags.data());
}

void plot_trees(int n, const int* counts) {
    draw_count_area(n, counts, n < 1 ? 50 : count_scale(largest_count(n, counts)));
}

void plot_treesq(int n, const int* counts, int lowest_top) {
    // `lowest_top` acts as a floor: a largest count of 120 with a floor of 400 gives the scale
    // 500.
    const long long c = n < 1 ? lowest_top : std::max<long long>(largest_count(n, counts), lowest_top);
    draw_count_area(n, counts, count_scale(c));
}

}  // namespace figures
