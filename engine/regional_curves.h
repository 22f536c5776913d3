// Regional curves: the mean growth of the series of each RCS group (and of all
// curve-building series, column 12) by ring age or by radius class, built from the
// curve-building values `fx`, smoothed by the method `rdt`, with their standard
// deviations and errors per age or class.
#pragma once

namespace stand {

// Age curves `mval` of groups 1..`cur` and column 12, each smoothed by `rcs_asmooth`.
void rcs_age();

// rcs_age that also keeps the sums of squares of `fx` per age that rcs_sdev starts
// from, found in the same sweep over the rings.
void rcs_age_keeping_squares();

// rcs_sdev from the sums of squares the last rcs_age_keeping_squares kept: the same
// as rcs_sdev while `fx` and the groups have not changed since.
void rcs_sdev_kept();

// Smooths `mval`(.,g) into `msmo`(.,g) by `rdt`; held beyond the last age, floored at 0.02.
void rcs_asmooth(int g);

// Radius-class curves `dval` of groups 1..`cur` and column 12, each smoothed by `rcs_dsmooth`.
void rcs_diam();

// Smooths `dval`(.,g) into `dsmo`(.,g) by `rdt`; held beyond the last class.
void rcs_dsmooth(int g);

// Standard deviation `mssd` and standard error `mserr` of `fx` per age.
void rcs_sdev();

// The same per radius class, written into `mssd` and `mserr`.
void rcs_dsdev();

}  // namespace stand
