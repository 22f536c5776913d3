#include "figures/install.h"

namespace figures {

// No figure routines yet: every entry shows the empty page.
void install_figures() {}

}  // namespace figures
