#include "figures/install.h"

#include "figures/r2fig2.h"
#include "figures/r2fig3.h"
#include "figures/r2fig5.h"
#include "figures/r2sm1.h"
#include "shell/dispatcher.h"

namespace figures {

// The entry table: each figure entry's compute and draw routine.
void install_figures() {
    shell::set_figure(63, r2fig3, r2fig3d);
    shell::set_figure(62, r2fig2, r2fig2d);
    shell::set_figure(65, r2fig5, r2fig5d);
    shell::set_figure(71, r2sm1, r2sm1d);
}

}  // namespace figures
