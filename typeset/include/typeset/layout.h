// Book layout: page geometry, the layout driver that cuts the manuscript into sections of flow
// items, page composition, and the two-pass layout that settles the automatic gutter.
//
// Lengths are points (72 per inch). Page coordinates start at the top-left corner of the page box
// (bleed included), y downwards; text positions are baselines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "typeset/flow.h"
#include "typeset/font.h"
#include "typeset/model.h"
#include "typeset/page.h"
#include "typeset/result.h"

#include "typeset/linebreak.h"
#include "typeset/ornament.h"
#include "typeset/picture.h"

namespace typeset {

// The page box, the trim box and the text-block margins, measured from the page box's edges.
struct PageGeometry {
    double width = 0;  // trim plus bleed
    double height = 0;
    double trim_width = 0;
    double trim_height = 0;
    double inside = 0;
    double outside = 0;
    double top = 0;
    double bottom = 0;
};

// The automatic gutter, in inches, for a book of `pages` pages.
double gutter_for_pages(std::uint64_t pages);
// The printer's least inside margin, in inches, for a book of `pages` pages.
double safe_gutter_for_pages(std::uint64_t pages);

// The printer's smallest safe distance of print from the trim at the head, foot and outer edge, in
// points: wider when the page box carries bleed.
double safe_edge(double page_height, double trim_height);

// Geometry of `style`'s page for a book of `pages` pages; fails only on an unknown trim size.
Result<PageGeometry> page_geometry(const PrintStyle& style, std::uint64_t pages);

// Refuses numbers of the print style, and the drop-capital lines of the chapters' overrides, that
// cannot give a printable book (a body size of 0, a leading of 1e308, margins wider than the page),
// naming the field; called before any layout, so that time and memory stay bounded.
Status check_print_numbers(const Document& document, const PrintStyle& style);

// ---------------------------------------------------------------------------------------------
// Sections of flow items

// The flow records (`FlowItem`, its `LineRun` fragments, `LineKey`, `WrapPicture`, `FlowPicture`)
// come from line assembly in flow.h.
using LineRun = Fragment;

// What begins a section.
struct SectionHead {
    struct Chapter {
        std::string heading;
        std::string subheading;
    };
    struct Part {
        std::string text;
    };
    struct PicturePage {
        std::string name;
    };
    struct TitlePage {
        std::string title;
        std::string author;
    };
    struct Matter {
        std::optional<std::string> kind;
        std::string title;
    };
    struct Plain {};

    using Value = std::variant<Chapter, Part, PicturePage, TitlePage, Matter, Plain>;
    Value value = Plain{};
};

// A stretch of the book that composition starts on its own page: its head, its flow and the
// style in force (the book style with any chapter overrides).
struct Section {
    SectionHead head;
    std::vector<FlowItem> items;
    std::vector<LineKey> line_keys;  // one per item
    PrintStyle style;
};

// ---------------------------------------------------------------------------------------------
// Pages

// What composition knows of each page besides what it shows.
struct PageNote {
    std::size_t section = 0;   // index of the section the page belongs to
    std::uint64_t folio = 0;   // the folio counter's value on this page
    bool inserted = false;     // an empty or facing-picture page before a right-hand start
    bool contents = false;     // a contents page
};

struct Composition {
    std::vector<Page> pages;
    std::vector<ContentsEntry> contents;
    std::vector<PageNote> notes;  // one per page
};

// The pages of the book laid out once for a page count estimated from the word count, and once more
// only when the real count falls in another gutter band.
Result<std::vector<Page>> book_pages_with_auto_gutter(const Document& document, const PrintStyle& style,
                                                     FaceSet& faces, const OrnamentSet& ornaments,
                                                     const PictureSizes& pictures);

}  // namespace typeset
