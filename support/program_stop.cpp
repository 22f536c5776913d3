/*
 * Ends a run by a catchable throw or, for a bad index, by aborting.
 */
#include "support/program_stop.h"

#include <cstdio>
#include <cstdlib>

#include "support/array.h"

namespace rcs {

void stop_program() { throw ProgramStop(); }

void index_out_of_range(long index, long lo, long hi) {
    std::fprintf(stderr, "index %ld outside table bounds %ld..%ld\n", index, lo, hi);
    // Nothing unwinds here, so no destructor or ProgramStop handler runs.
    std::abort();
}

}  // namespace rcs
