#include "figures/install.h"

#include "figures/r1fig01.h"
#include "figures/r1fig09.h"
#include "figures/r1sm01.h"
#include "figures/r2fig3.h"
#include "figures/r2fig1.h"
#include "figures/r2fig4.h"
#include "shell/dispatcher.h"

namespace figures {

// The entry table: each figure entry's compute and draw routine.
void install_figures() {
    shell::set_figure(4, r1fig01, r1fig01d);
    shell::set_figure(12, {r1fig09, 1}, {r1fig09d, 1});
    shell::set_figure(31, r1sm01, r1sm01d);
    shell::set_figure(42, {r1fig09, 2}, {r1fig09d, 2});
    shell::set_figure(63, r2fig3, r2fig3d);
    shell::set_figure(61, r2fig1, r2fig1d);
    shell::set_figure(64, r2fig4, r2fig4d);
}

}  // namespace figures
