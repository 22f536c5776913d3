#include "support/file_status.h"

#include <sys/stat.h>

#include <cerrno>
#include <istream>

namespace rcs {

namespace {
int open_errno() { return errno != 0 ? errno : EIO; }
}  // namespace

bool file_exists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int open_read(std::ifstream& in, const std::string& name) {
    errno = 0;
    if (!file_exists(name)) {
        // The inquiry's own reason: no such file, a path through a plain file, no
        // permission to search a folder; a folder or other non-file as EISDIR.
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0) return EISDIR;
        return errno != 0 ? errno : ENOENT;
    }
    in.open(name, std::ios::in | std::ios::binary);
    return in.is_open() ? ios_ok : open_errno();
}

int open_create(std::ofstream& out, const std::string& name) {
    errno = 0;
    out.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    return out.is_open() ? ios_ok : open_errno();
}

int open_append(std::ofstream& out, const std::string& name) {
    errno = 0;
    if (!file_exists(name)) return ENOENT;
    out.open(name, std::ios::out | std::ios::app | std::ios::binary);
    return out.is_open() ? ios_ok : open_errno();
}

int read_line(std::istream& in, std::string& line) {
    line.clear();
    if (!std::getline(in, line)) {
        if (in.bad()) return EIO;
        return ios_eof;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ios_ok;
}

}  // namespace rcs
