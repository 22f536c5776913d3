#include "figures/install.h"

#include "figures/r1fig07.h"
#include "figures/r2fig3.h"
#include "figures/r2fig8.h"
#include "shell/dispatcher.h"

namespace figures {

// The entry table: each figure entry's compute and draw routine.
void install_figures() {
    shell::set_figure(63, r2fig3, r2fig3d);
    shell::set_figure(9, r1fig07, r1fig08d);
    shell::set_figure(10, r1fig07, r1fig07d);
    shell::set_figure(68, r2fig8, r2fig8d);
}

}  // namespace figures
