// Pictures of the bundle: their pixel sizes, read from headers alone, and their decoded pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace typeset {

// A picture's size in pixels; both sides are at least 1.
struct PictureSize {
    double width = 0;
    double height = 0;
};

// Picture file name, as written in the manuscript or print style, to its size. Pictures whose size
// could not be read have no entry.
using PictureSizes = std::unordered_map<std::string, PictureSize>;

// The file of `name` in the bundle's `images` folder, or nothing when `name` is not one plain file
// name (empty, a separator, "." or "..", a NUL), or when the images folder or the file is a symbolic link:
// such names count as unreadable.
std::optional<std::filesystem::path> bundle_image_path(const std::filesystem::path& bundle, std::string_view name);

// Measures each name in order (see probe_picture); without a bundle the map stays empty.
PictureSizes picture_sizes(const std::vector<std::string>& names, const std::optional<std::filesystem::path>& bundle);

// Adds `name` to `sizes` when its file's header gives a size; silent on every failure, and a name
// already present is not measured again.
void probe_picture(const std::filesystem::path& bundle, std::string_view name, PictureSizes& sizes);

// The pixel size stated by a picture file's header, for every format the reader recognises; nothing
// for files under 12 bytes, unknown formats, damaged headers and zero sizes.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};
std::optional<PixelSize> read_picture_size_file(const std::filesystem::path& file);

// Premultiplied RGBA pixels, rows top to bottom, each exactly 4 × width bytes.
struct DecodedPicture {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The largest picture drawn, in the preview and in the PDF alike. A picture for print is a few thousand
// pixels a side (8192 pixels are 27 inches at 300 pixels an inch); larger headers are refused before
// any allocation, so a damaged one cannot ask for gigabytes.
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(1) << 26;

// Whether a picture of w × h pixels is within both limits.
inline bool picture_size_allowed(std::uint64_t w, std::uint64_t h) {
    return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

// Decodes a JPEG (by its start-of-image marker) or else a PNG; nothing on any failure.
std::optional<DecodedPicture> decode_picture(std::span<const std::uint8_t> bytes);

// Row conversions to opaque RGBA.
std::vector<std::uint8_t> grey_to_rgba(std::span<const std::uint8_t> grey);
std::vector<std::uint8_t> rgb_to_rgba(std::span<const std::uint8_t> rgb);

}  // namespace typeset
