// The standardisation pipeline: one call turns the loaded data set into the
// chronology the settings codes select and stores it in the target slot `cf`.
#pragma once

namespace stand {

// Transform (`itn`), detrending (RCS for `idt` = -2, else individual curves), index
// distribution (`idb`), chronology type (`jrb`), variance stabilisation (`isb`);
// the all-series chronology goes into slot `cf` (`crn`, `okc`, and its span and
// counts), and for RCS the final chronologies are smoothed into `xcsm`. Does
// nothing when no series is loaded.
void detrend();

}  // namespace stand
