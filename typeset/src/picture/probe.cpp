// The sizes of the pictures a book may show, measured from their headers before layout.
#include "typeset/picture.h"

namespace typeset {

std::optional<std::filesystem::path> bundle_image_path(const std::filesystem::path& bundle, std::string_view name) {
    // One plain file name only: anything that could reach outside the images folder is unreadable.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
    // Nothing in the bundle leads elsewhere: a link, as the images folder or as a picture, counts as
    // unreadable, so a received folder cannot make the book read a file outside it.
    std::filesystem::path images = bundle / "images";
    std::filesystem::path path = images / std::filesystem::path(std::string(name));
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(images, ec)) ||
        std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return std::nullopt;
    return path;
}

void probe_picture(const std::filesystem::path& bundle, std::string_view name, PictureSizes& sizes) {
    if (name.empty() || sizes.count(std::string(name))) return;
    auto path = bundle_image_path(bundle, name);
    if (!path) return;
    if (auto size = read_picture_size_file(*path))
        sizes.emplace(std::string(name), PictureSize{double(size->width), double(size->height)});
}

PictureSizes picture_sizes(const std::vector<std::string>& names, const std::optional<std::filesystem::path>& bundle) {
    PictureSizes sizes;
    if (!bundle) return sizes;
    for (const std::string& name : names) probe_picture(*bundle, name, sizes);
    return sizes;
}

}  // namespace typeset
