// The PDF writer: embeds each face once as a subset font, registers pictures once, and draws the
// laid-out pages exactly as the page model gives them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "typeset/page.h"
#include "typeset/result.h"

namespace typeset {

// One face file of the call: the face key and the bytes of its file.
struct FaceFile {
    Style style;
    std::vector<std::uint8_t> bytes;
};

// A face made into a PDF font, and a picture registered with the writer. Both are opaque handles
// shared by every run and placement that uses them.
struct PdfFont;
struct PdfPicture;

// What the writer needs besides the pages, made for one call.
struct PdfAssets {
    std::unordered_map<Style, std::shared_ptr<const PdfFont>, StyleHash> fonts;
    std::map<std::string, std::shared_ptr<const PdfPicture>> pictures;
    double page_width = 0;
    double page_height = 0;
    Style fallback_style;             // draws runs whose own style has no font
    std::vector<Style> unembedded;    // faces the writer could not use, in face-list order
};

// Makes a PDF font of each face (a later face of the same style replaces an earlier one). Never fails:
// faces it cannot use are listed in `unembedded`.
PdfAssets pdf_fonts(double page_width, double page_height, const std::vector<FaceFile>& faces);

// Registers a PNG or JPEG picture under `name`; false when the bytes are neither.
bool add_pdf_picture(PdfAssets& assets, const std::string& name, std::span<const std::uint8_t> bytes);

// Writes every page, then the title (left out when empty) and the author, and returns the file's bytes.
Result<std::vector<std::uint8_t>> write_pdf(const PdfAssets& assets, const std::vector<Page>& pages,
                                            const std::string& title, const std::string& author);
// The same, letting each page go as soon as it is written: the file's bytes grow while the pages go.
Result<std::vector<std::uint8_t>> write_pdf(const PdfAssets& assets, std::vector<Page>&& pages,
                                            const std::string& title, const std::string& author);

}  // namespace typeset
