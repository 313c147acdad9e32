// Internal records of the layout driver, for the developer tool and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "typeset/layout.h"

namespace typeset {

// One pass with everything it made: the sections and the pages with their notes.
struct BookLayout {
    PageGeometry geometry;
    std::vector<Section> sections;  // heads and styles only: their lines went to the pages
    Composition composition;  // contents pages already inserted
};

// The two-pass layout with its workings.
struct GutterLayout {
    BookLayout book;
    std::uint64_t estimate = 0;  // the page count of the first pass's geometry
    int passes = 0;
};

// The walk of the manuscript: blocks into sections of flow items.
std::vector<Section> build_sections(const Document& document, const PrintStyle& style, FaceSet& faces,
                                    const Hyphenator& patterns, double text_width, const OrnamentSet& ornaments,
                                    const PictureSizes& pictures);

// Receives each section while the walk makes it, index `index` among the sections: now and then while its
// lines come, and once with `ends` when it is complete. It may take the first lines (and their keys) out
// of `s`; the walk goes on appending after what is left.
using SectionSink = std::function<void(Section& s, std::size_t index, bool ends)>;

// The walk handing its sections to `sink` as it goes. The sections it returns hold what the sink left.
std::vector<Section> build_sections(const Document& document, const PrintStyle& style, FaceSet& faces,
                                    const Hyphenator& patterns, double text_width, const OrnamentSet& ornaments,
                                    const PictureSizes& pictures, const SectionSink& sink);

class Composer;

// Composition fed by the walk: a section's pages are placed while the walk goes on, and its lines are
// let go as soon as their page is settled, so a book's lines are never all held at once. The pages are
// those compose_pages makes of the whole sections.
class FlowingComposer {
public:
    FlowingComposer(double leading, double indent_em, FaceSet& faces, const PageGeometry& geometry,
                    const Document& document, const OrnamentSet& ornaments, const PictureSizes& pictures);
    ~FlowingComposer();
    FlowingComposer(const FlowingComposer&) = delete;
    FlowingComposer& operator=(const FlowingComposer&) = delete;

    // A SectionSink: places the pages the section's lines so far settle, and takes those lines out.
    void take(Section& s, std::size_t index, bool ends);
    Composition finish();

private:
    std::unique_ptr<Composer> composer_;
};

// Turns sections into pages: right-hand starts, blank and facing-picture pages, openers, the flow
// cut into pages with widows and orphans kept, and the folio counter. `leading` and `indent_em`
// are the book style's.
// The sections are left as they are (the tests compose the same ones more than once): each is copied
// and handed whole to a FlowingComposer, which composes a book while it is walked.
Composition compose_pages(const std::vector<Section>& sections, double leading, double indent_em,
                          FaceSet& faces, const PageGeometry& geometry, const Document& document,
                          const OrnamentSet& ornaments, const PictureSizes& pictures);

// One pass for a book of `pages` pages (the count decides the gutter), with the job's hyphenation
// patterns, keeping its workings.
Result<BookLayout> book_layout(const Document& document, const PrintStyle& style, FaceSet& faces,
                                const Hyphenator& patterns, std::uint64_t pages, const OrnamentSet& ornaments,
                                const PictureSizes& pictures);

// Both passes of the automatic gutter, keeping their workings (book_pages_with_auto_gutter keeps only
// the pages).
Result<GutterLayout> gutter_layout(const Document& document, const PrintStyle& style,
                                              FaceSet& faces, const OrnamentSet& ornaments,
                                              const PictureSizes& pictures);

// The first pass's page count: 300 words a page, at least 24 pages.
std::uint64_t estimate_pages(std::uint64_t word_count);

// A short name of a section's head ("chapter", "part", ...), for traces.
const char* head_name(const SectionHead& head);

}  // namespace typeset
