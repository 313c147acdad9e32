// Decoding never crashes, and a decoded picture always holds exactly width × height × 4 bytes
// within the largest side allowed.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "typeset/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto picture = typeset::decode_picture(std::span<const std::uint8_t>(data, size));
    if (!picture) return 0;
    if (picture->width == 0 || picture->height == 0 || picture->width > typeset::kMaxPictureSide ||
        picture->height > typeset::kMaxPictureSide ||
        picture->pixels.size() != std::size_t(picture->width) * picture->height * 4)
        std::abort();
    return 0;
}
