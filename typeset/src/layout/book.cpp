// The book layout driver and the two-pass layout that settles the automatic gutter.
#include "layout/book.hh"

#include <algorithm>

#include "layout/contents.hh"

namespace typeset {
namespace {

constexpr std::uint64_t kWordsPerPage = 300;
constexpr std::uint64_t kFewestPages = 24;

// Contents pages stand after the front matter, however many pages it takes, and before the first
// chapter or part. They begin on a right-hand page by taking the place after a blank left-hand page
// inserted for that right-hand start; a page that carries a facing picture stays with its chapter. A
// book without chapters or parts has them at its end.
std::size_t contents_position(const std::vector<Section>& sections, const Composition& c) {
    auto first_body = std::find_if(sections.begin(), sections.end(), [](const Section& s) {
        return std::holds_alternative<SectionHead::Chapter>(s.head.value) ||
               std::holds_alternative<SectionHead::Part>(s.head.value);
    });
    const std::size_t body = std::size_t(first_body - sections.begin());
    auto note = std::find_if(c.notes.begin(), c.notes.end(), [&](const PageNote& n) { return n.section >= body; });
    std::size_t at = std::size_t(note - c.notes.begin());
    if (at % 2 == 1 && at < c.pages.size() && c.notes[at].inserted && c.pages[at].pictures.empty()) ++at;
    return at;
}

}  // namespace

std::uint64_t estimate_pages(std::uint64_t word_count) {
    return std::max(word_count / kWordsPerPage, kFewestPages);
}

const char* head_name(const SectionHead& head) {
    struct Names {
        const char* operator()(const SectionHead::Chapter&) const { return "chapter"; }
        const char* operator()(const SectionHead::Part&) const { return "part"; }
        const char* operator()(const SectionHead::PicturePage&) const { return "picture"; }
        const char* operator()(const SectionHead::TitlePage&) const { return "title"; }
        const char* operator()(const SectionHead::Matter&) const { return "matter"; }
        const char* operator()(const SectionHead::Plain&) const { return "plain"; }
    };
    return std::visit(Names{}, head.value);
}

Result<BookLayout> book_layout(const Document& document, const PrintStyle& style, FaceSet& faces,
                               const Hyphenator& patterns, std::uint64_t pages, const OrnamentSet& ornaments,
                               const PictureSizes& pictures) {
    auto geometry = page_geometry(style, pages);
    if (!geometry) return Error{geometry.error()};
    const PageGeometry& g = *geometry;

    BookLayout book;
    book.geometry = g;
    const double text_width = g.width - g.inside - g.outside;
    FlowingComposer composer(style.leading, style.indent_em, faces, g, document, ornaments, pictures);
    book.sections = build_sections(document, style, faces, patterns, text_width, ornaments, pictures,
                                   [&composer](Section& s, std::size_t index, bool ends) { composer.take(s, index, ends); });
    book.composition = composer.finish();
    if (style.contents) {
        Composition& c = book.composition;
        if (!build_contents(c.contents, style, faces, g, 0).empty()) {
            const std::size_t at = contents_position(book.sections, c);
            std::vector<Page> contents = build_contents(c.contents, style, faces, g, at);
            std::vector<PageNote> notes(contents.size(), PageNote{0, 0, false, true});
            c.pages.insert(c.pages.begin() + std::ptrdiff_t(at), std::make_move_iterator(contents.begin()),
                           std::make_move_iterator(contents.end()));
            c.notes.insert(c.notes.begin() + std::ptrdiff_t(at), notes.begin(), notes.end());
        }
    }
    return book;
}

Result<GutterLayout> gutter_layout(const Document& document, const PrintStyle& style, FaceSet& faces,
                                   const OrnamentSet& ornaments, const PictureSizes& pictures) {
    // The gutter depends on the page count, known only after a pass: estimate, lay out, and lay
    // out once more only when the real count lands in another gutter band.
    if (auto numbers = check_print_numbers(document, style); !numbers) return Error{numbers.error()};
    const Hyphenator patterns = Hyphenator::english();  // loaded once, shared by both passes
    const std::uint64_t estimate = estimate_pages(document.word_count);
    std::uint64_t real = 0;
    {
        // The first pass is let go before the second starts, so the two are never held at once.
        auto first = book_layout(document, style, faces, patterns, estimate, ornaments, pictures);
        if (!first) return Error{first.error()};
        real = first->composition.pages.size();
        if (gutter_for_pages(real) == gutter_for_pages(estimate)) return GutterLayout{std::move(*first), estimate, 1};
    }

    auto second = book_layout(document, style, faces, patterns, real, ornaments, pictures);
    if (!second) return Error{second.error()};
    return GutterLayout{std::move(*second), estimate, 2};
}

Result<std::vector<Page>> book_pages_with_auto_gutter(const Document& document, const PrintStyle& style,
                                                     FaceSet& faces, const OrnamentSet& ornaments,
                                                     const PictureSizes& pictures) {
    auto laid = gutter_layout(document, style, faces, ornaments, pictures);
    if (!laid) return Error{laid.error()};
    return std::move(laid->book.composition.pages);
}

}  // namespace typeset
