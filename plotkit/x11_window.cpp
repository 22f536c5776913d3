// The program window: a plain X11 window showing the page rendered with cairo.
#include <stdexcept>

#include "plotkit/devices.h"

namespace plotkit::detail {

void window_open(KitState&) { throw std::runtime_error("cannot open the graphics window: no display"); }
bool window_exists() { return false; }
void window_show(KitState&) {}
int window_wait(KitState&, int&, int&) { throw std::runtime_error("no window"); }
void window_close() {}

}  // namespace plotkit::detail
