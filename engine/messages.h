// The two routines that report failures and notices on the screen: one line at a
// fixed place, a wait for a key or click, then the line is blanked again.
#pragma once

#include <string_view>

namespace stand {

// When the status `ios` of the last file operation is non-zero: shows the operation
// text, the file name, " fail err =" and the status, waits, blanks, returns true.
// Returns false, drawing nothing, when `ios` is 0.
bool io_err(std::string_view operation, std::string_view file);

// Shows `text` followed by " - hit key to continue", waits, blanks.
void out_err(std::string_view text);

// How many messages io_err and out_err have raised in the run so far (shown, or
// held on a worker thread): two counts tell whether a step raised any.
long messages_raised();

}  // namespace stand
