// Loading the faces, drawings and picture sizes of one layout run.
#include "layout/inputs.hh"

#include <fstream>
#include <iterator>
#include <vector>

namespace typeset {
namespace {

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool add_from(FaceSet& faces, const std::filesystem::path& fonts, const std::string& font_id, Style style) {
    auto bytes = read_file(fonts / font_file_name(font_id, style));
    return bytes && add_face(faces, style, std::move(*bytes));
}

// The pictures a book may show: its picture blocks, and the chapter art and facing pictures of the
// style and of every chapter's overrides.
std::vector<std::string> picture_names(const Document& document, const PrintStyle& style) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (!name.empty()) names.push_back(name);
    };
    add(style.chapter_art.file);
    add(style.chapter_verso.file);
    for (const Block& block : document.blocks) {
        if (const auto* image = std::get_if<Block::Image>(&block.value)) add(image->name);
        if (const auto* chapter = std::get_if<Block::ChapterBreak>(&block.value); chapter && chapter->overrides) {
            if (chapter->overrides->art) add(chapter->overrides->art->file);
            if (chapter->overrides->verso) add(chapter->overrides->verso->file);
        }
    }
    return names;
}

}  // namespace

Result<LayoutInputs> load_layout_inputs(const Document& document, const PrintStyle& style,
                                        const std::filesystem::path& resources,
                                        const std::optional<std::filesystem::path>& bundle) {
    LayoutInputs inputs{FaceSet(style.body_pt), {}, {}};
    const std::filesystem::path fonts = resources / "fonts";
    const Look& look = style.look;
    if (!add_from(inputs.faces, fonts, look.body.font_id, Style{}))
        return Error{"the body face " + font_file_name(look.body.font_id, Style{}) + " cannot be read"};
    add_from(inputs.faces, fonts, look.body.font_id, Style{false, true, Role::Body});
    add_from(inputs.faces, fonts, look.body.font_id, Style{true, false, Role::Body});
    add_from(inputs.faces, fonts, look.body.font_id, Style{true, true, Role::Body});
    add_from(inputs.faces, fonts, look.chapter.drop_cap_font_id, Style{false, false, Role::Initial});
    add_from(inputs.faces, fonts, look.chapter.font_id, Style{false, false, Role::Chapter});
    add_from(inputs.faces, fonts, look.part.font_id, Style{false, false, Role::Part});
    add_from(inputs.faces, fonts, look.title_page.font_id, Style{false, false, Role::Title});

    inputs.ornaments = load_ornaments(resources / "ornaments");
    if (bundle) {
        const CustomOrnaments& custom = style.custom_ornaments;
        for (const std::string* file : {&custom.scene.file, &custom.chapter.file, &custom.part.file,
                                        &style.chapter_frame.corner})
            add_custom_ornament(inputs.ornaments, *bundle, *file);
    }
    inputs.pictures = picture_sizes(picture_names(document, style), bundle);
    return inputs;
}

}  // namespace typeset
