// typeset-tool pdf-sample: writes a two-page sample PDF through the engine's own PDF writer.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pdf_sample.hh"
#include "tool.h"
#include "typeset/pdf.h"

namespace {

namespace fs = std::filesystem;

// Builds a small PDF from start to finish. The arguments give the output path and a font folder,
// and two faces are read into memory and added to the face set that the sample pages are made
// from. The same bytes then go into the PDF assets, the two pictures join them, and only then does
// the writer run. Usage mistakes return 2 and later failures 1. A font file that cannot be opened
// reads as an empty vector here, not as an error.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The print fonts assembled in the build folder, beside the tool's own folder.
fs::path default_fonts() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Goes two folders up from the executable, so /b/tool/typeset-tool gives
    // /b/resources/print/fonts. If the link cannot be read, the path is relative to the working
    // directory.
    return ec ? fs::path("resources/print/fonts") : exe.parent_path().parent_path() / "resources/print/fonts";
}

int run_pdf_sample(const std::vector<std::string>& args) {
    fs::path out;
    fs::path fonts = default_fonts();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--fonts" && i + 1 < args.size()) {
            fonts = args[++i];
        } else if (out.empty()) {
            out = args[i];
        } else {
            // A second output name clears the first, so the check below prints the usage instead
            // of silently picking one.
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: typeset-tool pdf-sample [--fonts DIR] OUT.pdf\n");
        return 2;
    }
    fs::path roman_file = fonts / "eb-garamond-400-normal.ttf";
    fs::path italic_file = fonts / "eb-garamond-400-italic.ttf";
    if (!fs::exists(roman_file)) {
        // Without the print fonts a system face stands in for both.
        roman_file = italic_file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    }
    const typeset::Style roman{};
    const typeset::Style italic{false, true, typeset::Role::Body};
    std::vector<typeset::FaceFile> files{{roman, read_bytes(roman_file)}, {italic, read_bytes(italic_file)}};
    typeset::FaceSet faces(11);
    // The bytes are not moved out, since pdf_fonts needs the same files after this loop.
    for (const auto& f : files) {
        if (!typeset::add_face(faces, f.style, f.bytes)) {
            std::fprintf(stderr, "pdf-sample: %s is not a font this can read\n",
                         (f.style.italic ? italic_file : roman_file).c_str());
            return 1;
        }
    }
    const auto pages = typeset::pdf_sample::sample_pages(faces);
    typeset::PdfAssets assets = typeset::pdf_fonts(396, 612, files);
    typeset::add_pdf_picture(assets, typeset::pdf_sample::kPngName, typeset::pdf_sample::png_with_alpha(120, 80));
    typeset::add_pdf_picture(assets, typeset::pdf_sample::kJpegName, typeset::pdf_sample::jpeg(240, 160));
    auto pdf = typeset::write_pdf(assets, pages, "A Sample Book", "Tessalind");
    if (!pdf) {
        std::fprintf(stderr, "pdf-sample: %s\n", pdf.error().c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(pdf->data()), static_cast<std::streamsize>(pdf->size()));
    // Flushing forces buffered bytes out before the check. A failed open or write also leaves the
    // stream in error, so this one test covers all three.
    if (!file.flush()) {
        std::fprintf(stderr, "pdf-sample: %s cannot be written\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu pages, %zu bytes\n", out.c_str(), pages.size(), pdf->size());
    return 0;
}

tool::Register reg("pdf-sample", "pdf-sample [--fonts DIR] OUT.pdf", run_pdf_sample);

}  // namespace
