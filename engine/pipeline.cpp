#include "engine/pipeline.h"

#include <algorithm>

#include "engine/autoregression.h"
#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/individual_detrend.h"
#include "engine/normal_deviates.h"
#include "engine/parallel.h"
#include "engine/rbar.h"
#include "engine/rcs_chronology.h"
#include "engine/series_order.h"
#include "engine/transforms.h"

namespace stand {

using detdata::dd;

namespace {

// Rings a block of the ring arrays holds when they are copied by threads.
constexpr int copy_grain = 1 << 16;

// to[0 .. n-1] = from[0 .. n-1], by blocks on the worker threads.
void copy_rings(const double* from, double* to, int n) {
    for_blocks(0, n - 1, copy_grain, [&](int lo, int hi) { std::copy(from + lo, from + hi + 1, to + lo); });
}

}  // namespace

void detrend() {
    if (series_count() < 1) return;  // nothing loaded: nothing to standardise
    const int nring = rings_in_store();
    if (dd.itn == 3 || dd.itn == 2) {
        copy_rings(dd.x.data(), dd.tx.data(), nring);
        if (dd.itn == 3) {
            basal();
        } else {
            trnfrm();
        }
        copy_rings(dd.tx.data(), dd.fx.data(), nring);
    } else {
        // No transform: the widths go to both arrays in one sweep.
        const double* x = dd.x.data();
        double* tx = dd.tx.data();
        double* fx = dd.fx.data();
        for_blocks(0, nring - 1, copy_grain, [&](int lo, int hi) {
            for (int p = lo; p <= hi; ++p) tx[p] = fx[p] = x[p];
        });
    }

    if (dd.idt == -2) {
        rcs_detrend();
        for (int i = 1; i <= series_count(); ++i) dd.jdt(i) = -2;
    } else {
        cur_detrend();
    }
    crn_sdev();
    if (dd.idb > 1) norm_distrib();
    ar_model();
    if (dd.isb == 2) {
        stabvar();
    } else if (dd.isb == 3) {
        stabvar2(30);
    }

    const int cf = dd.cf;
    if (cf >= 1 && cf <= detdata::max_slots) {
        const int nr = detdata::rows_in_use();
        std::copy(dd.xcrn.col(12), dd.xcrn.col(12) + nr, dd.crn.col(cf));
        std::copy(dd.cok.col(12), dd.cok.col(12) + nr, dd.okc.col(cf));
    }
    // The final chronologies (after the chronology type and stabilisation) smoothed.
    if (dd.idt == -2) smooth_chronologies();
}

}  // namespace stand
