// Everything a layout pass reads besides the two records, loaded from the print resources and the
// bundle as the entries load them. Used by the developer tool and the benchmark.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "typeset/layout.h"

namespace typeset {

struct LayoutInputs {
    FaceSet faces;
    OrnamentSet ornaments;
    PictureSizes pictures;
};

// Fails when the roman body face cannot be read, or a custom drawing holds more than an ornament may.
Result<LayoutInputs> load_layout_inputs(const Document& document, const PrintStyle& style,
                                        const std::filesystem::path& resources,
                                        const std::optional<std::filesystem::path>& bundle);

}  // namespace typeset
