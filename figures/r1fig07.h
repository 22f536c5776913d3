// The first study's artificial trees, menu entries 9 ("( 9) Fig6 KV Rand RCS") and
// 10 ("(10) Fig7 KV Rand CRN"): four sets of trees with a known linear trend times
// uniform noise, standardised by simple and by signal-free RCS. Entry 9 shows the
// regional curves the two runs find, entry 10 their chronologies against the trend
// put into the trees. Each draw routine writes its own column file ("R1fig6.col",
// "R1fig7.col"), so saving the figure writes the file again.
#pragma once

namespace figures {

// Builds artificial case k (1 to 4) in the tree set, the ring arrays and slot k
// (its expected trend, rows 1..L). The generator is set to twelve words of 10 on
// every call, so every case draws the same uniform numbers from their start.
void kv_rand(int k);

// The four cases, each standardised twice (signal-free passes off into slot 3 + 2k,
// on into slot 4 + 2k); their regional curves by ring age into slots 23 + 2k and
// 24 + 2k; the trends of slots 1 to 4 rescaled to a count-weighted mean of 1.
void r1fig07();

// Entry 9: the regional curves of the four cases, and "R1fig6.col".
void r1fig08d();

// Entry 10: the chronologies of the four cases against their trends, and "R1fig7.col".
void r1fig07d();

// ---- Steps ----------------------------------------------------------------------------

// The number of trees, the trend change b and the trend length L of case k (1 to 4).
struct ArtificialCase {
    int trees;
    double change;
    int length;
};
ArtificialCase artificial_case(int k);

// The expected trend of a case at year i: 1 + (b / L) (floor((L + 1) / 2) - i).
double expected_trend(const ArtificialCase& c, int i);

// The rows the column files write: ages 1 to 410 and years 1 to 1000.
constexpr int fig6_rows = 410;
constexpr int fig7_rows = 1000;

}  // namespace figures
