// typeset-tool layout: lays a book out and prints one line per page: its number, its section,
// its folio and its first words. With --dump, every element of every page goes to a text file, one a
// line, so that two builds' pages can be compared with diff.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "book/files.hh"
#include "layout/book.hh"
#include "typeset/book.h"
#include "tool.h"
#include "typeset/pdf.h"

namespace {

// The first words of a page, up to about 48 bytes. Runs that touch belong to one word; soft
// hyphens are left out.
std::string first_words(const typeset::Page& page) {
    std::string out;
    const typeset::GlyphRun* previous = nullptr;
    for (const typeset::GlyphRun& run : page.runs) {
        // Skipped before `previous` is updated, so the rest of a divided word is measured against
        // the run before the hyphen.
        if (run.text == "\u00AD") continue;
        // Only runs at the same height can touch. If one starts at 100 and is 20 wide, a run at
        // 120.005 joins it, while one at 123 gets a space. An overlap gives a negative gap and
        // joins as well.
        const bool touches = previous && previous->y == run.y && run.x - (previous->x + previous->width) < 0.01;
        if (!out.empty() && !touches) out += ' ';
        out += run.text;
        previous = &run;
        // Tested after a whole run has been added, so the text may pass 48 bytes but is not cut
        // inside a UTF-8 character.
        if (out.size() >= 48) break;
    }
    return out;
}

// The order matters: a contents page is named as such even if it is also marked inserted, and the
// section is looked up only for the remaining pages.
std::string page_kind(const typeset::BookLayout& book, const typeset::PageNote& note) {
    if (note.contents) return "contents";
    if (note.inserted) return "inserted";
    return typeset::head_name(book.sections.at(note.section).head);
}

// Writes the pages as a PDF, for looking at them; pictures are left out.
bool write_pages(const std::string& path, const typeset::BookLayout& book, const typeset::FaceSet& faces,
                 const typeset::Document& document) {
    std::vector<typeset::FaceFile> files;
    for (const auto& [style, bytes] : faces.font_bytes) files.push_back(typeset::FaceFile{style, *bytes});
    auto assets = typeset::pdf_fonts(book.geometry.width, book.geometry.height, files);
    auto pdf = typeset::write_pdf(assets, book.composition.pages, document.title, document.author);
    if (!pdf) {
        std::fprintf(stderr, "%s\n", pdf.error().c_str());
        return false;
    }
    // A failed open leaves the stream in a failed state and the write then does nothing, so the
    // check after it also reports a path that could not be opened.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf->data()), std::streamsize(pdf->size()));
    if (!out) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return bool(out);
}

// Every element of every page, with its position to a thousandth of a point.
bool dump_pages(const std::string& path, const std::vector<typeset::Page>& pages) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    // Elements are grouped by kind in a fixed order, and pages count from 1 as in the printed
    // listing, so a difference found by diff can be traced to its page there.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const typeset::Page& page = pages[i];
        std::fprintf(out, "page %zu\n", i + 1);
        for (const typeset::GlyphRun& r : page.runs)
            std::fprintf(out, "  run %.3f %.3f %.3f w%.3f r%d b%d i%d %s\n", r.x, r.y, r.size, r.width,
                         int(r.style.role), int(r.style.bold), int(r.style.italic), r.text.c_str());
        for (const typeset::FilledRect& r : page.rects)
            std::fprintf(out, "  rect %.3f %.3f %.3f %.3f\n", r.x, r.y, r.width, r.height);
        for (const typeset::PicturePlacement& p : page.pictures)
            std::fprintf(out, "  picture %.3f %.3f %.3f %.3f %s\n", p.x, p.y, p.width, p.height, p.name.c_str());
        // The scale is a factor, not a position, and gets two more decimals. Only the number of
        // segments is written, so a changed shape with the same count does not show.
        for (const typeset::OrnamentPlacement& o : page.ornaments)
            std::fprintf(out, "  ornament %.3f %.3f %.5f %zu\n", o.x, o.y, o.scale, o.segments.size());
        for (const typeset::LinkArea& l : page.links)
            std::fprintf(out, "  link %.3f %.3f %.3f %.3f %s\n", l.x, l.y, l.width, l.height, l.href.c_str());
    }
    // Closing writes out what is still buffered, so its result can report a disk that fills up at
    // the very end.
    return std::fclose(out) == 0;
}

int run_layout(const std::vector<std::string>& args) {
    std::string document_path, style_path, resources, pdf_path, dump_path;
    std::optional<std::filesystem::path> bundle;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--document") document_path = args[i + 1];
        else if (args[i] == "--style") style_path = args[i + 1];
        else if (args[i] == "--resources") resources = args[i + 1];
        else if (args[i] == "--bundle") bundle = args[i + 1];
        else if (args[i] == "--pdf") pdf_path = args[i + 1];
        else if (args[i] == "--dump") dump_path = args[i + 1];
        else document_path.clear();
    }
    // The loop above reads arguments in pairs and passes over a last one without a partner; the
    // odd count is caught here.
    if (document_path.empty() || style_path.empty() || resources.empty() || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: typeset-tool layout --document D --style S --resources R [--bundle B] [--pdf OUT] [--dump OUT]\n");
        return 2;
    }
    auto document_text = typeset::read_text_file(document_path);
    auto style_text = typeset::read_text_file(style_path);
    if (!document_text || !style_text) {
        // If the document was read, the style must be the one that failed. When both fail, the
        // document is named.
        std::fprintf(stderr, "%s: cannot be read\n", (document_text ? style_path : document_path).c_str());
        return 1;
    }
    auto document = typeset::parse_document(*document_text);
    if (!document) {
        std::fprintf(stderr, "document: %s\n", document.error().c_str());
        return 1;
    }
    auto style = typeset::parse_print_style(*style_text);
    if (!style) {
        std::fprintf(stderr, "print style: %s\n", style.error().c_str());
        return 1;
    }
    auto inputs = typeset::load_layout_inputs(*document, *style, resources, bundle);
    if (!inputs) {
        std::fprintf(stderr, "%s\n", inputs.error().c_str());
        return 1;
    }
    // Warnings go to the error stream and do not stop the run, so the listing on standard output
    // stays the same for a diff.
    for (const std::string& warning : inputs->warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    // The files are written inside the block too, so an `InvariantError` thrown there also ends as
    // a message and exit code 1.
    try {
        auto laid = typeset::gutter_layout(*document, *style, inputs->faces, inputs->ornaments,
                                                      inputs->pictures);
        if (!laid) {
            std::fprintf(stderr, "%s\n", laid.error().c_str());
            return 1;
        }
        const typeset::BookLayout& book = laid->book;
        const auto& pages = book.composition.pages;
        const auto& notes = book.composition.notes;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // Notes run parallel to pages: entry i describes page i.
            const typeset::PageNote& note = notes.at(i);
            std::printf("%4zu  %-8s  %4s  %s\n", i + 1, page_kind(book, note).c_str(),
                        note.contents ? "-" : std::to_string(note.folio).c_str(), first_words(pages[i]).c_str());
        }
        std::printf("%zu pages, %d pass%s, estimate %llu, inside margin %.2f pt\n", pages.size(), laid->passes,
                    laid->passes == 1 ? "" : "es", static_cast<unsigned long long>(laid->estimate),
                    book.geometry.inside);
        // Both files come after the listing, so it is already printed if one of them fails. A
        // failed PDF returns before the dump is begun.
        if (!pdf_path.empty() && !write_pages(pdf_path, book, inputs->faces, *document)) return 1;
        if (!dump_path.empty() && !dump_pages(dump_path, pages)) return 1;
    } catch (const typeset::InvariantError& e) {
        std::fprintf(stderr, "the typesetter did not finish: %s\n", e.what());
        return 1;
    }
    return 0;
}

tool::Register reg("layout", "layout --document D --style S --resources R [--bundle B] [--pdf OUT] [--dump OUT]", run_layout);

}  // namespace
