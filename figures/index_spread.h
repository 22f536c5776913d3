// The year-by-year spread of the per-ring indices that figures 2RC2 and R2SM1 show:
// the mean and standard deviation of each year's present indices, the standard
// deviations rearranged in ascending order of the year's mean, the trim of the
// years before the first one with more than three indices, and the replacement of
// every index by a normal deviate of equal rank.
//
// Arrays are passed as a pointer to their first element: row k (1-based) is v[k - 1],
// as the store's slot columns are passed.
#pragma once

namespace figures {

// A year needs more than this many present indices to begin the figure's years.
constexpr int spread_min_count = 3;

// Adds every present ring (`xok` = 1) of the loaded series to the row of its year,
// row 1 = first_year, rows 1..rows: v of the ring to sum, its square to sumsq, and
// 1 to count (count may be null). v is a per-ring array (ring k is v[k - 1]). Rings
// of years outside the rows are left out.
void year_sums(const double* v, int first_year, int rows, double* sum, double* sumsq, int* count);

// The first row of 1..n whose count exceeds spread_min_count; n + 1 when none does.
int first_deep_row(int n, const int* count);

// Mean and standard deviation of each row 1..m from its sum, sum of squares and
// count: mean = sum / c; d = sumsq - mean sum, taken as 0.001 when below it or
// undefined; standard deviation = sqrt(d / (c - 1)). A row with one value has no
// spread (0) and its value as mean; a row without values has the mean `empty_mean`
// and spread 0. mean and sdev may be the arrays sum and sumsq (row by row).
void year_mean_sdev(int m, const double* sum, const double* sumsq, const int* count, double empty_mean,
                    double* mean, double* sdev);

// out(i) = v(order(i)) for i = 1..m, where order is the ascending order of key
// (equal keys in the reverse of their input order). key is left unchanged.
void sort_on_key(int m, const double* key, const double* v, double* out);

// The per-year statistics of the indices `dx` of the run that filled slot 1:
//   - rows 1..`cyr`(1) of slots 2 to 8 and the counts of slot 2 cleared;
//   - the present indices of each year counted into the counts of slot 2;
//   - the years before the first one with more than three indices trimmed: rows of
//     slots 1 to 4, the counts of slots 1 and 2 and the flags of slot 1 moved up,
//     `cfy`(1) and `cyr`(1) follow, `cly`(1) stays;
//   - slot 2 the year's mean (1.0 for a year without indices), slot 3 its standard
//     deviation, slot 4 the standard deviations in ascending order of the mean.
// Returns the number of years kept, `cyr`(1).
int index_spread();

// out(i) = the value of repl of the same rank as v(i) among v(1..n): the smallest v
// receives the smallest repl, and so on (ties ranked as the index sort ranks them).
// v and repl are left unchanged; out must not be either of them.
void equal_rank_values(int n, const double* v, const double* repl, double* out);

// The years of slot 1's rows 1..`cyr`(1), the x values of the spread panels.
const double* spread_years();

// One vertical line per year in the current colour and width from `base` to v(i),
// at year first_year + i - 1 (i = 1..n), inside the open axis system.
void year_bars(int n, int first_year, const double* v, double base);

}  // namespace figures
