// typeset-tool shape: shapes one text in one face file and prints what the shaper gave.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tool.h"
#include "typeset/font.h"

namespace {

// Turns command-line words into one text, loads one font file as the only face, shapes the text at
// the given size and prints a tab-separated row per glyph, then the total width. Bad usage returns
// 2, and a file that cannot be opened or read as a font returns 1.
int run_shape(const std::vector<std::string>& args) {
    std::string font_path;
    std::string text;
    double size = 12;
    bool have_text = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--font" && i + 1 < args.size()) {
            font_path = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            char* end = nullptr;
            size = std::strtod(args[++i].c_str(), &end);
            // The end pointer rejects trailing characters, as in "12pt", where it stops at the p.
            // Negating the range test also turns away NaN, and empty text, which parses as 0.
            if (*end != '\0' || !(size > 0 && size < 10000)) {
                std::fprintf(stderr, "shape: the size must be a number of points above 0\n");
                return 2;
            }
        } else if (!have_text) {
            text = args[i];
            have_text = true;
        } else {
            // Unquoted words are joined again with single spaces.
            text += " " + args[i];
        }
    }
    // The flag, not the text's length, is tested, so an explicit empty argument still counts as
    // text.
    if (font_path.empty() || !have_text) {
        std::fprintf(stderr, "usage: typeset-tool shape --font FILE --size PT TEXT\n");
        return 2;
    }
    std::ifstream in(font_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be opened\n", font_path.c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    typeset::FaceSet faces(size);
    if (!typeset::add_face(faces, typeset::Style{}, std::move(bytes))) {
        std::fprintf(stderr, "%s: is not a font the typesetter can read\n", font_path.c_str());
        return 1;
    }
    typeset::ShapedRun run = typeset::shape_text(faces, text, typeset::Style{}, size);
    std::printf("glyph\tadvance\tcluster\n");
    // The three arrays run in parallel: one index describes one glyph.
    for (std::size_t i = 0; i < run.glyphs.size(); ++i)
        std::printf("%u\t%.4f\t%u\n", unsigned(run.glyphs[i]), run.advances[i], unsigned(run.clusters[i]));
    std::printf("width %.4f pt, %zu glyphs\n", run.width, run.glyphs.size());
    return 0;
}

tool::Register reg("shape", "shape --font FILE --size PT TEXT", run_shape);

}  // namespace
