#include "library/detrend_displays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/panels.h"
#include "library/display_support.h"
#include "plotkit/plotkit.h"
#include "support/records.h"

namespace library {

namespace {

using detdata::dd;

// The series a one-series display shows and where its rings and chronology rows lie.
struct ShownSeries {
    int t = 0;       // series number
    int a = 0;       // ring position of the first ring shown
    int n = 0;       // rings shown (within the display's x array)
    int first = 0;   // ring number (1-based within the series) of ring position a
    long row0 = 0;   // working-chronology row of ring position a
    // The series' arrays from ring position a: widths as transformed, fitted curve,
    // indices and present flags.
    const double* tx = nullptr;
    const double* cx = nullptr;
    const double* dx = nullptr;
    const int* ok = nullptr;
};

// The series `tre(cc)`, or none (n = 0) when `cc` or the series number lies outside
// the loaded series or the series has no ring in the ring arrays.
ShownSeries shown_series() {
    ShownSeries s;
    const int nc = detdata::series_count();
    if (dd.cc < 1 || dd.cc > nc) return s;
    const int t = dd.tre(dd.cc);
    if (t < 1 || t > nc) return s;
    const detdata::RingSpan span = detdata::ring_span(t);
    if (span.p2 < span.p1) return s;
    s.t = t;
    s.a = span.p1;
    s.n = std::min(span.p2 - span.p1 + 1, display_points);
    s.first = span.p1 - dd.ad(t) + 1;
    s.row0 = detdata::chronology_row(t, span.p1);
    s.tx = &dd.tx(s.a);
    s.cx = &dd.cx(s.a);
    s.dx = &dd.dx(s.a);
    s.ok = &dd.xok(s.a);
    return s;
}

// Values and flags of a working-chronology column over the series' rows; a row
// outside the chronology counts as absent.
struct RowsOfSeries {
    std::vector<double> v;
    std::vector<int> ok;
};

void series_rows(const ShownSeries& s, const double* values, const int* flags, RowsOfSeries& out) {
    const auto n = static_cast<std::size_t>(s.n);
    out.v.assign(n, 0.0);
    out.ok.assign(n, 0);
    const long rows = detdata::rows_in_use();
    for (std::size_t i = 0; i < n; ++i) {
        const long r = s.row0 + static_cast<long>(i);
        if (r < 1 || r > rows) continue;
        out.v[i] = values[r - 1];
        out.ok[i] = flags != nullptr ? flags[r - 1] : 1;
    }
}

// Ring ages x(i) = first ring's age + i - 1 and calendar years of the shown rings.
void ring_ages(const ShownSeries& s, double first_age, std::vector<double>& x) {
    for (int i = 0; i < s.n; ++i) x[static_cast<std::size_t>(i)] = first_age + i;
}

void calendar_years(const ShownSeries& s, std::vector<double>& x) {
    const double first = dd.fy(s.t) + s.first - 1;
    for (int i = 0; i < s.n; ++i) x[static_cast<std::size_t>(i)] = first + i;
}

// Label of the detrending method of a series: splines of a number of years share
// the label of code 8, splines of a share of the series length that of code 9.
std::string_view method_label(int jdt) {
    if (jdt > 8) return dd.idtlab(8).view();
    if (jdt < -4) return dd.idtlab(9).view();
    return dd.idtlab(jdt).view();
}

}  // namespace

void plot_line(int n, const double* x, const double* y, const int* ok, int k, int pos) {
    if (k < 1 || k > detdata::max_plotlines) return;
    const detdata::PlotLine& rec = dd.lins(k);
    if (rec.on == 0) return;
    plotkit::linwid(rec.width);
    plotkit::lintyp(rec.type);
    plotkit::setclr(rec.colour);
    figures::line_miss(n, x, y, ok);
    if (pos >= 0) plotkit::messag(rec.label.view(), legend_x(pos), dd.grt - 40);
    plotkit::linwid(1);
    plotkit::lintyp(0);
}

double index_axis_bottom(double lowest, double floor) {
    if (std::isnan(lowest)) return floor;
    const double cut = std::trunc(10.0 * lowest) / 10.0;
    if (lowest < -1e-9) return cut;
    return std::max(cut, floor);
}

// The top of a ring-width panel: the larger of the widest present ring and the
// highest fitted value (1 when neither has a value).
double widths_top(const ShownSeries& s) {
    return range_top(larger(largest_present(s.n, s.tx, s.ok), largest_present(s.n, s.cx, s.ok)));
}

void plot_core() {
    const ShownSeries s = shown_series();
    if (s.n < 1) return;
    static std::vector<double> x(display_points);
    const int t = s.t;

    // Ring ages count from the pith when the pith offset is used, as the regional
    // curves do.
    ring_ages(s, dd.poo == 1 ? dd.fy(t) - dd.pth(t) + s.first : s.first, x);
    panel(300, 2400, 350, 950, "Ring Age", "Ring mm");
    const double top = widths_top(s);
    figures::pavbox(0, nint(x[static_cast<std::size_t>(s.n - 1)]), 0.0, top);
    grid_and_height();
    plotkit::linwid(4);
    if (dd.psok != 0) {
        plotkit::setclr(15);
        plotkit::messag(slot_title().view(), dd.grl, dd.grt - 70);
    }
    plot_line(s.n, x.data(), s.cx, s.ok, 12, 10);
    if (dd.src > 1) {
        // The group whose curve the series helped build and the one it was divided by.
        dd.mess = rcs::format_record("('(RCS',I2,', DET',I2,')')", dd.trr(t), dd.trm(t));
        plotkit::messag(dd.mess.sub(1, 14), legend_x(30), dd.grt - 40);
    }
    plot_line(s.n, x.data(), s.tx, s.ok, 11, 60);
    end_panel();

    calendar_years(s, x);
    static RowsOfSeries chron;
    series_rows(s, dd.xcrn.col(12), dd.cok.col(12), chron);
    panel(300, 2400, 1150, 1750, "Calendar Year", "Indices");
    const double itop = range_top(larger(largest_present(s.n, s.dx, s.ok), largest_present(s.n, chron.v.data(), chron.ok.data())));
    figures::pavbox(nint(x[0]), nint(x[static_cast<std::size_t>(s.n - 1)]), 0.0, itop);
    grid_and_height();
    plotkit::linwid(4);
    plot_line(s.n, x.data(), chron.v.data(), chron.ok.data(), 14, 50);
    plot_line(s.n, x.data(), s.dx, s.ok, 13, 2);
    end_panel();
}

void det_plot() {
    const ShownSeries s = shown_series();
    if (s.n < 1) return;
    static std::vector<double> x(display_points);
    const int t = s.t;
    const auto last = static_cast<std::size_t>(s.n - 1);

    ring_ages(s, dd.fy(t) - dd.pth(t) + s.first, x);
    panel(500, 2400, 350, 950, "Ring Age", "Ring mm");
    const double top = widths_top(s);
    figures::pavbox(nint(x[0]), nint(x[last]), 0.0, top);
    grid_and_height();
    plotkit::linwid(1);
    plotkit::setclr(15);
    std::string title(slot_title().trim());
    title += ", tree ";
    title += dd.nam(t).view();
    title += ' ';
    title += method_label(dd.jdt(t));
    plotkit::messag(title, dd.grl, dd.grt - 90);
    const int middle = dd.grl + (dd.grr - dd.grl) / 2;
    plotkit::setclr(12);
    plotkit::messag("Measurements", dd.grl, dd.grt - 35);
    plotkit::setclr(9);
    plotkit::messag("Detrend Curve", middle, dd.grt - 35);
    plotkit::setclr(9);
    figures::line_miss(s.n, x.data(), s.cx, s.ok);
    plotkit::setclr(12);
    figures::line_miss(s.n, x.data(), s.tx, s.ok);
    plotkit::setclr(15);
    plotkit::endgrf();

    calendar_years(s, x);
    static RowsOfSeries chron, slot;
    series_rows(s, dd.xcrn.col(12), dd.cok.col(12), chron);
    const bool slot_ok = dd.cf >= 1 && dd.cf <= detdata::max_slots;
    if (slot_ok) series_rows(s, dd.crn.col(dd.cf), nullptr, slot);
    panel(500, 2400, 1150, 1750, "Calendar Year", "Indices");
    const double itop = range_top(larger(largest_present(s.n, s.dx, s.ok), largest_present(s.n, chron.v.data(), chron.ok.data())));
    // The bottom takes every ring of the series and every row of the slot.
    double lowest = smallest_present(s.n, s.dx, nullptr);
    if (slot_ok) lowest = smaller(lowest, smallest_present(s.n, slot.v.data(), slot.ok.data()));
    figures::pavbox(nint(x[0]), nint(x[last]), index_axis_bottom(lowest, 0.001), itop);
    grid_and_height();
    plotkit::setclr(12);
    plotkit::linwid(1);
    plotkit::messag("Tree Indices", dd.grl, dd.grt - 35);
    plotkit::setclr(9);
    plotkit::messag("Site Indices", middle, dd.grt - 35);
    figures::line_miss(s.n, x.data(), chron.v.data(), chron.ok.data());
    plotkit::setclr(12);
    figures::line_miss(s.n, x.data(), s.dx, s.ok);
    plotkit::setclr(15);
    plotkit::endgrf();
}

void plot_trees3(int n, const int* counts, const double* x, double height, double base, int colour) {
    long long c = 0;
    if (n >= 1 && counts != nullptr)
        for (int i = 0; i < n; ++i) c = std::max<long long>(c, counts[i]);
    const long long m = figures::count_scale(c);

    plotkit::setclr(colour);
    // Without counts there is no outline to fill: only the scale is drawn.
    if (n >= 1 && counts != nullptr && x != nullptr) {
        static std::vector<double> px, py;
        const auto corners = static_cast<std::size_t>(n) + 2;
        px.resize(corners);
        py.resize(corners);
        px[0] = x[0];
        py[0] = base;
        for (std::size_t i = 1; i <= static_cast<std::size_t>(n); ++i) {
            px[i] = x[i - 1];
            py[i] = base + static_cast<double>(counts[i - 1]) * height / static_cast<double>(m);
        }
        px[corners - 1] = x[n - 1];
        py[corners - 1] = base;
        plotkit::rlarea(px.data(), py.data(), n + 2);
    }

    if (colour == 7) plotkit::setclr(15);
    const int span = dd.grb - dd.grt;
    plotkit::messag("Sample", dd.grr + 8, dd.grb - 62 * span / 100);
    plotkit::messag("Count", dd.grr + 8, dd.grb - 38 * span / 100);
    figures::count_scale_labels(m);
}

}  // namespace library
