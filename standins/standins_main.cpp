// quendary-standins FOLDER: writes every synthetic stand-in data set (and the pith
// files that go with them) into FOLDER, for a demo working folder's "../../raw/rcs/".
#include <cstdio>
#include <string>

#include "standins/standins.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quendary-standins FOLDER\n"
                             "Writes the synthetic stand-ins of the study data sets into FOLDER.\n");
        return 2;
    }
    const std::string error = standins::write_all(argv[1]);
    if (!error.empty()) {
        std::fprintf(stderr, "quendary-standins: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
