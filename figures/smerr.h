// Slope and mean decomposition, menu entries 66 ("(66) 2RC6 Yam Sl/Mn CRN", variant
// 1), 72 ("(72) R2SM2 Yamal Sl/Mn SDev", 2), 67 ("(67) 2RC7 China Sl/Mn CRN", 3) and
// 73 ("(73) R2SM3 China Sl/Mn SDev", 4): how much of an RCS chronology of normal
// deviates comes from the trees' mean levels and how much from their own slopes,
// with one to four RCS curves. Odd variants show the components and the power
// spectra of the four chronologies, even variants the components' standard
// deviations across the trees.
#pragma once

namespace figures {

// Loads "../../raw/rcs/yml-all.raw" (p = 1, 2) or "../../raw/rcs/Allm.raw" (p = 3,
// 4), runs RCS with signal-free passes and normal-deviate indices with one, two,
// three and four curves into slots 1, 11, 21 and 31, splits each run with smerr1
// into slots b + 1 to b + 10, takes the four spectra for odd p (slots 50 to 73, lag
// count in `cyr`(49)) and writes "R2fig6.col", "R2sm2.col", "R2fig7.col" or
// "R2sm3.col".
void smerr(int p);

// Draws the three component panels (and for odd p the spectrum panel) from the
// store as smerr left it.
void smerrd(int p);

// Splits the run in slot b = `cf`: per tree its mean index, the straight line through
// its demeaned indices and the index itself; per year the means across the trees
// (b + 1 index, b + 2 tree means, b + 3 lines), their standard deviations (b + 4 to
// b + 6; 0 with three trees or fewer), the sums of squares (b + 7 to b + 9) and the
// count minus 1 (b + 10). Slots b + 1 to b + 6 are smoothed with a 50-year spline
// over the years that have trees.
void smerr1();

// ---- Steps of smerr and smerrd ---------------------------------------------------

// Where the spectra of the four runs start and how long they are: s the first row
// of slot 1 with more than four trees (`cyr`(1) + 1 when none has), n the rows from
// there to the end, m = n / 4 the lag count.
struct SpectrumSpan {
    int s = 1;
    int n = 0;
    int m = 0;
};
SpectrumSpan spectrum_span();

// The spectrum needs at least 3 lags (12 years); shorter spans have none.
constexpr int min_spectrum_lags = 3;

// The last lag row shown in the spectrum table and panel: 39 m / 100, rounded down.
int spectrum_last_row(int m);

// Lower power limit of the spectrum panel: the smallest positive power of run 1
// (slot 52) over rows 2 to m; `spectrum_floor` when there is none (no lags, or no
// positive value), so the log axis never starts at a non-positive value.
double spectrum_low(int m);
constexpr double spectrum_floor = 1e-05;

}  // namespace figures
