// The two entries. Both run the same front half (read the texts, load faces, drawings and picture
// sizes, lay out, measure the sheet) and differ in how they treat a face that is not a font and in
// their back half: PDF writing, or page images.
#include "typeset/book.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "book/files.hh"
#include "typeset/layout.h"
#include "typeset/ornament.h"
#include "typeset/pdf.h"
#include "typeset/picture.h"
#include "typeset/raster.h"
#include "work/pool.hh"

namespace typeset {
namespace {

namespace fs = std::filesystem;

// Pages drawn ahead of the one being written: enough to keep every thread busy while one page waits for
// a slower one before it, few enough that a whole book's images never sit in memory at once.
constexpr std::size_t kPagesInFlightPerThread = 2;

// A broken invariant, or memory running out, ends the call with one error value instead of a crash.
template <typename Fn>
auto guarded(Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const InvariantError& e) {
        return Error{std::string("the typesetter did not finish: ") + e.what()};
    } catch (const std::bad_alloc&) {
        return Error{"the typesetter did not finish: there was not enough memory"};
    } catch (const std::exception& e) {
        return Error{std::string("the typesetter did not finish: ") + e.what()};
    }
}

// --- Front half ---------------------------------------------------------------------------------

struct Records {
    Document document;
    PrintStyle style;
};

// The document's text is let go once read.
Result<Records> read_records(std::string& document, std::string_view print_style) {
    auto doc = parse_document(document);
    std::string().swap(document);
    if (!doc) return Error{"document: " + doc.error()};
    auto style = parse_print_style(print_style);
    if (!style) return Error{"print style: " + style.error()};
    if (auto numbers = check_print_numbers(*doc, *style); !numbers) return Error{numbers.error()};
    return Records{std::move(*doc), std::move(*style)};
}

fs::path face_path(const fs::path& resources, const PrintStyle& style, const Style& face) {
    return resources / "fonts" / font_file_name(face_font_id(style, face), face);
}

bool is_roman_body(const Style& face) { return face == Style{}; }

// An error text as the start of a warning's sentence.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

std::string not_a_font(const Style& face) { return "the face for " + to_string(face) + " is not a font this can read"; }

struct LaidOutBook {
    std::vector<Page> pages;
    PageGeometry geometry;
};

// Layout and sheet: the rest of the front half once the inputs are loaded.
Result<LaidOutBook> lay_out(const Records& records, LayoutInputs& inputs) {
    auto pages = book_pages_with_auto_gutter(records.document, records.style, inputs.faces, inputs.ornaments,
                                         inputs.pictures);
    if (!pages) return Error{pages.error()};
    auto geometry = page_geometry(records.style, pages->size());
    if (!geometry) return Error{geometry.error()};
    return LaidOutBook{std::move(*pages), *geometry};
}

// --- Back half of the PDF -------------------------------------------------------------------------

// The PDF embeds the very bytes the faces were parsed from, in the order of the wanted faces.
PdfAssets embed_faces(const PageGeometry& geometry, const FaceSet& faces) {
    std::vector<FaceFile> files;
    for (const Style& face : wanted_faces())
        if (auto it = faces.font_bytes.find(face); it != faces.font_bytes.end() && it->second)
            files.push_back(FaceFile{face, *it->second});
    PdfAssets assets = pdf_fonts(geometry.width, geometry.height, files);
    if (!assets.unembedded.empty())
        std::fprintf(stderr, "typeset: could not embed %s\n", to_string(assets.unembedded).c_str());
    return assets;
}

void register_pictures(PdfAssets& assets, const PictureSizes& sizes, const PrintStyle& style, const fs::path& bundle,
                       std::vector<std::string>& warnings) {
    const std::string& art = style.chapter_art.file;
    // Sorted, so the warnings come in the same order on every run. The chapter art is measured for its
    // proportions but registered below, with the warning of its own.
    std::vector<std::string> names;
    for (const auto& [name, size] : sizes)
        if (name != art) names.push_back(name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto path = bundle_image_path(bundle, name);
        auto bytes = path ? read_whole_file(*path) : Result<std::vector<std::uint8_t>>(Error{"not a plain file name"});
        if (!bytes)
            warnings.push_back(name + " could not be read: " + bytes.error());
        else if (!add_pdf_picture(assets, name, *bytes))
            warnings.push_back(name + " is not a picture the typesetter can read, so the book is set without it.");
    }
    if (art.empty()) return;
    auto path = bundle_image_path(bundle, art);
    if (!path) return;
    auto bytes = read_whole_file(*path);
    if (!bytes) return;
    if (!add_pdf_picture(assets, art, *bytes))
        warnings.push_back("The chapter artwork " + art +
                           " is not a picture the typesetter can read, so the openers are set without it.");
}

// --- Back half of the preview ---------------------------------------------------------------------

std::vector<std::uint64_t> chosen_pages(const std::vector<std::uint64_t>& wanted, std::uint64_t count) {
    if (!wanted.empty()) return filter_wanted_pages(wanted, count);
    std::vector<std::uint64_t> all(count);
    for (std::uint64_t i = 0; i < count; ++i) all[i] = i + 1;
    return all;
}

// Every picture of the chosen pages, decoded once; one that fails is tried again where it recurs.
DecodedPictures decode_pictures(const std::vector<Page>& pages, const std::vector<std::uint64_t>& chosen,
                                const fs::path& bundle) {
    DecodedPictures decoded;
    for (std::uint64_t n : chosen) {
        for (const PicturePlacement& place : checked_at(pages, n - 1, "a chosen page").pictures) {
            if (decoded.count(place.name)) continue;
            auto path = bundle_image_path(bundle, place.name);
            if (!path) continue;
            auto bytes = read_whole_file(*path);
            if (!bytes) continue;
            // The decoder refuses a picture larger than the limits before it allocates for it.
            if (auto picture = decode_picture(*bytes)) decoded.emplace(place.name, std::move(*picture));
        }
    }
    return decoded;
}

Sheet sheet_of(const PageGeometry& g, std::uint64_t pages) {
    return Sheet{g, safe_gutter(pages), safe_edge(g.height, g.trim_height)};
}

}  // namespace

// --- Entries --------------------------------------------------------------------------------------

Result<std::vector<std::uint8_t>> render_pdf(std::string document, std::string_view print_style,
                                             const fs::path& resources, const std::optional<fs::path>& bundle,
                                             std::vector<std::string>& warnings) {
    return guarded([&]() -> Result<std::vector<std::uint8_t>> {
        auto records = read_records(document, print_style);
        if (!records) return Error{records.error()};
        auto inputs = load_layout_inputs(records->document, records->style, resources, bundle, FaceCheck::EveryFace);
        if (!inputs) return Error{inputs.error()};
        warnings.insert(warnings.end(), inputs->warnings.begin(), inputs->warnings.end());
        auto book = lay_out(*records, *inputs);
        if (!book) return Error{book.error()};
        PdfAssets assets = embed_faces(book->geometry, inputs->faces);
        if (bundle) register_pictures(assets, inputs->pictures, records->style, *bundle, warnings);
        return write_pdf(assets, std::move(book->pages), records->document.title, records->document.author);
    });
}

Result<PreviewResult> render_preview(std::string document, std::string_view print_style,
                                     const fs::path& resources, const std::optional<fs::path>& bundle, double ppi,
                                     const std::vector<std::uint64_t>& wanted, const fs::path& dir,
                                     PageCallback on_page) {
    return guarded([&]() -> Result<PreviewResult> {
        auto records = read_records(document, print_style);
        if (!records) return Error{records.error()};
        auto inputs = load_layout_inputs(records->document, records->style, resources, bundle);
        if (!inputs) return Error{inputs.error()};
        auto book = lay_out(*records, *inputs);
        if (!book) return Error{book.error()};
        FaceSet& faces = inputs->faces;

        const std::uint64_t count = book->pages.size();
        const std::vector<std::uint64_t> chosen = chosen_pages(wanted, count);
        const DecodedPictures pictures = bundle ? decode_pictures(book->pages, chosen, *bundle) : DecodedPictures{};
        PreviewResult result;
        result.page_count = count;
        // Pages are drawn and encoded on every thread the call may use; the files are written and
        // reported here, in page order, so a page finished early waits for the ones before it.
        work::TaskGroup group;
        const std::size_t in_flight = kPagesInFlightPerThread * group.threads();
        // Each thread at work keeps a cache of its own: glyphs and scaled pictures of one page serve the
        // next that thread draws.
        // The drawings they rasterise are shared, so a drawing is made once per size for the call.
        const RasterCache first;
        work::Spares<RasterCache> caches([&first] { return std::make_unique<RasterCache>(first.sibling()); });
        std::optional<Error> failed;
        work::ordered<Result<std::vector<std::uint8_t>>>(
            group, chosen.size(), in_flight,
            [&](std::size_t i) {
                auto cache = caches.take();
                auto png = rasterize_page(checked_at(book->pages, chosen[i] - 1, "a chosen page"), faces,
                                          book->geometry.width, book->geometry.height, ppi, pictures, *cache);
                caches.give(std::move(cache));
                return png;
            },
            [&](std::size_t i, Result<std::vector<std::uint8_t>>&& png) {
                const std::uint64_t n = chosen[i];
                if (!png) {
                    failed = Error{png.error()};
                    return false;
                }
                const std::string name = page_file_name(n);
                if (auto written = write_whole_file(dir / name, *png); !written) {
                    failed = Error{name + ": " + written.error()};
                    return false;
                }
                if (on_page) {
                    // The receiver cannot stop the rendering, not even by throwing.
                    try {
                        on_page(count, n, name);
                    } catch (...) {
                    }
                }
                result.names.push_back(name);
                return true;
            });
        if (failed) return *failed;
        result.sheet = sheet_of(book->geometry, count);
        return result;
    });
}

std::array<Style, 8> wanted_faces() {
    return {Style{false, false, Role::Body},    Style{false, true, Role::Body},   Style{true, false, Role::Body},
            Style{true, true, Role::Body},      Style{false, false, Role::Initial}, Style{false, false, Role::Chapter},
            Style{false, false, Role::Part},    Style{false, false, Role::Title}};
}

OrnamentSet load_drawings(const PrintStyle& style, const fs::path& resources, const std::optional<fs::path>& bundle,
                          std::vector<std::string>& warnings) {
    OrnamentSet drawings = load_ornaments(resources / "ornaments");
    if (bundle) {
        const CustomOrnaments& custom = style.custom_ornaments;
        for (const std::string* file :
             {&custom.scene.file, &custom.chapter.file, &custom.part.file, &style.chapter_frame.corner})
            // A drawing too large for an ornament is left out like any other unusable one; the book is set.
            if (auto added = add_custom_ornament(drawings, *bundle, *file); !added)
                warnings.push_back(sentence(added.error()) + ", so the book is set without it.");
    }
    return drawings;
}

std::vector<std::string> picture_names(const Document& document, const PrintStyle& style) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (!name.empty()) names.push_back(name);
    };
    add(style.chapter_art.file);
    add(style.chapter_verso.file);
    for (const Block& block : document.blocks) {
        if (const auto* image = block_as<Block::Image>(block)) add(image->name);
        if (const auto* chapter = block_as<Block::ChapterBreak>(block); chapter && chapter->overrides) {
            if (chapter->overrides->art) add(chapter->overrides->art->file);
            if (chapter->overrides->verso) add(chapter->overrides->verso->file);
        }
    }
    return names;
}

const std::string& face_font_id(const PrintStyle& style, const Style& face) {
    const Look& look = style.look;
    switch (face.role) {
        case Role::Initial: return look.chapter.drop_cap_font_id;
        case Role::Chapter: return look.chapter.font_id;
        case Role::Part: return look.part.font_id;
        case Role::Title: return look.title_page.font_id;
        case Role::Body: break;
    }
    return look.body.font_id;
}

Result<FaceSet> load_faces(const PrintStyle& style, const fs::path& resources, FaceCheck check) {
    // Each face is added as soon as it is read, so its bytes are held once.
    FaceSet faces(style.body_pt);
    // Headings and initials often use the body's own file: a file already read is shared, not read and
    // parsed again (a Face's copies share one parsed face).
    std::vector<std::pair<fs::path, Style>> read;
    for (const Style& face : wanted_faces()) {
        const fs::path path = face_path(resources, style, face);
        const auto same = std::find_if(read.begin(), read.end(), [&](const auto& r) { return r.first == path; });
        if (same != read.end()) {
            if (auto it = faces.faces.find(same->second); it != faces.faces.end()) {
                faces.font_bytes.insert_or_assign(face, it->second.shared_bytes());
                faces.faces.insert_or_assign(face, it->second);
            }
            continue;  // a file that was not readable or not a font stays so
        }
        read.emplace_back(path, face);
        auto bytes = read_whole_file(path);
        if (!bytes) {
            if (is_roman_body(face)) return Error{path.string() + ": " + bytes.error()};
            continue;
        }
        if (!add_face(faces, face, std::move(*bytes)) && (check == FaceCheck::EveryFace || is_roman_body(face)))
            return Error{not_a_font(face)};
    }
    return faces;
}

Result<LayoutInputs> load_layout_inputs(const Document& document, const PrintStyle& style, const fs::path& resources,
                                        const std::optional<fs::path>& bundle, FaceCheck check) {
    auto faces = load_faces(style, resources, check);
    if (!faces) return Error{faces.error()};
    std::vector<std::string> warnings;
    OrnamentSet ornaments = load_drawings(style, resources, bundle, warnings);
    PictureSizes pictures = picture_sizes(picture_names(document, style), bundle);
    return LayoutInputs{std::move(*faces), std::move(ornaments), std::move(pictures), std::move(warnings)};
}

std::vector<std::uint64_t> filter_wanted_pages(const std::vector<std::uint64_t>& wanted, std::uint64_t count) {
    std::vector<std::uint64_t> kept;
    for (std::uint64_t n : wanted)
        if (n >= 1 && n <= count) kept.push_back(n);
    return kept;
}

std::string page_file_name(std::uint64_t page) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "page-%05llu.png", static_cast<unsigned long long>(page));
    return buffer;
}

double safe_gutter(std::uint64_t pages) { return safe_gutter_for_pages(pages) * 72; }

}  // namespace typeset
