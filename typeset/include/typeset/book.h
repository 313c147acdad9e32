// The engine's two entries: a whole book to the bytes of a PDF file, and chosen pages to PNG images.
// Each call is self-contained: it loads its faces, drawings and pictures afresh and keeps nothing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/font.h"
#include "typeset/layout.h"
#include "typeset/model.h"
#include "typeset/ornament.h"
#include "typeset/result.h"

namespace typeset {

// The sheet a preview shows, in points: the page's geometry with the printer's smallest safe margins.
struct Sheet : PageGeometry {
    double safe_gutter = 0;
    double safe_edge = 0;
};

struct PreviewResult {
    std::vector<std::string> names;  // page file names in rendering order, repeats included
    std::uint64_t page_count = 0;    // pages of the whole book
    Sheet sheet;
};

// Called once per page file, on the rendering thread, after the file is complete: the book's page
// count, the page number and the file name inside `dir`.
using PageCallback = std::function<void(std::uint64_t count, std::uint64_t page, const std::string& name)>;

// Both entries take the manuscript's text to keep and let it go as soon as it is read, so a caller
// done with it (move it in) never holds it beside the laid-out book.

// The book as PDF bytes. Picture warnings are appended to `warnings`, also when writing then fails.
Result<std::vector<std::uint8_t>> render_pdf(std::string document, std::string_view print_style,
                                             const std::filesystem::path& resources,
                                             const std::optional<std::filesystem::path>& bundle,
                                             std::vector<std::string>& warnings);

// Each wanted page (every page when `wanted` is empty) as a PNG file in `dir`, which must exist.
// Files written before an error stay. Pages are drawn on as many threads as `call_threads` allows
// (threads.h), but written and reported one after another in the order asked for.
Result<PreviewResult> render_preview(std::string document, std::string_view print_style,
                                     const std::filesystem::path& resources,
                                     const std::optional<std::filesystem::path>& bundle, double ppi,
                                     const std::vector<std::uint64_t>& wanted, const std::filesystem::path& dir,
                                     PageCallback on_page);

// The eight faces every call asks for, in order: the four Body faces, then Initial, Chapter, Part
// and Title. The first is the roman Body face.
std::array<Style, 8> wanted_faces();

// The family a wanted face is read from, by the print style's look.
const std::string& face_font_id(const PrintStyle& style, const Style& face);

// The built-in ornaments and, with a bundle, the custom drawings the style names (scene, chapter and
// part ornaments, the frame corner). A custom drawing that holds more than an ornament may is left
// out, with a warning that names it.
OrnamentSet load_drawings(const PrintStyle& style, const std::filesystem::path& resources,
                          const std::optional<std::filesystem::path>& bundle, std::vector<std::string>& warnings);

// The pictures a book may show: its picture blocks, and the chapter art and facing pictures of the
// style and of every chapter's overrides.
std::vector<std::string> picture_names(const Document& document, const PrintStyle& style);

// Which faces must be fonts: the PDF embeds every face it uses and stops at one it cannot read as a
// font; the preview draws such a face in the roman Body face and stops only when that one fails.
enum class FaceCheck { EveryFace, RomanBodyOnly };

// The wanted faces of the style: each readable face, a file read once however many faces use it. A
// missing file falls back to the roman Body face, except the roman Body face's own.
Result<FaceSet> load_faces(const PrintStyle& style, const std::filesystem::path& resources,
                           FaceCheck check = FaceCheck::RomanBodyOnly);

// Everything a layout pass reads besides the two records, loaded as the entries load them, and the
// warnings about drawings left out on the way.
struct LayoutInputs {
    FaceSet faces;
    OrnamentSet ornaments;
    PictureSizes pictures;
    std::vector<std::string> warnings;
};
Result<LayoutInputs> load_layout_inputs(const Document& document, const PrintStyle& style,
                                        const std::filesystem::path& resources,
                                        const std::optional<std::filesystem::path>& bundle,
                                        FaceCheck check = FaceCheck::RomanBodyOnly);

// The numbers of `wanted` from 1 to `count`, in order, repeats kept.
std::vector<std::uint64_t> filter_wanted_pages(const std::vector<std::uint64_t>& wanted, std::uint64_t count);

// "page-00007.png"; numbers of more than five digits are written in full.
std::string page_file_name(std::uint64_t page);

// The smallest safe gutter for a book of `pages` pages (the smallest safe outer edge is safe_edge).
double safe_gutter(std::uint64_t pages);

}  // namespace typeset
