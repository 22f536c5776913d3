// The range check of the processing codes: each code outside its valid range is
// replaced by a fixed substitute, with one message per replacement.
#pragma once

#include <string_view>

namespace library {

// Checks the codes in a fixed order, each against the values the checks before it
// left; `text` (for example the settings file's name) starts every message.
void par_valid(std::string_view text);

}  // namespace library
