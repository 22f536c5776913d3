#include "engine/pipeline.h"

#include <algorithm>

#include "engine/autoregression.h"
#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/individual_detrend.h"
#include "engine/normal_deviates.h"
#include "engine/rbar.h"
#include "engine/rcs_chronology.h"
#include "engine/series_order.h"
#include "engine/transforms.h"

namespace stand {

using detdata::dd;

void detrend() {
    if (series_count() < 1) return;  // nothing loaded: nothing to standardise
    const int nring = rings_in_store();
    std::copy(dd.x.data(), dd.x.data() + nring, dd.tx.data());
    if (dd.itn == 3) {
        basal();
    } else if (dd.itn == 2) {
        trnfrm();
    }
    std::copy(dd.tx.data(), dd.tx.data() + nring, dd.fx.data());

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
