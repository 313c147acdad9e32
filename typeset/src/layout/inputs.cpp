// Loading the faces, drawings and picture sizes of one layout run, as the entries load them.
#include "layout/inputs.hh"

#include "typeset/book.h"
#include "typeset/picture.h"

namespace typeset {

Result<LayoutInputs> load_layout_inputs(const Document& document, const PrintStyle& style,
                                        const std::filesystem::path& resources,
                                        const std::optional<std::filesystem::path>& bundle) {
    auto faces = load_faces(style, resources);
    if (!faces) return Error{faces.error()};
    auto ornaments = load_drawings(style, resources, bundle);
    if (!ornaments) return Error{ornaments.error()};
    PictureSizes pictures = picture_sizes(picture_names(document, style), bundle);
    return LayoutInputs{std::move(*faces), std::move(*ornaments), std::move(pictures)};
}

}  // namespace typeset
