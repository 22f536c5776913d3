// The compact reader: per series one header line that carries the ring count, the
// first year, the name, a decimal exponent and the layout of the values that follow.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

namespace {

using rcs::Text;

[[noreturn]] void bad_record(const char* op, std::string_view file) {
    detdata::dd.ios = rcs::ios_bad_record;
    io_err(op, file);
    rcs::stop_program();
}

// Reads `n` values with the layout given in the file into `x`. The layout is only
// ever interpreted as an edit descriptor; one that is no descriptor, or that does not
// read numbers, is a record that does not match its layout.
int read_values(std::istream& in, std::string_view layout, double* x, int n) {
    static std::vector<rcs::Field> fields;
    fields.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) fields[static_cast<std::size_t>(k)] = {rcs::Field::Kind::Double, x + k, 1};
    try {
        return rcs::read_fields(in, layout, fields);
    } catch (const rcs::BadDescriptor&) {
        return rcs::ios_bad_record;
    }
}

void read_compact_from(std::istream& in, std::string_view file) {
    auto& dd = detdata::dd;
    const int first = dd.nc + 1;
    int kept = dd.nc;

    if (dd.nc >= detdata::max_series) {
        too_many_trees();
    } else {
        StoreSpan span;
        dd.ad(first) = first_free_ring();
        std::string raw;
        for (int s = first;; ++s) {
            dd.nam(s) = "";
            int count = 0, fy = 0, e = 0;
            Text<12> name;
            Text<8> layout;
            int st = rcs::read_line(in, raw);
            if (st == rcs::ios_eof) break;
            if (st == rcs::ios_ok) {
                if (Text<8>(std::string_view(raw).substr(std::min<std::size_t>(21, raw.size()))).blank()) break;
                st = rcs::read_record(raw, "(1X,I7,2X,I8,3X,A12,35X,I3,A8)", count, fy, name, e, layout);
            }
            dd.ios = st;
            if (io_err("Readc1", file)) rcs::stop_program();
            // A negative count, or an exponent beyond the range of the widths, is a
            // header that does not match its layout.
            const double factor = std::pow(10.0, e);
            if (count < 0 || !std::isfinite(factor)) bad_record("Readc1", file);
            dd.nam(s) = name;
            dd.fy(s) = fy;

            SeriesRoom room = span.admit(s, fy, count);
            show_limits(room, file, name.view(), true);
            if (!room.keep()) break;

            double* x = dd.x.data() + (dd.ad(s) - 1);
            const char* op = room.too_many_rings ? "Readc2" : "Readc3";
            dd.ios = read_values(in, layout.view(), x, room.rings);
            if (io_err(op, file)) rcs::stop_program();
            // Scaled to millimetres by this header's own exponent, or by the unit
            // the value width implies.
            for (int k = 0; k < room.rings; ++k) {
                if (e != 0)
                    x[k] *= factor;
                else
                    x[k] /= layout.at(5) == '3' ? 100.0 : 1000.0;
                if (!std::isfinite(x[k])) bad_record(op, file);
            }
            dd.yr(s) = room.rings;
            dd.ly(s) = fy + room.rings - 1;
            dd.ad(s + 1) = dd.ad(s) + room.rings;
            kept = s;
            if (room.limit_passed()) break;
            if (s == detdata::max_series) {
                too_many_trees();
                break;
            }
        }
    }
    dd.nc = kept;
    read_pith(file, first, kept);
}

}  // namespace

void read_compact(std::string_view file) {
    read_loaded(file, nullptr, [file](std::istream& in) { read_compact_from(in, file); });
}

void read_compact(std::string_view file, const FileLines& f) {
    read_loaded(file, &f, [file](std::istream& in) { read_compact_from(in, file); });
}

}  // namespace stand
