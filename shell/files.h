// Opening an existing input file as every reader of the program does.
#pragma once

#include <fstream>
#include <string>

namespace shell {

// Opens `file` for reading; a missing file or a failed open is shown on the screen
// and ends the program.
void open_existing(std::ifstream& in, const std::string& file);

}  // namespace shell
