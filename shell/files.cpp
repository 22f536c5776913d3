/*
 * Checks that an input file exists and then opens it for reading, leaving the outcomes in the
 * shared store as `fileok` and `ios` for the tests that follow.
 */
#include "shell/files.h"

#include "engine/detdata.h"
#include "engine/messages.h"
#include "support/file_status.h"
#include "support/program_stop.h"

namespace shell {

void open_existing(std::ifstream& in, const std::string& file) {
    auto& dd = detdata::dd;
    dd.fileok = rcs::file_exists(file) ? 1 : 0;
    if (dd.fileok == 0) {
        stand::out_err("'" + file + "' - Does not exist");
        rcs::stop_program();
    }
    dd.ios = rcs::open_read(in, file);
    if (stand::io_err("Open", file)) rcs::stop_program();
}

}  // namespace shell
