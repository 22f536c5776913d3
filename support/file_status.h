// File operations with the system's status convention: 0 success, -1 end of file,
// an errno value for a system error, ios_bad_record for a record that does not match
// its layout. Files are opened in one of three ways: create or replace, read an
// existing file, append to an existing file.
#pragma once

#include <fstream>
#include <iosfwd>
#include <string>

namespace rcs {

constexpr int ios_ok = 0;
constexpr int ios_eof = -1;
constexpr int ios_bad_record = 5010;  // a record that does not read as its edit descriptor

// The existence inquiry asked before a read (a regular file that can be opened).
bool file_exists(const std::string& name);

// Each returns the status of the open.
int open_read(std::ifstream& in, const std::string& name);
int open_create(std::ofstream& out, const std::string& name);
int open_append(std::ofstream& out, const std::string& name);  // the file must exist

// Reads one text line; a carriage return before the line feed belongs to the line
// ending, and a last line without a line feed is still a line. Returns ios_ok, or
// ios_eof when no further line exists (or the errno value of a read error).
int read_line(std::istream& in, std::string& line);

}  // namespace rcs
