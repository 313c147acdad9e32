// The header reader never reads past its data and gives only sizes of at least one pixel a side.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "typeset/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto result = typeset::read_picture_size(std::span<const std::uint8_t>(data, size));
    if (result && (result->width == 0 || result->height == 0 || size < 12)) std::abort();
    return 0;
}
