// A picture prepared for embedding: a JPEG kept as it is, or PNG pixels deflated with an alpha mask.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "typeset/pdf.h"

namespace typeset {

struct PdfPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string colour_space;  // "DeviceRGB", "DeviceGray" or "DeviceCMYK"
    bool jpeg = false;         // `data` is the JPEG file itself (DCTDecode), else deflated samples
    bool invert_cmyk = false;  // Adobe CMYK JPEGs store inverted samples
    std::string data;
    std::string alpha;         // deflated 8-bit alpha samples; empty when the picture is opaque
};

namespace pdf {

std::shared_ptr<const PdfPicture> load_png(std::span<const std::uint8_t> bytes);
std::shared_ptr<const PdfPicture> load_jpeg(std::span<const std::uint8_t> bytes);

}  // namespace pdf
}  // namespace typeset
