// typeset-tool geometry: the page box, trim box and text-block margins each print style gets for each
// page count given, one JSON record a line, in points. The interface's own page maths are checked
// against these.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/files.hh"
#include "tool.h"
#include "typeset/book.h"
#include "typeset/layout.h"

namespace {

// "24,150,151" into its numbers.
std::vector<std::uint64_t> page_counts(const std::string& list) {
    // For "24,150" the first comma is at 2, so "24" is read and `at` becomes 3; the rest runs to
    // the end of the string. A trailing comma adds no entry, and an empty piece between two commas
    // reads as 0.
    std::vector<std::uint64_t> out;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        out.push_back(std::strtoull(list.substr(at, comma - at).c_str(), nullptr, 10));
        at = comma + 1;
    }
    return out;
}

// Returns 2 for a wrong call and 1 at the first style that cannot be read, parsed or given a
// geometry. Records printed before that point stay on standard output, so a caller must check the
// exit code.
int run_geometry(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: typeset-tool geometry PAGES,... STYLE...\n");
        return 2;
    }
    const std::vector<std::uint64_t> counts = page_counts(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto text = typeset::read_text_file(args[i]);
        if (!text) {
            std::fprintf(stderr, "%s: cannot be read\n", args[i].c_str());
            return 1;
        }
        auto style = typeset::parse_print_style(*text);
        if (!style) {
            std::fprintf(stderr, "%s: print style: %s\n", args[i].c_str(), style.error().c_str());
            return 1;
        }
        for (const std::uint64_t pages : counts) {
            auto g = typeset::page_geometry(*style, pages);
            if (!g) {
                std::fprintf(stderr, "%s: %s\n", args[i].c_str(), g.error().c_str());
                return 1;
            }
            // Seventeen significant digits bring a double back exactly when parsed. `style` counts
            // the style files from 0, hence i - 1, since the first argument is the list of page
            // counts.
            std::printf(
                "{\"style\":%zu,\"pages\":%llu,\"width\":%.17g,\"height\":%.17g,\"trimWidth\":%.17g,"
                "\"trimHeight\":%.17g,\"inside\":%.17g,\"outside\":%.17g,\"top\":%.17g,\"bottom\":%.17g,"
                "\"safeGutter\":%.17g}\n",
                i - 1, static_cast<unsigned long long>(pages), g->width, g->height, g->trim_width, g->trim_height,
                g->inside, g->outside, g->top, g->bottom, typeset::safe_gutter(pages));
        }
    }
    return 0;
}

// Constructed during static initialisation. The unnamed namespace lets other commands use the same
// variable name.
tool::Register reg("geometry", "geometry PAGES,... STYLE...   page geometry of each style at each page count", run_geometry);

}  // namespace
