#include "figures/install.h"

#include "figures/r2fig3.h"
#include "shell/dispatcher.h"

namespace figures {

// The entry table: each figure entry's compute and draw routine.
void install_figures() {
    shell::set_figure(63, r2fig3, r2fig3d);
}

}  // namespace figures
