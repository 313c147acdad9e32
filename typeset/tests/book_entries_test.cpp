// The two entries on a small fixture book: face failures that differ between PDF and preview,
// picture warnings, page files and callbacks, chosen pages and the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <zlib.h>

#include "pdf_sample.hh"
#include "tool_support.hh"
#include "typeset/book.h"
#include "typeset/picture.h"
#include "typeset/raster.h"

namespace typeset {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string instead of an error, so a missing fixture or
// page shows up only where its bytes are used.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An existing file is replaced, which lets a test overwrite a font or picture that SetUp placed.
// The directory must exist already. The stream closes on return, so a tool started next sees all
// the bytes.
void put(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// The exit status is dropped here. A test that needs it either ends the command with "; echo $?",
// which makes the status the last line of the text, or calls run_command itself.
std::string run(const std::string& command) { return tooltest::run_command(command).text; }

// A GIF header: its size can be measured, but neither the PDF writer nor the preview can use it.
std::string gif() { return std::string("GIF89a\x10\x00\x08\x00\x00\x00\x00", 13) + std::string(20, '\0'); }

// An opaque picture of one colour. The buffer starts as zeros and holds four bytes a pixel, so 40
// by 30 pixels take 4800 bytes and the loop steps by 4. The alpha position is asked of the pixmap
// code, not assumed.
std::string png(std::uint32_t w, std::uint32_t h) {
    Pixmap p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 0)};
    for (std::size_t i = 0; i < p.bytes.size(); i += 4) {
        p.bytes[i + 2] = 200;  // red, in the pixmap's order
        p.bytes[i + std::size_t(pixmap_alpha_index())] = 255;
    }
    auto bytes = encode_png(p);
    return std::string(bytes->begin(), bytes->end());
}

// A PNG whose header claims `w` × `h` pixels, with a correct header checksum and no image data.
std::string png_header(std::uint32_t w, std::uint32_t h) {
    // The chunk's type is part of this string because a PNG checksum covers type and data but not
    // the length before them. Width and height go in most significant byte first: 16000 is 0x3E80,
    // so it is written 00 00 3E 80.
    std::string ihdr = "IHDR";
    for (std::uint32_t v : {w, h}) ihdr += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // The length is passed because the literal contains zero bytes, and a string built from the
    // bare literal would stop at the first one.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), uInt(ihdr.size()));
    // Twelve bytes: the 8-byte PNG signature and the 4-byte chunk length, 13, which is two 4-byte
    // sizes and the five bytes after them.
    std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    out += ihdr;
    out += {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return out + std::string(64, '\0');
}

// Every test gets its own directory tree: `res` for fonts and ornaments, `bundle` for the book's
// pictures and `out` for page files. The document and the style are kept as JSON text, so a test
// makes its variant by editing a string or adding a file and then calls one of the two entries
// through the helpers `pdf` and `preview`.
class BookEntries : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // A random suffix keeps test processes that run at the same time out of each other's
        // directories.
        root = fs::temp_directory_path() / ("book-entries-" + std::to_string(rd()));
        fs::create_directories(root / "res" / "fonts");
        fs::create_directories(root / "bundle" / "images");
        fs::create_directories(root / "out");
        // The faces are copied so that a test can damage or remove one without touching the shared
        // resources. Only these four are present: a style that names another font id finds no file
        // unless the test writes one.
        const fs::path fonts = fs::path(TS_RESOURCES) / "fonts";
        for (const char* f : {"eb-garamond-400-normal.ttf", "eb-garamond-400-italic.ttf", "eb-garamond-700-normal.ttf",
                              "eb-garamond-700-italic.ttf"})
            fs::copy_file(fonts / f, root / "res" / "fonts" / f);
        fs::copy(fs::path(TS_RESOURCES) / "ornaments", root / "res" / "ornaments");
        document = slurp(fs::path(TS_TEST_DATA) / "layout" / "book.json");
        style = slurp(fs::path(TS_TEST_DATA) / "layout" / "style.json");
        put(root / "bundle" / "images" / "known.png", png(40, 30));
        // The name says PNG and the content is a GIF, so a test that passes the bundle to the PDF
        // entry expects a warning for plate.png unless it replaces the file.
        put(root / "bundle" / "images" / "plate.png", gif());
    }
    // GoogleTest calls this after a failed ASSERT in the test body too, so the tree goes away
    // whether or not the test passes.
    void TearDown() override { fs::remove_all(root); }

    // The fixture style with extra keys in its `look`.
    std::string style_with_look(const std::string& extra) const {
        std::string s = style;
        // The text searched for is 9 characters long, so `at + 9` is the place just after the
        // brace. The fixture has to spell it with exactly this spacing, and `look` must already
        // hold a key, because the inserted text ends in a comma.
        const auto at = s.find("\"look\": {");
        return s.insert(at + 9, extra + ", ");
    }

    // Passing no bundle means the book is set without looking for pictures. Warnings are added to
    // the caller's list, and what it already holds stays in front.
    Result<std::vector<std::uint8_t>> pdf(const std::string& st, std::optional<fs::path> bundle,
                                          std::vector<std::string>& warnings) {
        return render_pdf(document, st, root / "res", bundle, warnings);
    }

    // What one page callback reported. Tests compare these with the returned result, so order and
    // repeats matter.
    struct Message {
        std::uint64_t count, page;
        std::string name;
        bool complete;  // the file decoded as a PNG when the message came
    };

    // An empty `wanted` asks for the whole book; a list asks for just those pages, counted from 1.
    // The resolution is fixed at 96 ppi, on which the pixel sizes expected below depend.
    Result<PreviewResult> preview(const std::string& st, std::vector<std::uint64_t> wanted,
                                  std::vector<Message>& messages, fs::path dir = {}) {
        if (dir.empty()) dir = root / "out";
        return render_preview(document, st, root / "res", root / "bundle", 96, wanted, dir,
                              [&](std::uint64_t count, std::uint64_t page, const std::string& name) {
                                  // The file is read inside the callback, not after the call,
                                  // because the promise under test is that a page is complete by
                                  // the time its message arrives. The name is relative to `dir`.
                                  const std::string bytes = slurp(dir / name);
                                  const bool complete = decode_picture(std::span(
                                      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).has_value();
                                  messages.push_back({count, page, name, complete});
                              });
    }

    fs::path root;
    std::string document, style;
};

TEST_F(BookEntries, PdfAndPreviewAgreeOnThePages) {
    // The list starts with an entry of its own to show that the entry point appends and does not
    // clear.
    std::vector<std::string> warnings{"kept"};
    auto bytes = pdf(style, root / "bundle", warnings);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    put(root / "book.pdf", std::string(bytes->begin(), bytes->end()));
    // qpdf may write to either stream, so both are joined before the search.
    EXPECT_NE(run("qpdf --check " + (root / "book.pdf").string() + " 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    const std::string info = run("pdfinfo " + (root / "book.pdf").string());

    // The GIF is measured but cannot be used; the PNG is fine; earlier warnings stay first.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "kept", "plate.png is not a picture the typesetter can read, so the book is set without it."}));

    std::vector<Message> messages;
    auto result = preview(style, {}, messages);
    ASSERT_TRUE(result.ok()) << result.error();
    // The newline after the number matters: without it a count of 1 would also match a PDF of 12
    // pages.
    EXPECT_NE(info.find("Pages:           " + std::to_string(result->page_count) + "\n"), std::string::npos) << info;
    // The sizes are asserted first because the loop indexes both lists. Its index counts from 0
    // while pages count from 1, so names[0] is page-00001.png.
    ASSERT_EQ(result->names.size(), result->page_count);
    ASSERT_EQ(messages.size(), result->page_count);
    for (std::uint64_t i = 0; i < result->page_count; ++i) {
        EXPECT_EQ(result->names[i], page_file_name(i + 1));
        EXPECT_EQ(messages[i].page, i + 1);
        EXPECT_EQ(messages[i].count, result->page_count);
        EXPECT_EQ(messages[i].name, result->names[i]);
        EXPECT_TRUE(messages[i].complete) << i;
    }
    // 5 x 8 in at 96 ppi.
    const std::string first = slurp(root / "out" / "page-00001.png");
    auto decoded = decode_picture(std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 480u);
    EXPECT_EQ(decoded->height, 768u);
    // The sheet is measured in points whatever the ppi: 5 × 72 = 360 and 8 × 72 = 576. The gutter
    // of 27 and the edge of 18 are the smallest values the helper test at the end expects.
    EXPECT_EQ(result->sheet.width, 360);
    EXPECT_EQ(result->sheet.trim_height, 576);
    EXPECT_EQ(result->sheet.safe_gutter, 27);
    EXPECT_EQ(result->sheet.safe_edge, 18);
}

TEST_F(BookEntries, WantedPagesAreFilteredKeepingOrderAndRepeats) {
    std::vector<Message> messages;
    auto all = preview(style, {}, messages);
    ASSERT_TRUE(all.ok());
    const std::uint64_t count = all->page_count;
    // Page 3 is asked for below, so a shorter fixture book would make that check meaningless.
    ASSERT_GE(count, 3u);

    // The whole-book call has filled the directory. Emptying it lets the later is_empty check
    // prove that the next call wrote nothing.
    fs::remove_all(root / "out");
    fs::create_directories(root / "out");
    messages.clear();
    // These are the two numbers just outside the valid range 1 to count. A list that filters down
    // to nothing draws no page, unlike an empty list, which draws them all. The count and the
    // sheet are still filled in.
    auto none = preview(style, {0, count + 1}, messages);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->names.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(none->page_count, count);
    EXPECT_EQ(none->sheet.height, 576);
    EXPECT_TRUE(fs::is_empty(root / "out"));

    // The 0 is dropped and the rest stay as asked: 3, 3, 1. The repeated page is named twice and
    // has two messages, though both go to one file name.
    auto some = preview(style, {3, 0, 3, 1}, messages);
    ASSERT_TRUE(some.ok());
    EXPECT_EQ(some->names, (std::vector<std::string>{"page-00003.png", "page-00003.png", "page-00001.png"}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].page, 3u);
    EXPECT_EQ(messages[1].count, count);  // the whole book's count, not the rendered pages'
}

TEST_F(BookEntries, APageDrawnAgainWhileItIsReadIsWholeAtEveryRead) {
    // The page opens a page file as soon as its message comes, and the same page may be drawn again in the
    // same call: a reader at any moment finds no file yet or a whole one, and nothing else is left behind.
    std::atomic<bool> done{false};
    // The counters are atomic because the reader thread changes them while the preview runs on
    // this one.
    std::atomic<int> reads{0}, broken{0};
    const fs::path file = root / "out" / "page-00001.png";
    std::thread reader([&] {
        while (!done) {
            std::ifstream in(file, std::ios::binary);
            // A file that does not exist yet is allowed, so it counts neither as a read nor as a
            // broken one.
            if (!in) continue;
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ++reads;
            // The size test has to come first: on a very short read, `size() - 8` would wrap round
            // and compare would throw. A PNG ends with the IEND chunk's type and its 4-byte
            // checksum, so the type begins 8 bytes before the end.
            if (bytes.size() < 60 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(bytes.size() - 8, 4, "IEND") != 0)
                ++broken;
        }
    });
    std::vector<Message> messages;
    // Forty copies of page 1. The round brackets matter, since braces would make a list of the two
    // pages 40 and 1.
    auto result = preview(style, std::vector<std::uint64_t>(40, 1), messages);
    // The reader is stopped and joined before any ASSERT. A failed ASSERT returns at once, and
    // destroying a thread that can still be joined ends the whole program.
    done = true;
    reader.join();
    ASSERT_TRUE(result.ok());
    // Without at least one read, the zero broken reads below would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_TRUE(std::all_of(messages.begin(), messages.end(), [](const Message& m) { return m.complete; }));
    // One entry in the directory means that no working file was left beside the page.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()), 1);
}

TEST_F(BookEntries, MissingInitialFaceFallsBackInBothEntries) {
    // No file for this font id was copied into `res`, so the face is simply absent. That differs
    // from the next test, where a file exists but cannot be read as a font.
    const std::string st = style_with_look(R"("chapter": {"dropCapFontId": "inter"})");
    std::vector<std::string> warnings;
    EXPECT_TRUE(pdf(st, std::nullopt, warnings).ok());
    std::vector<Message> messages;
    EXPECT_TRUE(preview(st, {1}, messages).ok());
}

TEST_F(BookEntries, ChapterFaceThatIsNotAFontStopsOnlyThePdf) {
    // The file is there under the name the chapter face is looked up by, but its content is no
    // font. The PDF entry reports that as an error, while the preview still draws its page.
    put(root / "res" / "fonts" / "cinzel-400-normal.ttf", "not a font at all");
    const std::string st = style_with_look(R"("chapter": {"fontId": "cinzel"})");
    std::vector<std::string> warnings;
    auto bytes = pdf(st, std::nullopt, warnings);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), "the face for Style { bold: false, italic: false, role: Chapter } is not a font this can read");
    std::vector<Message> messages;
    EXPECT_TRUE(preview(st, {1}, messages).ok());
}

// The body text cannot do without its roman face, so neither entry falls back. Two failures are
// tried in turn, a file with unusable content and then no file, and for each the two entries must
// give the same words.
TEST_F(BookEntries, RomanBodyFaceFailuresStopBothEntries) {
    const fs::path roman = root / "res" / "fonts" / "eb-garamond-400-normal.ttf";
    std::vector<std::string> warnings;
    std::vector<Message> messages;
    put(roman, "garbage");
    const std::string not_font = "the face for Style { bold: false, italic: false, role: Body } is not a font this can read";
    EXPECT_EQ(pdf(style, std::nullopt, warnings).error(), not_font);
    EXPECT_EQ(preview(style, {1}, messages).error(), not_font);
    fs::remove(roman);
    const std::string missing = roman.string() + ": No such file or directory";
    EXPECT_EQ(pdf(style, std::nullopt, warnings).error(), missing);
    EXPECT_EQ(preview(style, {1}, messages).error(), missing);
}

TEST_F(BookEntries, ReadingErrorsNameTheRecord) {
    std::vector<std::string> warnings;
    auto bad_doc = render_pdf("{", style, root / "res", std::nullopt, warnings);
    ASSERT_FALSE(bad_doc.ok());
    // `rfind(text, 0)` can match only at position 0, so this checks how the message begins and
    // leaves the parser's own wording open.
    EXPECT_EQ(bad_doc.error().rfind("document: ", 0), 0u) << bad_doc.error();
    auto bad_style = render_pdf(document, R"({"bodyPt": "large"})", root / "res", std::nullopt, warnings);
    ASSERT_FALSE(bad_style.ok());
    EXPECT_EQ(bad_style.error().rfind("print style: ", 0), 0u) << bad_style.error();
    std::string trim = style;
    // The search text is 5 characters with its quotes. The new value is well-formed JSON and a
    // string like the old one, so the error comes from looking up the size and carries no record
    // prefix.
    trim.replace(trim.find("\"5x8\""), 5, "\"7x7\"");
    EXPECT_EQ(pdf(trim, std::nullopt, warnings).error(), "unknown trim size: 7x7");
    // All three failed calls shared this list, and none of them added to it.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BookEntries, WithoutBundleThereAreNoPictureWarnings) {
    std::vector<std::string> warnings;
    // plate.png is still unusable on disk, but with no bundle given nobody looks at it.
    ASSERT_TRUE(pdf(style, std::nullopt, warnings).ok());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BookEntries, UnusableChapterArtGivesOnlyTheChapterArtWarning) {
    put(root / "bundle" / "images" / "art.png", gif());
    std::string st = style;
    // The new key goes in front of an existing one, which is why it ends in a comma.
    st.insert(st.find("\"bodyPt\""), R"("chapterArt": {"file": "art.png", "placement": "mark"}, )");
    std::vector<std::string> warnings;
    ASSERT_TRUE(pdf(st, root / "bundle", warnings).ok());
    // The lists are compared whole, so this also shows that art.png gets no second, general
    // warning and that the chapter artwork's warning comes last.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "plate.png is not a picture the typesetter can read, so the book is set without it.",
                            "The chapter artwork art.png is not a picture the typesetter can read, so the openers "
                            "are set without it."}));
}

TEST_F(BookEntries, TruncatedJpegIsLeftOutOfThePdfWithTheUsualWarning) {
    const auto jpeg = pdf_sample::jpeg(64, 48);
    // Cutting 60 bytes removes the JPEG's end marker and the last of its image data but leaves the
    // start of the file intact. The check therefore covers a picture that begins well and fails
    // later.
    put(root / "bundle" / "images" / "known.png", std::string(jpeg.begin(), jpeg.end() - 60));
    std::vector<std::string> warnings;
    auto bytes = pdf(style, root / "bundle", warnings);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "known.png is not a picture the typesetter can read, so the book is set without it.",
                            "plate.png is not a picture the typesetter can read, so the book is set without it."}));
    put(root / "book.pdf", std::string(bytes->begin(), bytes->end()));
    const auto check = tooltest::run_command("qpdf --check " + (root / "book.pdf").string() + " 2>&1");
    // A status of 0 from qpdf means neither errors nor warnings, so the omitted picture has left
    // no damage in the file.
    EXPECT_EQ(check.status, 0) << check.text;
}

TEST_F(BookEntries, AbsurdStyleNumbersEndBothEntriesBeforeAnyPage) {
    std::string st = style;
    // The 12 characters replaced run through the old value 11. The new value is a valid positive
    // number, so neither parsing nor a test for zero would stop it, only the range check.
    st.replace(st.find("\"bodyPt\": 11"), 12, "\"bodyPt\": 1e-300");
    const std::string message = "print style: bodyPt must be a number from 4 to 48, not 1e-300";
    std::vector<std::string> warnings;
    auto bytes = pdf(st, root / "bundle", warnings);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), message);
    EXPECT_TRUE(warnings.empty());
    std::vector<Message> messages;
    auto result = preview(st, {}, messages);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), message);
    EXPECT_TRUE(fs::is_empty(root / "out"));

    // The tool prints the message, never a sheet of infinite margins.
    put(root / "doc.json", document);
    st = style;
    // 1e308 still fits in a double, but turning inches into points multiplies by 72 and would
    // overflow to infinity. The limit of 12 has to be applied before that.
    st.replace(st.find("\"bottom\": 0.6"), 13, "\"bottom\": 1e308");
    put(root / "style.json", st);
    const std::string out = run(std::string(TS_TOOL) + " render-preview --document " + (root / "doc.json").string() +
                                " --style " + (root / "style.json").string() + " --resources " +
                                (root / "res").string() + " --ppi 96 --dir " + (root / "out").string() + "; echo $?");
    // The final line is the exit status that echo printed.
    EXPECT_EQ(out, "print style: page.margins.bottom must be a number from 0 to 12, not 1e+308\n1\n");
}

TEST_F(BookEntries, CustomDrawingTooLargeForAnOrnamentIsLeftOutWithAWarning) {
    // Both loops use `<=` to build one more than the limit allows: 10001 paths against 10000, and
    // 33 nested groups against 32. The nested drawing is built from the inside out and has only
    // one shape per level, so it breaks the nesting limit alone.
    std::string paths, nested;
    for (std::size_t i = 0; i <= kMostDrawingShapes; ++i) paths += R"(<path d="M1 1 L2 2 Z"/>)";
    for (std::size_t i = 0; i <= kMostDrawingNesting; ++i) nested = "<g>" + nested + R"(<rect width="1" height="1"/></g>)";
    put(root / "bundle" / "images" / "many.svg", "<svg viewBox=\"0 0 10 10\">" + paths + "</svg>");
    put(root / "bundle" / "images" / "deep.svg", "<svg viewBox=\"0 0 10 10\">" + nested + "</svg>");
    std::string wide;  // UTF-16LE without a byte-order mark
    // Each ASCII character becomes its own byte followed by a zero byte, which is its UTF-16LE
    // form.
    for (char c : std::string(R"(<!DOCTYPE svg><svg viewBox="0 0 10 10"><rect width="5" height="5"/></svg>)"))
        wide += {c, '\0'};
    put(root / "bundle" / "images" / "wide.svg", wide);
    // `slot` is the style key that names the drawing, and `warning` is the one message that use
    // must produce.
    struct Case {
        const char* slot;
        const char* warning;
    };
    for (const Case& c :
         {Case{R"("customOrnaments": {"scene": {"file": "many.svg", "widthEm": 4}})",
               "The drawing many.svg holds more than 10000 paths, more than an ornament may have, so the book is set "
               "without it."},
          Case{R"("chapterFrame": {"style": "cornersBracket", "corner": "deep.svg"})",
               "The drawing deep.svg nests its groups more than 32 deep, more than an ornament may, so the book is "
               "set without it."},
          Case{R"("customOrnaments": {"part": {"file": "wide.svg", "widthEm": 4}})",
               "The drawing wide.svg is written in UTF-16, and Tessalind reads drawings written in UTF-8 only, so the "
               "book is set without it."}}) {
        std::string st = style;
        st.insert(st.find("\"bodyPt\""), std::string(c.slot) + ", ");
        std::vector<std::string> warnings;
        auto bytes = pdf(st, root / "bundle", warnings);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        // All three drawings are in the bundle, but only the one the style names is reported, and
        // it comes before the warning for plate.png.
        EXPECT_EQ(warnings, (std::vector<std::string>{
                                c.warning,
                                "plate.png is not a picture the typesetter can read, so the book is set without it."}));
        put(root / "book.pdf", std::string(bytes->begin(), bytes->end()));
        const auto check = tooltest::run_command("qpdf --check " + (root / "book.pdf").string() + " 2>&1");
        EXPECT_EQ(check.status, 0) << check.text;
        std::vector<Message> messages;
        auto result = preview(st, {}, messages);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(messages.size(), result->page_count);
    }
}

// A surrogate escape that is no pair's leading half reads as U+FFFD, and the book prints.
TEST_F(BookEntries, LoneSurrogatesInTheManuscriptPrint) {
    // The raw string passes the escapes to the JSON reader unchanged. The first is a leading half
    // followed by a space, the second a trailing half with nothing before it, so neither forms a
    // pair.
    document = R"({"title": "T", "author": "A", "blocks": [{"type": "paragraph", "runs": [{"text": "Lone\ud800 and \udc00 halves"}]}]})";
    std::vector<std::string> warnings;
    auto bytes = pdf(style, std::nullopt, warnings);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    put(root / "book.pdf", std::string(bytes->begin(), bytes->end()));
    // The dash sends the extracted text to standard output. EF BF BD is U+FFFD in UTF-8.
    EXPECT_NE(run("pdftotext " + (root / "book.pdf").string() + " -").find("Lone\xEF\xBF\xBD and \xEF\xBF\xBD halves"),
              std::string::npos);
    std::vector<Message> messages;
    auto result = preview(style, {}, messages);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(messages.size(), result->page_count);
}

// A custom scene ornament used at 200 breaks is one drawing in the PDF, as it is at 4: the layout
// shares the drawing between its placements and the writer writes it once.
TEST_F(BookEntries, AnOrnamentUsedAtEveryBreakIsWrittenOnce) {
    std::string paths;
    // The remainder keeps every path inside the 45 by 10 view box. The rightmost starts at x = 39,
    // reaches 42 and comes back to 40, with y going from 1 to 5 to 7.
    for (int i = 0; i < 500; ++i) paths += "<path d=\"M" + std::to_string(i % 40) + " 1 l 3 4 l -2 2 z\"/>";
    put(root / "bundle" / "images" / "leaf.svg", "<svg viewBox=\"0 0 45 10\">" + paths + "</svg>");
    std::string st = style;
    st.insert(st.find("\"bodyPt\""), R"("customOrnaments": {"scene": {"file": "leaf.svg", "widthEm": 4}}, )");
    // Sets a book with the given number of breaks and counts the form objects in its PDF. 4 breaks
    // make 5 paragraphs, and 200 make 201.
    auto forms_in = [&](int breaks) {
        std::string blocks = R"({"type": "paragraph", "runs": [{"text": "Rain."}]})";
        for (int i = 0; i < breaks; ++i)
            blocks += R"(, {"type": "sceneBreak", "text": "*"}, {"type": "paragraph", "runs": [{"text": "Rain."}]})";
        std::vector<std::string> warnings;
        auto bytes = render_pdf(R"({"title": "T", "author": "A", "blocks": [)" + blocks + "]}", st, root / "res",
                                root / "bundle", warnings);
        // A failed ASSERT does a plain return, which a lambda with a result cannot do. So this
        // uses EXPECT and returns 0, which the check on `few` then rejects.
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        if (!bytes) return std::size_t(0);
        const std::string pdf(bytes->begin(), bytes->end());
        std::size_t forms = 0;
        // This counts raw bytes, so it relies on the writer spelling the key without a space and
        // leaving these dictionaries uncompressed.
        for (std::size_t at = pdf.find("/Subtype/Form"); at != std::string::npos; at = pdf.find("/Subtype/Form", at + 1))
            ++forms;
        return forms;
    };
    const std::size_t few = forms_in(4);
    // Without this, two books with no form at all would count as equal and pass.
    EXPECT_GE(few, 1u);
    EXPECT_EQ(forms_in(200), few);
}

TEST_F(BookEntries, MissingDirStopsAtTheFirstPageWithoutACallback) {
    std::vector<Message> messages;
    // Page 2 is asked for first and is the one named in the error, so pages are drawn in the order
    // asked and the first failure ends the call. The directory is not created on demand.
    auto result = preview(style, {2, 1}, messages, root / "nowhere");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "page-00002.png: No such file or directory");
    EXPECT_TRUE(messages.empty());
}

TEST_F(BookEntries, OversizedPageEndsThePreviewWithTheRasterisersMessage) {
    std::vector<Message> messages;
    // At 1e9 ppi the page would be 5e9 by 8e9 pixels. Both exceed the largest 32-bit value,
    // 4294967295, which is what the message shows for each side. No callback is needed here, so
    // none is passed.
    auto result = render_preview(document, style, root / "res", std::nullopt, 1e9, {1}, root / "out", nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "a page of 4294967295x4294967295 cannot be drawn");
}

TEST_F(BookEntries, ToolPrintsPageMessagesAndTheResult) {
    put(root / "doc.json", document);
    put(root / "style.json", style);
    const std::string common = std::string(TS_TOOL) + " render-preview --document " + (root / "doc.json").string() +
                               " --style " + (root / "style.json").string() + " --resources " +
                               (root / "res").string() + " --ppi 96 --pages 2,2 --dir " + (root / "out").string();
    const std::string out = run(common);
    EXPECT_EQ(out.rfind("{\"count\":", 0), 0u) << out;
    // The line for page 2 must be followed by a newline and another message, which shows one
    // message per line and one for each repeat.
    EXPECT_NE(out.find("\"page\":2,\"name\":\"page-00002.png\"}\n{\"count\":"), std::string::npos) << out;
    EXPECT_NE(out.find(",[\"page-00002.png\",\"page-00002.png\"],{\"width\":360,\"height\":576,"), std::string::npos)
        << out;

    const std::string pdf_out = run(std::string(TS_TOOL) + " render-pdf --document " + (root / "doc.json").string() +
                                    " --style " + (root / "style.json").string() + " --resources " +
                                    (root / "res").string() + " --out " + (root / "t.pdf").string() + "; echo $?");
    // The first line is an empty list and the second the exit status.
    EXPECT_EQ(pdf_out, "[]\n0\n");
    put(root / "bad.json", "{");
    const std::string fail = run(std::string(TS_TOOL) + " render-pdf --document " + (root / "bad.json").string() +
                                 " --style " + (root / "style.json").string() + " --resources " +
                                 (root / "res").string() + " --out " + (root / "t.pdf").string() + "; echo $?");
    EXPECT_EQ(fail.rfind("document: ", 0), 0u) << fail;
    // The last two characters are the status and its newline, so the tool must exit with 1.
    EXPECT_EQ(fail.substr(fail.size() - 2), "1\n");
}

TEST_F(BookEntries, PreviewLeavesOutPicturesTooLargeToDecode) {
    // Decoded to four bytes a pixel this would need 16000 × 16000 × 4 = 1,024,000,000 bytes. The
    // file has no image data, so the claimed size is all there is to go by, and every page must
    // still be drawn.
    put(root / "bundle" / "images" / "plate.png", png_header(16000, 16000));
    std::vector<Message> messages;
    auto result = preview(style, {}, messages);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(messages.size(), result->page_count);
}

TEST(BookHelpers, NamesSheetAndWantedPages) {
    EXPECT_EQ(page_file_name(7), "page-00007.png");
    EXPECT_EQ(page_file_name(123456), "page-123456.png");
    EXPECT_EQ(safe_gutter(150), 27);
    // Each pair tests a step from both sides: 150 pages still get 27 and 151 get 36. The upper
    // bound belongs to the lower step, as 300, 500 and 700 show.
    EXPECT_EQ(safe_gutter(151), 36);
    EXPECT_EQ(safe_gutter(300), 36);
    EXPECT_EQ(safe_gutter(500), 45);
    EXPECT_EQ(safe_gutter(700), 54);
    EXPECT_EQ(safe_gutter(701), 63);
    EXPECT_EQ(safe_edge(666, 648), 27);
    EXPECT_EQ(safe_edge(648, 648), 18);
    // Half a point of extra height still counts as equal, while the 18 points of 666 against 648
    // give the wider edge.
    EXPECT_EQ(safe_edge(648.5, 648), 18);
    EXPECT_EQ(filter_wanted_pages({5, 0, 2, 9, 2}, 5), (std::vector<std::uint64_t>{5, 2, 2}));
    auto faces = wanted_faces();
    // The position in the list is part of the contract: 0 is the plain body face, 3 the bold
    // italic one and 7 the title.
    EXPECT_EQ(faces[0], Style{});
    EXPECT_EQ(faces[3], (Style{true, true, Role::Body}));
    EXPECT_EQ(faces[7], (Style{false, false, Role::Title}));
}

}  // namespace
}  // namespace typeset
