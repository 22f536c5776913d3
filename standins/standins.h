// Synthetic stand-ins for the study data sets that the figure entries read by fixed
// name from "../../raw/rcs/". They are not the studies' data: each set is made here,
// from the program's own uniform generator with a fixed seed, so that every figure
// can be run, tested and shown. Each ring is a growth curve by ring age (a negative
// exponential plus a floor) times a tree's own level, times a common signal by
// calendar year shared by the trees of a set, times bounded noise. Each set is
// shaped to what its figures assume of it: spans, the series that cover a figure's
// window, the year its axes start from, the ring ages its panels reach.
//
// Files are Tucson decadal (values in hundredths, end marker 999, CR LF line ends
// as in the archives' files); a pith file ("(A10,I6,F8.2)", distance in cm) lies
// beside the sets that carry pith information. The same build writes the same
// bytes on every run.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace standins {

// One stand-in data set and what it is shaped for.
struct SetInfo {
    const char* file;   // the name the figures open, e.g. "yml-all.raw"
    const char* pith;   // the pith file beside it, or nullptr
    const char* shape;  // what the set is shaped for, one line
};

// Every stand-in set, in the order they are written.
std::span<const SetInfo> sets();

// The whole text of one stand-in file: a data set of sets() or its pith file.
// Empty for a name that is neither.
std::string file_text(const std::string& name);

// Writes every set of sets() and its pith file into `folder` (created when
// missing). Returns an empty string, or a message naming what could not be written.
std::string write_all(const std::filesystem::path& folder);

}  // namespace standins
