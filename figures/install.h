// Fills the dispatcher's entry table with the figure routines.
#pragma once

namespace figures {

void install_figures();

}  // namespace figures
