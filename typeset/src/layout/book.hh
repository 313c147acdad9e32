// Internal records of the layout driver, for the developer tool and the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "typeset/layout.h"

namespace typeset {

// One pass with everything it made: the sections and the pages with their notes.
struct BookLayout {
    PageGeometry geometry;
    std::vector<Section> sections;  // their lines' glyphs handed over to the pages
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

// One pass, with the job's hyphenation patterns.
Result<BookLayout> lay_out_book(const Document& document, const PrintStyle& style, FaceSet& faces,
                                const Hyphenator& patterns, std::uint64_t pages, const OrnamentSet& ornaments,
                                const PictureSizes& pictures);

Result<GutterLayout> lay_out_with_auto_gutter(const Document& document, const PrintStyle& style,
                                              FaceSet& faces, const OrnamentSet& ornaments,
                                              const PictureSizes& pictures);

// The first pass's page count: 300 words a page, at least 24 pages.
std::uint64_t estimate_pages(std::uint64_t word_count);

// A short name of a section's head ("chapter", "part", ...), for traces.
const char* head_name(const SectionHead& head);

}  // namespace typeset
