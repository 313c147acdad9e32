// Arbitrary bytes offered to the PDF writer as a picture, and drawn when it takes them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "typeset/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    typeset::PdfAssets assets = typeset::pdf_fonts(100, 100, {});
    if (typeset::add_pdf_picture(assets, "p", std::span(data, size))) {
        typeset::Page page;
        page.pictures.push_back({"p", 0, 0, 100, 100});
        (void)typeset::write_pdf(assets, {page}, "", "");
    }
    return 0;
}
