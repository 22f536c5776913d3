// libFuzzer entry: arbitrary bytes through the ring-width readers.
#include <cstddef>
#include <cstdint>

#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return reader_fuzz::run_reader_input(data, size);
}
