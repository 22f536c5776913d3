// The output devices behind disini / disfin: the program window and EPS files.
#pragma once

#include <string>

#include "plotkit/kit_state.h"

namespace plotkit::detail {

// The program window (x11_window.cpp). window_open creates the window at the first
// call and reuses it afterwards with a blank page; it throws std::runtime_error
// when no display can be opened.
void window_open(KitState& k);
bool window_exists();
// Brings the window up to date with the display list.
void window_show(KitState& k);
// Waits for the first key or button press; stores the page position.
int window_wait(KitState& k, int& nx, int& ny);
void window_close();
// True while csrpos waits on the window, after earlier presses were dropped and the
// picture was shown (for the window's own tests).
bool window_waiting();

// Writes the page as an EPS file (eps_device.cpp). Returns false with the reason.
bool eps_write(const KitState& k, const std::string& file, std::string& reason);

}  // namespace plotkit::detail
