// "Stop the program": one call that unwinds to main, which closes the plotting kit
// and exits with status 1. Tests catch the throw.
#pragma once

#include <exception>

namespace rcs {

struct ProgramStop : std::exception {
    const char* what() const noexcept override { return "program stopped"; }
};

[[noreturn]] void stop_program();

}  // namespace rcs
