#include "figures/step_experiments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "engine/series_order.h"
#include "engine/splines.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;

namespace {

// Rows 1..n of a slot, n within the chronology tables.
int slot_rows(int slot) { return std::clamp(dd.cyr(slot), 0, detdata::max_rows); }

void set_span(int slot, int first, int last, int rows) {
    dd.cfy(slot) = first;
    dd.cly(slot) = last;
    dd.cyr(slot) = rows;
}

// The all-series age curve of the last standardisation (means `mval`, counts `mcnt`,
// ages 1..`sly`(12)) kept in slot `to`, with the first age with data, the last age
// and the last age as its span.
void keep_age_curve(int to) {
    const int last = std::clamp(dd.sly(12), 0, detdata::max_ages);
    std::copy(dd.mval.col(12), dd.mval.col(12) + last, dd.crn.col(to));
    std::copy(dd.mcnt.col(12), dd.mcnt.col(12) + last, dd.num.col(to));
    set_span(to, std::clamp(dd.sfy(12), 0, last), last, last);
}

// A load that brought no series leaves nothing to standardise: the run's slots get
// no rows and the all-series age curve no ages, so no view reads what an earlier
// figure left there.
void empty_run(int run) {
    for (int s : {plain_slot(run), rcs_slot(run), sf_slot(run), 10 + rcs_slot(run), 10 + sf_slot(run)})
        set_span(s, 0, 0, 0);
    dd.sfy(12) = detdata::max_ages + 1;
    dd.sly(12) = 0;
    std::fill(dd.mcnt.col(12), dd.mcnt.col(12) + detdata::max_ages, 0);
}

void span_record(OutputFile& trace, int first, int slot) {
    trace.row("(4I6)", first, dd.cfy(slot), dd.cly(slot), dd.cyr(slot));
}

// A step experiment: its data set, the step year and the factors of runs 1 to 3.
struct StepExperiment {
    std::string_view path;
    int year;
    std::array<double, 3> factor;
};

// The runs, trace records and ratios of a step experiment; `smooth` smooths the
// nine chronologies afterwards (stiffness 50).
void step_experiment(const StepExperiment& e, bool smooth) {
    OutputFile trace(trace_file_name);
    shell::det_default();
    dd.idt = -2;
    dd.cf = 1;
    experiment_runs(e.path, trace, [&](int run) { scale_rings_from(e.year, e.factor[static_cast<std::size_t>(run - 1)]); });
    trace_slot_spans(trace);
    fill_ratio_slots();
    if (smooth) {
        // The chronologies are smoothed after their ratios were taken.
        const int n = slot_rows(1);
        for (int s = 1; s <= 9; ++s) stand::splinet(n, dd.crn.col(s), 50, dd.crn.col(s));
    }
}

// The short step from 1920 on, with its legends and titles.
void short_step(std::string_view path) {
    step_experiment({path, 1920, {1.0, 0.7, 0.4}}, false);
    set_experiment_titles("1920+ Rings *0.4", "Measured Values", "1920+ Rings *0.7", "a) Finnish Trees - RCS Curves",
                          "a) Finnish Trees - Ring-Width");
}

}  // namespace

// ---- The shared frame -----------------------------------------------------------------

int plain_slot(int run) { return run == 1 ? 1 : run == 2 ? 8 : 9; }
int rcs_slot(int run) { return 2 * run; }
int sf_slot(int run) { return 2 * run + 1; }

double run_ratio(double num, double den) {
    if (den == 0.0) return 1.0;
    const double q = num / den;
    return std::isfinite(q) ? q : 1.0;
}

void experiment_runs(std::string_view path, OutputFile& trace, const std::function<void(int run)>& alter) {
    // Every run starts from the data set as read; the reading is kept for the runs after the first.
    KeptReading reading;
    for (int k = 1; k <= 3; ++k) {
        reading.load(path);
        const int base = dd.cf;  // 1, 3, 5: the signal-free slot of the run before
        alter(k);
        if (dd.nc < 1) {
            empty_run(k);
            dd.cf = base + 2;
        } else {
            // Plain ring-width means; `sfo` stays as the defaults or the run before left it.
            dd.idt = 0;
            dd.cf = plain_slot(k);
            stand::detrend();
            dd.cf = base;

            dd.idt = -2;
            ++dd.cf;
            dd.sfo = 1;
            stand::detrend();
            keep_age_curve(dd.cf + 10);

            ++dd.cf;
            dd.sfo = 2;
            stand::detrend();
            keep_age_curve(dd.cf + 10);
        }
        span_record(trace, k, dd.cf - 2);
        span_record(trace, dd.cf, dd.cf - 1);
        span_record(trace, dd.cf, dd.cf);
    }
}

double slope_of_run(int run) { return run == 1 ? 0.001 : run == 3 ? -0.001 : 0.0; }

void slope_runs(OutputFile& trace, int variant) {
    experiment_runs("../../raw/rcs/finnmrg.raw", trace, [variant](int run) {
        build_slope_trend(run, slope_of_run(run));
        apply_slope_trend(49 + run, variant);
    });
}

void trace_slot_spans(OutputFile& trace) {
    for (int i = 1; i <= 12; ++i) span_record(trace, i, i);
}

void fill_ratio_slots() {
    struct Ratio {
        int to, num, den;
    };
    static constexpr Ratio ratios[] = {{36, 6, 4}, {37, 2, 4}, {38, 7, 5}, {39, 3, 5}};
    const int n = slot_rows(1);
    for (const Ratio& q : ratios) {
        for (int r = 1; r <= n; ++r) dd.crn(r, q.to) = run_ratio(dd.crn(r, q.num), dd.crn(r, q.den));
        set_span(q.to, dd.cfy(1), dd.cly(1), n);
    }
}

void set_experiment_titles(std::string_view run3, std::string_view run1, std::string_view run2,
                           std::string_view curves_title, std::string_view calendar_title) {
    dd.cnam(30) = run3;
    dd.cnam(31) = run1;
    dd.cnam(32) = run2;
    dd.cnam(33) = curves_title;
    dd.cnam(34) = calendar_title;
}

void scale_rings_from(int year, double factor) {
    double* x = dd.x.data();
    stand::for_each_series([&](int t) {
        // From the later of the year and the first ring, when that lies before the
        // last ring: a series that ends before or in its start year keeps its rings.
        const long skip = static_cast<long>(std::max(year, dd.fy(t))) - dd.fy(t);
        if (skip >= static_cast<long>(dd.yr(t)) - 1) return;
        const long first = static_cast<long>(dd.ad(t)) + skip;
        const long last = std::min(static_cast<long>(dd.ad(t)) + dd.yr(t) - 1, static_cast<long>(detdata::max_rings));
        for (long p = first; p <= last; ++p) x[p - 1] *= factor;
    });
}

double slope_trend_value(double slope, int rows, int r) { return 1.0 + slope * (r - 1 - rows / 2); }

int build_slope_trend(int run, double slope) {
    const int slot = 49 + run;
    if (stand::series_count() < 1) {  // nothing loaded: no span to lay the trend over
        set_span(slot, 0, 0, 0);
        return 0;
    }
    stand::det_crnfy();
    const int n = slot_rows(1);
    for (int r = 1; r <= n; ++r) dd.crn(r, slot) = slope_trend_value(slope, n, r);
    set_span(slot, dd.cfy(1), dd.cly(1), n);
    return n;
}

void apply_slope_trend(int trend_slot, int variant) {
    const int n = slot_rows(trend_slot);
    const double* trend = dd.crn.col(trend_slot);
    double* x = dd.x.data();
    const long base = dd.cfy(1);
    stand::for_each_series([&](int t) {
        const long p1 = dd.ad(t);
        const long p2 = std::min(p1 + dd.yr(t) - 1, static_cast<long>(detdata::max_rings));
        if (p2 < p1) return;
        // The trend at ring p: its calendar row in slot 1; a ring outside the trend's
        // rows (none when slot 1 spans the data set) takes the neutral 1.
        const long row1 = static_cast<long>(dd.fy(t)) - base + 1 - p1;
        auto at = [&](long p) {
            const long r = row1 + p;
            return r >= 1 && r <= n ? trend[r - 1] : 1.0;
        };
        double sum = 0.0;
        for (long p = p1; p <= p2; ++p) sum += x[p - 1];
        if (variant == 3) {
            double weighted = 0.0;
            for (long p = p1; p <= p2; ++p) weighted += x[p - 1] * at(p);
            const double f = run_ratio(sum, weighted);
            for (long p = p1; p <= p2; ++p) x[p - 1] *= f;
            return;
        }
        double altered = 0.0;
        for (long p = p1; p <= p2; ++p) {
            x[p - 1] *= at(p);
            altered += x[p - 1];
        }
        if (variant == 2) {
            const double f = run_ratio(sum, altered);
            for (long p = p1; p <= p2; ++p) x[p - 1] *= f;
        }
    });
}

// ---- The four experiments ---------------------------------------------------------------

void rcfig02() {
    step_experiment({"../../raw/rcs/yml-all.raw", 1880, {1.4, 1.0, 0.6}}, true);
    set_experiment_titles("1880+ Rings *0.6", "1880+ Rings *1.4", "Measured Values", "a) Yamal Trees - RCS Curves",
                          "a) Yamal Trees - Ring-Width");
}

void r1fig03() { short_step("../../raw/rcs/finnmrg.raw"); }

void rcfig05(int variant) {
    if (variant < 1 || variant > 3) return;
    shell::det_default();
    {
        OutputFile trace(trace_file_name);
        dd.idt = -2;
        dd.cf = 1;
        slope_runs(trace, variant);
        // Trends 1 and 3 scaled to 1 at rows 310 and 311; the trend is a line, so its
        // value there is known also when the chronology is shorter.
        for (int k : {1, 3}) {
            const int rows = slot_rows(49 + k);
            const double s = slope_of_run(k);
            const double m = (slope_trend_value(s, rows, 310) + slope_trend_value(s, rows, 311)) / 2.0;
            for (int r = 1; r <= rows; ++r) dd.crn(r, 49 + k) = run_ratio(dd.crn(r, 49 + k), m);
        }
        trace_slot_spans(trace);
        const int n = slot_rows(1);
        long total = 0;
        for (int r = 1; r <= n; ++r) {
            total += dd.num(r, 1);
            trace.row("(3I7)", dd.cfy(1) + r - 1, r, total);
        }
    }
    fill_ratio_slots();
    set_slope_titles(variant);
}

void set_slope_titles(int variant) {
    static constexpr const char* prefix[] = {"", "No mean ", "No slope "};
    const std::string p = prefix[std::clamp(variant, 1, 3) - 1];
    set_experiment_titles("Slope -0.001", "Slope +0.001", "Measured Values", "a) " + p + "Finnish Trees - RCS Curves",
                          "a) " + p + "Finnish Trees - Ring-Width");
}

void rc_sm21(int variant) {
    if (variant < 2 || variant > 6) return;
    const std::string file = "finn" + std::to_string(100 + 50 * (variant - 1)) + ".raw";
    dd.cnam(18) = data_path(file);
    short_step(dd.cnam(18).trim());

    OutputFile col("R1sm" + std::to_string(variant + 5) + ".col");
    col.row("(A20)", std::string(dd.cnam(18).sub(15, 25)) + " trees");
    write_calendar_headers(col, Wording::short_step, Expected::none);
    write_calendar_rows(col, Expected::none);
}

// ---- Column files of the calendar-year view ----------------------------------------------

std::string_view run_tag(Wording w, int run) {
    static constexpr std::string_view tags[3][3] = {
        {" *1.4", " *1.0", " *0.6"}, {" *1.0", " *0.7", " *0.4"}, {" +0.001", "", " -0.001"}};
    return tags[static_cast<int>(w)][std::clamp(run, 1, 3) - 1];
}

std::string_view ratio_tag(Wording w, int run) {
    static constexpr std::string_view tags[3][2] = {
        {"1.4/1.0", "0.6/1.0"}, {"1.0/0.7", "0.4/0.7"}, {"+0.001/none", "-0.001/none"}};
    return tags[static_cast<int>(w)][run == 3 ? 1 : 0];
}

void write_calendar_headers(OutputFile& col, Wording w, Expected e) {
    col.header(1, "Calendar Year");
    col.header(2, "Count trees year");
    int c = 3;
    for (int k = 1; k <= 3; ++k) {
        // The unaltered slope run has no tag; its three headers end in the blank
        // before it.
        const std::string tag = run_tag(w, k).empty() ? " " : std::string(run_tag(w, k));
        for (const char* what : {"Mean ring", "RCS index", "SF RCS index"}) col.header(c++, what + tag);
    }
    const int last = e == Expected::none ? 2 : 3;
    static constexpr const char* kinds[] = {"Ratio ", "SF ratio ", "Expected ratio "};
    for (int i = 0; i < last; ++i)
        for (int k : {1, 3}) col.header(c++, kinds[i] + std::string(ratio_tag(w, k)));
}

void write_calendar_rows(OutputFile& col, Expected e) {
    const auto at = [](int r, int slot) { return dd.crn(r, slot); };
    for (int r = 1; r <= slot_rows(1); ++r) {
        const int year = dd.cfy(1) + r - 1;
        if (e == Expected::none) {
            col.row("(I4,I6,15F8.3)", year, dd.num(r, 1), at(r, 1), at(r, 2), at(r, 3), at(r, 8), at(r, 4), at(r, 5),
                    at(r, 9), at(r, 6), at(r, 7), at(r, 37), at(r, 36), at(r, 39), at(r, 38));
            continue;
        }
        const bool trends = e == Expected::trends;
        col.row("(I4,I6,15F8.3)", year, dd.num(r, 1), at(r, 1), at(r, 2), at(r, 3), at(r, 8), at(r, 4), at(r, 5),
                at(r, 9), at(r, 6), at(r, 7), at(r, 37), at(r, 36), at(r, 39), at(r, 38), trends ? at(r, 50) : 1.0,
                trends ? at(r, 52) : 1.0);
    }
}

// ---- Drawing shared by the two views ------------------------------------------------------

void slot_curve(int colour, const double* x, int slot, int first, int n) {
    plotkit::setclr(colour);
    if (n >= 1 && first >= 1) plotkit::curve(x, dd.crn.col(slot) + (first - 1), n);
}

void panel_title(std::string_view text, int dx) {
    plotkit::setclr(15);
    plotkit::messag(text, dd.grl + dx, dd.grt + 30);
}

void view_panel(int x1, int x2, double lo, double hi, std::string_view title, int dx,
                const std::function<void()>& curves) {
    pavbox(x1, x2, lo, hi);
    panel_grid();
    curves();
    panel_title(title, dx);
    plotkit::endgrf();
}

}  // namespace figures
