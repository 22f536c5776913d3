// Program entry: the menu program runs in the working folder and takes no arguments.
#include "figures/install.h"
#include "shell/startup.h"

int main() {
    figures::install_figures();
    return shell::run_program();
}
