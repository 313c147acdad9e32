// The PDF writer's output, read back with real PDF readers (qpdf and poppler's tools).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "pdf_sample.hh"
#include "tool_support.hh"
#include "typeset/pdf.h"

namespace fs = std::filesystem;
using namespace typeset;

namespace {

// Changes a run's glyphs as a test needs them: a run's glyphs are shared and never changed in place.
template <typename Edit>
void reshape(GlyphRun& run, Edit edit) {
    // The edit works on its own copy, so other runs that share the glyphs keep theirs. Only the
    // glyph data is replaced: the run's text and width stay as they were, and a caller that
    // changes the advances has to correct the width itself.
    ShapedRun shaped = run.shaped.copy();
    edit(shaped);
    run.shaped = GlyphSlice(std::move(shaped));
}

// The fixture loads faces for the roman and italic styles only. The chapter style has no font
// until a test adds one, which the fallback and sharing tests make use of.
const Style kRoman{};
const Style kItalic{false, true, Role::Body};
const Style kChapter{false, false, Role::Chapter};

// Stream buffer iterators take the bytes as they are, where reading with >> would skip white
// space. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path font_path(const char* name) {
    // Without the print font, each name gives the same upright serif file, so the italic style may
    // then look upright.
    const fs::path print = fs::path(TS_RESOURCES) / "fonts" / name;
    return fs::exists(print) ? print : fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
}

using tooltest::Output;

// Error output is joined to normal output, so a warning from a reader ends up in the text that the
// tests search and print.
Output run(const std::string& command) { return tooltest::run_command(command + " 2>&1"); }

// Gives each test its own folder, two faces and a writer that checks its result. The same font
// bytes go into faces_, which shapes the runs, and into files_, which is embedded. The two must
// stay in step, because a run carries glyph numbers that mean something only in the font it was
// shaped with.
class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test name keep tests that run at the same time out of each
        // other's folders. Anything left from an earlier run is removed before use.
        dir_ = fs::temp_directory_path() / ("tessalind-pdf-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        files_ = {{kRoman, read_bytes(font_path("eb-garamond-400-normal.ttf"))},
                  {kItalic, read_bytes(font_path("eb-garamond-400-italic.ttf"))}};
        for (const auto& f : files_) ASSERT_TRUE(add_face(faces_, f.style, f.bytes));
    }
    void TearDown() override {
        if (!std::getenv("TS_KEEP")) fs::remove_all(dir_);  // TS_KEEP leaves the files for a look
    }

    // Builds new assets at each call, so pictures added by one test or one loop round do not reach
    // the next. The default page is 396 by 612 points.
    PdfAssets assets(double width = 396, double height = 612) { return pdf_fonts(width, height, files_); }

    // Writes the pages and returns the file's path; fails the test when the writer refuses.
    std::string write(const PdfAssets& a, const std::vector<Page>& pages, const std::string& title = "Title",
                      const std::string& author = "Author") {
        auto pdf = write_pdf(a, pages, title, author);
        EXPECT_TRUE(pdf.ok()) << (pdf.ok() ? "" : pdf.error());
        if (!pdf.ok()) return {};
        // The counter gives each document of a test its own name, so a second write does not
        // replace the file that the first path points to.
        const fs::path path = dir_ / ("out" + std::to_string(++count_) + ".pdf");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(pdf->data()), static_cast<std::streamsize>(pdf->size()));
        // Both the exit status and the sentence in the report are checked, so each document
        // written through this helper also has to be well formed in its streams.
        const Output check = run("qpdf --check '" + path.string() + "'");
        EXPECT_EQ(check.status, 0) << check.text;
        EXPECT_NE(check.text.find("No syntax or stream encoding errors"), std::string::npos) << check.text;
        return path.string();
    }

    std::string text_of(const std::string& path) { return run("pdftotext -layout '" + path + "' -").text; }

    // y is the baseline, measured down from the top of the page. The default size matches the 11
    // given to faces_.
    GlyphRun line(const std::string& text, double x, double y, const Style& style = kRoman, double size = 11) {
        return pdf_sample::glyph_run(faces_, text, style, size, x, y);
    }

    fs::path dir_;
    std::vector<FaceFile> files_;
    FaceSet faces_{11};
    int count_ = 0;
};

// Turns a stretch of blanks, line ends and page ends into one blank and drops those at both ends:
// "a \n\fb " becomes "a b". Tests can then search across line breaks.
std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\n' || c == '\f') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Gray pixels of one page rendered at 72 pixels per inch, one pixel per point.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    // Rows are stored from the top down, with 0 for black and 255 for white. There is no range
    // check, so x and y must lie inside the page.
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Renders the first page only and reads the picture back. Smoothing is switched off so that a
// black shape gives pure 0 and the paper pure 255 right up to an edge. The output name is fixed,
// so a later call in the same folder replaces the picture, but not a Raster already read.
Raster render(const std::string& pdf, const fs::path& dir) {
    const fs::path stem = dir / "page";
    run("pdftoppm -r 72 -gray -aa no -aaVector no -singlefile '" + pdf + "' '" + stem.string() + "'");
    std::ifstream in(stem.string() + ".pgm", std::ios::binary);
    Raster r;
    std::string magic;
    int max = 0;
    in >> magic >> r.width >> r.height >> max;
    // Exactly one byte separates the header from the pixels. Skipping white space instead would
    // also swallow first pixels whose value happens to be that of a blank or line end.
    in.get();
    r.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
    in.read(reinterpret_cast<char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size()));
    return r;
}

}  // namespace

TEST_F(PdfWriterTest, SampleBookReadsBackInEveryReader) {
    PdfAssets a = assets();
    ASSERT_TRUE(add_pdf_picture(a, pdf_sample::kPngName, pdf_sample::png_with_alpha(60, 40)));
    ASSERT_TRUE(add_pdf_picture(a, pdf_sample::kJpegName, pdf_sample::jpeg(64, 48)));
    const std::string path = write(a, pdf_sample::sample_pages(faces_), "A Sample Book", "Ann Writer");

    // Every font embedded as a subset.
    const std::string fonts = run("pdffonts '" + path + "'").text;
    std::istringstream rows(fonts);
    std::string row;
    int font_rows = 0;
    while (std::getline(rows, row)) {
        if (row.find("CID TrueType") == std::string::npos) continue;
        ++font_rows;
        // The three columns say that the font is embedded, is a subset and has a map back to
        // Unicode.
        EXPECT_NE(row.find("Identity-H       yes yes yes"), std::string::npos) << row;
        // A subset's name starts with six letters and a plus sign, which puts the plus at index 6.
        EXPECT_EQ(row[6], '+') << row;
    }
    EXPECT_EQ(font_rows, 2) << fonts;

    const std::string text = squeeze(text_of(path));
    EXPECT_NE(text.find("It is a truth universally acknowledged, that a single"), std::string::npos) << text;
    EXPECT_NE(text.find("Visit the writer\u2019s own site"), std::string::npos) << text;
    EXPECT_NE(text.find("and a line in italic to close the sample."), std::string::npos) << text;

    // The JPEG keeps its own coding; the PNG becomes samples with a soft mask for its alpha.
    const std::string images = run("pdfimages -list '" + path + "'").text;
    EXPECT_NE(images.find("image      64    48  rgb     3   8  jpeg"), std::string::npos) << images;
    EXPECT_NE(images.find("image      60    40  rgb     3   8  image"), std::string::npos) << images;
    EXPECT_NE(images.find("smask      60    40  gray    1   8  image"), std::string::npos) << images;

    const std::string info = run("pdfinfo '" + path + "'").text;
    EXPECT_NE(info.find("Title:           A Sample Book\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Ann Writer\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       396 x 612 pts"), std::string::npos) << info;
}

TEST_F(PdfWriterTest, SampleToolWritesTwoPagesWithOrWithoutThePrintFonts) {
    // The second folder holds no fonts, so the tool has to manage without them and still give two
    // pages with the same closing words.
    for (const std::string& fonts : {std::string(TS_RESOURCES) + "/fonts", dir_.string()}) {
        const std::string path = (dir_ / "tool.pdf").string();
        const Output tool = run(std::string(TS_TOOL) + " pdf-sample --fonts '" + fonts + "' '" + path + "'");
        ASSERT_EQ(tool.status, 0) << tool.text;
        EXPECT_EQ(run("qpdf --check '" + path + "'").status, 0);
        EXPECT_NE(run("pdfinfo '" + path + "'").text.find("Pages:           2\n"), std::string::npos);
        EXPECT_NE(squeeze(text_of(path)).find("close the sample."), std::string::npos);
    }
    // Leaving out the output path is a usage error, with its own exit status.
    EXPECT_EQ(run(std::string(TS_TOOL) + " pdf-sample").status, 2);
}

TEST_F(PdfWriterTest, MetadataLeavesOutAnEmptyTitleButKeepsAnEmptyAuthor) {
    const std::string path = write(assets(), {Page{}}, "", "");
    const std::string info = run("pdfinfo '" + path + "'").text;
    EXPECT_EQ(info.find("Title:"), std::string::npos) << info;
    // The empty author is looked for in the document's objects, where an empty string and a
    // missing key can be told apart. qpdf writes text strings with a u: in front.
    const std::string json = run("qpdf --json=2 --json-key=qpdf '" + path + "'").text;
    EXPECT_NE(json.find("\"/Author\": \"u:\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"/Title\""), std::string::npos);

    const std::string accented = write(assets(), {Page{}}, "Les Misérables", "Émile");
    const std::string info2 = run("pdfinfo '" + accented + "'").text;
    EXPECT_NE(info2.find("Title:           Les Misérables\n"), std::string::npos) << info2;
    EXPECT_NE(info2.find("Author:          Émile\n"), std::string::npos) << info2;
}

TEST_F(PdfWriterTest, LinkAnnotationsOnlyForUsableRectangles) {
    Page page;
    page.runs.push_back(line("a link", 100, 100));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    // Three of the six survive: the plain link, the one of zero width and the one whose accented
    // letter is written as percent codes. A negative width, a position that is not a number and a
    // right edge that overflows each drop their link. In the overflow row x and width are finite
    // by themselves, so the sum has to be checked too.
    page.links = {{"https://example.com/a", 100, 91.2, 40, 12.1},
                  {"https://example.com/negative", 100, 91.2, -1, 12},
                  {"https://example.com/zero", 150, 50, 0, 10},
                  {"https://example.com/nan", nan, 50, 10, 10},
                  {"https://example.com/overflow", huge, 50, huge, 10},
                  {"https://example.com/caf\xC3\xA9", 10, 10, 5, 5}};
    const std::string path = write(assets(), {page});
    const std::string json = run("qpdf --json=2 --json-key=qpdf '" + path + "'").text;
    auto count = [&](const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t at = json.find(needle); at != std::string::npos; at = json.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"/Subtype\": \"/Link\""), 3u) << json;
    // The closing quote in the needle keeps a short address from matching a longer one that begins
    // the same way.
    EXPECT_EQ(count("u:https://example.com/a\""), 1u);
    EXPECT_EQ(count("u:https://example.com/zero\""), 1u);
    EXPECT_EQ(count("u:https://example.com/caf%C3%A9\""), 1u);
    EXPECT_EQ(count("negative"), 0u);
    EXPECT_EQ(count("nan\""), 0u);
    EXPECT_EQ(count("overflow"), 0u);
    // y downward from the top of a 612-point page: the box runs from 612 - 103.3 up to 612 - 91.2.
    EXPECT_NE(json.find("\"/Rect\": [\n            100,\n            508.7,\n            140,\n            520.8\n"),
              std::string::npos)
        << json;
    // The box starts 50 points down and is 10 high, so it runs from 612 - 60 = 552 up to 562, with
    // both sides at 150.
    EXPECT_NE(json.find("\"/Rect\": [\n            150,\n            552,\n            150,\n            562\n"),
              std::string::npos);
}

TEST_F(PdfWriterTest, ExtractedTextIsTheTextOfTheRuns) {
    Page page;
    // Glyphs in visual order for right-to-left text: the clusters decrease.
    GlyphRun reversed = line("Reversed", 60, 100);
    // Glyphs, advances and clusters are turned round together, because entry i of each belongs to
    // the same glyph. The text stays as it was, and the word must still read forwards.
    reshape(reversed, [](ShapedRun& r) {
        std::reverse(r.glyphs.begin(), r.glyphs.end());
        std::reverse(r.advances.begin(), r.advances.end());
        std::reverse(r.clusters.begin(), r.clusters.end());
    });
    page.runs.push_back(reversed);

    // A ligature stands for two letters; a hyphen glyph stands for a soft hyphen at a line end and for a
    // hyphen elsewhere.
    page.runs.push_back(line("office fluffier", 60, 130));
    page.runs.push_back(line("well-known", 60, 160));
    GlyphRun broken = line("exam", 60, 190);
    GlyphRun hyphen = line("-", 60 + broken.width, 190);
    // The glyph drawn is an ordinary hyphen, but the run's text is a soft hyphen. A reader drops
    // it, so the broken word reads as "exam", while "well-known" keeps its hyphen.
    hyphen.text = "\u00AD";
    page.runs.push_back(broken);
    page.runs.push_back(hyphen);

    // More glyphs than advances: only as many glyphs as advances are drawn.
    GlyphRun cut = line("Shortened", 60, 220);
    // Five advances for nine letters leave "Short", which is why the checks below want "Short "
    // and must not find "Shorte".
    reshape(cut, [](ShapedRun& r) { r.advances.resize(5); });
    page.runs.push_back(cut);

    // Words of one line joined into one text line, with their gaps kept.
    GlyphRun first = line("Two", 60, 250);
    // The gap of 2.75 is a quarter of the 11-point size. It has to survive between runs of two
    // fonts, or the words would read as one.
    GlyphRun second = line("words", 60 + first.width + 2.75, 250, kItalic);
    page.runs.push_back(first);
    page.runs.push_back(second);

    const std::string path = write(assets(), {page});
    const std::string raw = run("pdftotext '" + path + "' -").text;
    const std::string text = squeeze(raw);
    EXPECT_NE(text.find("Reversed office fluffier well-known exam"), std::string::npos) << raw;
    EXPECT_EQ(text.find("exam-"), std::string::npos) << raw;
    EXPECT_NE(text.find("Short "), std::string::npos) << raw;
    EXPECT_EQ(text.find("Shorte"), std::string::npos) << raw;
    EXPECT_NE(text.find("Two words"), std::string::npos) << raw;
}

// Runs marked as reading otherwise read as their mark: pieces of two sizes as one word, a run that
// reads as nothing, and marks that are empty, out of order or reach past the runs are left out.
TEST_F(PdfWriterTest, MarkedRunsReadAsTheirActualText) {
    Page page;
    GlyphRun c = line("C", 60, 100, kRoman, 20);
    GlyphRun hapter = line("HAPTER", 60 + c.width, 100, kRoman, 15.6);
    GlyphRun one = line(" 1", hapter.x + hapter.width, 100, kRoman, 20);
    page.runs = {c, hapter, one};
    // The mark names its first run and a number of runs: 0 and 3 cover the C, the smaller HAPTER
    // and the " 1". Without it the heading would read in capitals.
    page.actual_texts.push_back(ActualText{0, 3, "Chapter 1"});
    GlyphRun initial = line("S", 60, 190, kRoman, 40);
    GlyphRun rest = line("ir", 60 + initial.width + 2, 150);
    GlyphRun next = line("Walter", rest.x + rest.width + 2.75, 150);
    page.runs.push_back(initial);
    page.runs.push_back(rest);
    // The large initial is run 3 and reads as nothing, while run 4, "ir", reads as the whole word.
    // The word then stands on the line of its remaining letters, next to "Walter", and not on the
    // initial's lower baseline.
    page.actual_texts.push_back(ActualText{3, 1, ""});
    page.actual_texts.push_back(ActualText{4, 1, "Sir"});
    page.actual_texts.push_back(ActualText{4, 1, "twice"});     // overlaps the one before: left out
    page.actual_texts.push_back(ActualText{2, 1, "backwards"});  // out of order: left out
    page.runs.push_back(next);
    page.runs.push_back(line("Plain words", 60, 250));
    page.actual_texts.push_back(ActualText{6, 0, "none"});    // no runs: left out
    page.actual_texts.push_back(ActualText{6, 9, "beyond"});  // past the last run: left out

    const std::string path = write(assets(), {page});
    const std::string text = squeeze(run("pdftotext '" + path + "' -").text);
    EXPECT_NE(text.find("Chapter 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Sir Walter"), std::string::npos) << text;
    EXPECT_NE(text.find("Plain words"), std::string::npos) << text;
    for (const char* absent : {"HAPTER", "twice", "backwards", "none", "beyond"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << ": " << text;
}

TEST_F(PdfWriterTest, GlyphAdvancesArePassedOnUnchanged) {
    Page page;
    // Tracked text: letter spacing arrives in the advances (kept below the readers' word-gap guess).
    const double tracking = 0.8;
    GlyphRun tracked = line("Spaced", 100, 100);
    reshape(tracked, [&](ShapedRun& r) {
        for (double& a : r.advances) a += tracking;
    });
    // The run's width must grow with its advances, since the next run is placed from it: six
    // glyphs with 0.8 each add 4.8 points.
    tracked.width += tracking * static_cast<double>(tracked.shaped.size());
    const double last_natural = tracked.shaped.advances().back() - tracking;
    GlyphRun after = line("Next", 100 + tracked.width + 7.5, 100, kItalic);
    page.runs.push_back(tracked);
    page.runs.push_back(after);
    const std::string path = write(assets(), {page});
    const std::string boxes = run("pdftotext -bbox '" + path + "' -").text;
    auto word_box = [&](const std::string& word) {
        const std::size_t at = boxes.find(">" + word + "<");
        const std::size_t start = boxes.rfind("<word", at);
        double x_min = 0, x_max = 0;
        // The starred fields are read and not stored, so the two values are the left and right
        // edges. The caller has to make sure first that the word is there, as a failed search
        // would give no usable start.
        std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\"", &x_min, &x_max);
        return std::pair(x_min, x_max);
    };
    ASSERT_NE(boxes.find(">Spaced<"), std::string::npos) << boxes;
    ASSERT_NE(boxes.find(">Next<"), std::string::npos) << boxes;
    const auto [spaced_min, spaced_max] = word_box("Spaced");
    EXPECT_NEAR(spaced_min, 100, 0.01);
    // A reader's box ends at the last glyph's natural advance, without the spacing after it. The
    // sum takes off the tracked advance and puts back the natural one, which leaves 100 plus the
    // width less 0.8.
    EXPECT_NEAR(spaced_max, 100 + tracked.width - tracked.shaped.advances().back() + last_natural, 0.01);
    EXPECT_NEAR(word_box("Next").first, after.x, 0.01);
}

TEST_F(PdfWriterTest, DrawsAtPagePositionsWithFramesCentredOnTheirEdges) {
    Page page;
    page.rects.push_back({20, 30, 40, 10});                  // a rule: x 20..60, y 30..40 from the top
    page.outlines.push_back({100, 100, 100, 100, 10});       // stroke 95..105 and 195..205
    page.ornaments.push_back({{PathSegment::move_to({0, 0}), PathSegment::line_to({10, 0}),
                               PathSegment::line_to({10, 10}), PathSegment::line_to({0, 10}), PathSegment::close()},
                              250, 20, 2});                  // a square 250..270, 20..40
    page.ornaments.push_back({{PathSegment::move_to({0, 0})}, 300, 300, 1});  // a lone move: nothing
    const std::string path = write(assets(300, 400), {page});
    const Raster r = render(path, dir_);
    ASSERT_EQ(r.width, 300);
    ASSERT_EQ(r.height, 400);
    // Points are taken a pixel or more inside or outside an edge, so rounding at the edge itself
    // cannot change the outcome. For the rule, 21,31 and 58,38 are inside, and 21,42 and 62,31 are
    // outside.
    EXPECT_EQ(r.at(21, 31), 0);
    EXPECT_EQ(r.at(58, 38), 0);
    EXPECT_EQ(r.at(21, 42), 255);
    EXPECT_EQ(r.at(62, 31), 255);
    EXPECT_EQ(r.at(96, 150), 0);   // outer half of the stroke
    EXPECT_EQ(r.at(103, 150), 0);  // inner half
    EXPECT_EQ(r.at(93, 150), 255);
    EXPECT_EQ(r.at(107, 150), 255);
    EXPECT_EQ(r.at(150, 150), 255);  // a frame is not filled
    // The bottom side of the frame is centred on y 200 and covers 195 to 205.
    EXPECT_EQ(r.at(150, 203), 0);
    EXPECT_EQ(r.at(255, 25), 0);
    EXPECT_EQ(r.at(268, 38), 0);
    EXPECT_EQ(r.at(272, 30), 255);
}

// A drawing placed on every page is written once, as one form every use places: 200 uses hold one
// outline, drawn at each place and size; an unusable outline gives no form.
TEST_F(PdfWriterTest, ADrawingUsedManyTimesIsWrittenOnce) {
    // A square of 10 units, far from the drawing's origin.
    const Outline square{PathSegment::move_to({5000, 5000}), PathSegment::line_to({5010, 5000}),
                         PathSegment::line_to({5010, 5010}), PathSegment::line_to({5000, 5010}), PathSegment::close()};
    // A point that is not a number spoils the whole outline. It is placed on all 50 pages to show
    // that such an outline adds no form of its own.
    const Outline broken{PathSegment::move_to({0, 0}), PathSegment::line_to({std::nan(""), 1})};
    std::vector<Page> pages(50);
    for (Page& page : pages) {
        // The offset takes back the drawing's distance from its origin after scaling: 5000 * 2 +
        // 20 - 5000 * 2 = 20. The four squares are 20 points wide and start at 20, 80, 140 and
        // 200.
        for (int i = 0; i < 4; ++i) page.ornaments.push_back({square, 20.0 + 60 * i - 5000 * 2, 20 - 5000 * 2, 2});
        page.ornaments.push_back({broken, 0, 0, 1});
    }
    pages[0].ornaments.push_back({square, 100 - 5000 * 4, 100 - 5000 * 4, 4});  // 100..140 at four times the size
    const std::string path = write(assets(300, 400), pages);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t forms = 0;
    // Counts the forms in the raw bytes of the file. The use at another scale must share the form
    // as well, so size belongs to the placement and not to the form.
    for (std::size_t at = bytes.find("/Subtype/Form"); at != std::string::npos; at = bytes.find("/Subtype/Form", at + 1))
        ++forms;
    EXPECT_EQ(forms, 1u);
    const Raster r = render(path, dir_);
    for (int i = 0; i < 4; ++i) {
        // Points near two opposite corners catch a form that is cut off or shifted, and the one at
        // 42 catches a square that is too wide.
        EXPECT_EQ(r.at(21 + 60 * i, 21), 0) << i;
        EXPECT_EQ(r.at(38 + 60 * i, 38), 0) << i;
        EXPECT_EQ(r.at(42 + 60 * i, 30), 255) << i;
    }
    EXPECT_EQ(r.at(101, 101), 0);
    EXPECT_EQ(r.at(138, 138), 0);
    EXPECT_EQ(r.at(142, 120), 255);
}

TEST_F(PdfWriterTest, GlyphsAreDrawnWithTheirOwnOutlines) {
    // A full stop only inks near its baseline and an l rises well above it: drawn from the wrong glyph
    // outline, the ink would land elsewhere.
    Page page;
    page.runs.push_back(line(".", 50, 100, kRoman, 40));
    page.runs.push_back(line("l", 150, 100, kRoman, 40));
    const Raster r = render(write(assets(300, 200), {page}), dir_);
    // Gives the first and last row with a dark pixel between columns x0 and x1, x1 not included. A
    // range without ink gives 1000 and -1.
    auto ink_rows = [&](int x0, int x1) {
        int top = 1000, bottom = -1;
        for (int y = 0; y < r.height; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (r.at(x, y) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return std::pair(top, bottom);
    };
    const auto [stop_top, stop_bottom] = ink_rows(45, 120);
    const auto [ell_top, ell_bottom] = ink_rows(145, 220);
    // The size is 40 and the baseline is at 100, so 0.2 em is 8 pixels and gives row 92. For the
    // l, 0.6 em is 24 pixels and gives row 76. Row 101 allows a pixel for ink that dips under the
    // baseline.
    EXPECT_GE(stop_top, 92);  // within 0.2 em above the baseline
    EXPECT_LE(stop_bottom, 101);
    EXPECT_LE(ell_top, 76);   // at least 0.6 em above it
    EXPECT_LE(ell_bottom, 101);
}

TEST_F(PdfWriterTest, RulesLieOverPicturesAndUnusablePlacementsAreSkipped) {
    PdfAssets a = assets(300, 400);
    ASSERT_TRUE(add_pdf_picture(a, "photo.jpg", pdf_sample::jpeg(32, 32)));
    Page page;
    // The first picture covers the page. The others have no height, an infinite width and a name
    // that was not added; each is left out by itself, so one JPEG remains in the list.
    page.pictures = {{"photo.jpg", 0, 0, 300, 400},
                     {"photo.jpg", 10, 10, 50, 0},
                     {"photo.jpg", 10, 10, std::numeric_limits<double>::infinity(), 20},
                     {"missing.png", 10, 10, 50, 50}};
    page.rects.push_back({100, 100, 50, 50});
    const std::string path = write(a, {page});
    const Raster r = render(path, dir_);
    EXPECT_EQ(r.at(125, 125), 0);  // the rule over the picture
    const std::string images = run("pdfimages -list '" + path + "'").text;
    std::size_t drawn = 0;
    for (std::size_t at = images.find(" jpeg "); at != std::string::npos; at = images.find(" jpeg ", at + 1)) ++drawn;
    EXPECT_EQ(drawn, 1u) << images;
}

TEST_F(PdfWriterTest, PngPixelsAndAlphaSurviveTheRoundTrip) {
    PdfAssets a = assets(300, 300);
    // Quadrants black, white, mid grey and dark grey, top-left first.
    const std::vector<std::uint8_t> quadrants{0,   0,   0,   255, 255, 255, 255, 255,
                                              128, 128, 128, 255, 64,  64,  64,  255};
    ASSERT_TRUE(add_pdf_picture(a, "quadrants.png", pdf_sample::encode_png(quadrants, 2, 2)));
    // Clear on the left, opaque black on the right.
    const std::vector<std::uint8_t> half{0, 0, 0, 0, 0, 0, 0, 255};
    ASSERT_TRUE(add_pdf_picture(a, "half.png", pdf_sample::encode_png(half, 2, 1)));
    Page page;
    // Each quadrant becomes 50 points wide and high, so 125 and 175 are the middles. The second
    // picture is 100 wide, with its clear half from 0 to 50 and its black half from 50 to 100.
    page.pictures = {{"quadrants.png", 100, 100, 100, 100}, {"half.png", 0, 0, 100, 50}};
    const Raster r = render(write(a, {page}), dir_);
    EXPECT_EQ(r.at(125, 125), 0);
    EXPECT_EQ(r.at(175, 125), 255);
    // The greys may move by 2 on their way through the renderer, while black and white have to be
    // exact.
    EXPECT_NEAR(r.at(125, 175), 128, 2);
    EXPECT_NEAR(r.at(175, 175), 64, 2);
    EXPECT_EQ(r.at(25, 25), 255);  // the clear half shows the white page
    EXPECT_EQ(r.at(75, 25), 0);
}

// A 2 by 2 PNG stored exactly as given: colour type, bit depth, interlacing, palette.
std::vector<std::uint8_t> raw_png(std::uint8_t colour_type, std::uint8_t depth, bool interlaced,
                                  std::vector<std::uint8_t> data, std::vector<std::uint8_t> palette = {}) {
    return pdf_sample::encode_png(data, 2, 2, colour_type, depth, interlaced, palette);
}

TEST_F(PdfWriterTest, PngVariantsKeepTheirPixels) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
    };
    // The same four pixels in five forms of storage, so one set of checks serves them all. In the
    // 16-bit case each sample takes two equal bytes: 128, 128 is 32896, and divided by 257 that is
    // 128 again, so no grey moves when it is cut to eight bits.
    const std::vector<Case> cases{
        {"grey", raw_png(0, 8, false, {0, 255, 128, 64})},
        {"grey with alpha", raw_png(4, 8, false, {0, 255, 255, 255, 128, 255, 64, 255})},
        {"palette", raw_png(3, 8, false, {0, 1, 2, 3}, {0, 0, 0, 255, 255, 255, 128, 128, 128, 64, 64, 64})},
        {"16-bit colour", raw_png(2, 16, false, {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255,
                                                 128, 128, 128, 128, 128, 128, 64, 64, 64, 64, 64, 64})},
        {"interlaced", raw_png(6, 8, true, {0, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 255, 64, 64, 64, 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.png.empty());
        PdfAssets a = assets(300, 300);
        ASSERT_TRUE(add_pdf_picture(a, "p.png", c.png));
        Page page;
        page.pictures = {{"p.png", 100, 100, 100, 100}};
        const Raster r = render(write(a, {page}), dir_);
        EXPECT_EQ(r.at(125, 125), 0);
        EXPECT_EQ(r.at(175, 125), 255);
        EXPECT_NEAR(r.at(125, 175), 128, 2);
        EXPECT_NEAR(r.at(175, 175), 64, 2);
    }
}

TEST_F(PdfWriterTest, PicturesAcceptedOnlyWhenTheyArePngOrJpeg) {
    PdfAssets a = assets();
    const auto png = pdf_sample::png_with_alpha(8, 8);
    const auto jpeg = pdf_sample::jpeg(16, 16);
    EXPECT_TRUE(add_pdf_picture(a, "a.png", png));
    EXPECT_TRUE(add_pdf_picture(a, "b.jpg", jpeg));
    const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    // The content decides and not the name: plain text is refused although its name ends in .png.
    // So are half a PNG, the first 20 bytes of a JPEG and an empty file.
    EXPECT_FALSE(add_pdf_picture(a, "c.png", text));
    EXPECT_FALSE(add_pdf_picture(a, "d.png", std::span(png).first(png.size() / 2)));
    EXPECT_FALSE(add_pdf_picture(a, "e.jpg", std::span(jpeg).first(20)));
    EXPECT_FALSE(add_pdf_picture(a, "f.png", {}));
    // A refused picture leaves no entry behind, so a page that names it has its placement skipped.
    EXPECT_EQ(a.pictures.size(), 2u);
    EXPECT_TRUE(a.pictures.contains("a.png"));
    EXPECT_TRUE(a.pictures.contains("b.jpg"));
}

TEST_F(PdfWriterTest, RefusedFaceIsListedAndItsRunsUseTheRomanBodyFont) {
    std::vector<FaceFile> list = files_;
    // Eleven bytes are far too few for a font. The face is listed as not embedded, and the assets
    // are still usable for the other styles.
    list.push_back({kChapter, {0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3}});
    PdfAssets a = pdf_fonts(396, 612, list);
    ASSERT_EQ(a.unembedded.size(), 1u);
    EXPECT_EQ(a.unembedded[0], kChapter);
    EXPECT_EQ(a.fallback_style, kRoman);
    Page page;
    GlyphRun heading = line("Chapter Heading", 60, 100);
    // Only the style changes. The glyphs were shaped with the roman face, so their numbers fit the
    // roman font that the run falls back to.
    heading.style = kChapter;
    page.runs.push_back(heading);
    const std::string path = write(a, {page});
    EXPECT_NE(squeeze(text_of(path)).find("Chapter Heading"), std::string::npos);
    const std::string fonts = run("pdffonts '" + path + "'").text;
    EXPECT_NE(fonts.find("Regular"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("Italic"), std::string::npos) << fonts;  // unused fonts are not written
}

TEST_F(PdfWriterTest, StylesSharingAFaceFileEmbedItOnce) {
    std::vector<FaceFile> list = files_;
    list.push_back({kChapter, files_[0].bytes});
    PdfAssets a = pdf_fonts(396, 612, list);
    // Equal font bytes give both styles the same entry. The glyphs used by body and heading are
    // then collected in one subset, and the reader lists a single font.
    EXPECT_EQ(a.fonts.at(kChapter), a.fonts.at(kRoman));
    Page page;
    page.runs.push_back(line("Body text", 60, 100));
    GlyphRun heading = line("Heading", 60, 130);
    heading.style = kChapter;
    page.runs.push_back(heading);
    const std::string fonts = run("pdffonts '" + write(a, {page}) + "'").text;
    std::size_t rows = 0;
    for (std::size_t at = fonts.find("CID TrueType"); at != std::string::npos; at = fonts.find("CID TrueType", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 1u) << fonts;
}

TEST_F(PdfWriterTest, PostScriptOutlinedFaceIsEmbeddedAsASubset) {
    const fs::path otf = "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf";
    // The face comes from the system and may be missing, in which case the test is skipped and not
    // failed.
    if (!fs::exists(otf)) GTEST_SKIP() << "no CFF face on this machine";
    const std::vector<FaceFile> list{{kRoman, read_bytes(otf)}};
    // The runs need a face set of their own: glyph numbers from the fixture's fonts would pick
    // other letters in this one.
    FaceSet faces(11);
    ASSERT_TRUE(add_face(faces, kRoman, list[0].bytes));
    PdfAssets a = pdf_fonts(396, 612, list);
    ASSERT_TRUE(a.unembedded.empty());
    Page page;
    page.runs.push_back(pdf_sample::glyph_run(faces, "Bookman in outline", kRoman, 24, 40, 100));
    const std::string path = write(a, {page});
    const std::string fonts = run("pdffonts '" + path + "'").text;
    EXPECT_NE(fonts.find("+URWBookman-Light"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID Type 0C (OT)  Identity-H       yes yes yes"), std::string::npos) << fonts;
    EXPECT_NE(squeeze(text_of(path)).find("Bookman in outline"), std::string::npos);
    const Raster r = render(path, dir_);
    int ink = 0;
    // The rows from 80 to 104 take in the 24-point letters around their baseline at 100.
    for (int y = 80; y < 105; ++y) {
        for (int x = 40; x < 250; ++x) ink += r.at(x, y) < 128;
    }
    EXPECT_GT(ink, 300);  // the glyphs are drawn, not blank boxes of a missing outline
}

TEST_F(PdfWriterTest, FallbackStyleWithoutARomanBodyFace) {
    PdfAssets italic_only = pdf_fonts(396, 612, {files_[1]});
    EXPECT_EQ(italic_only.fallback_style, kItalic);
    Page page;
    GlyphRun run = line("Drawn in italic", 60, 100, kItalic);
    // Shaped in italic and then labelled roman, the run asks for a style that has no font. It
    // falls back to the italic font, where its glyph numbers are right.
    run.style = kRoman;
    page.runs.push_back(run);
    EXPECT_NE(squeeze(text_of(write(italic_only, {page}))).find("Drawn in italic"), std::string::npos);

    // With no font at all, runs are left out and the document is still written.
    PdfAssets none = pdf_fonts(396, 612, {});
    EXPECT_EQ(none.fallback_style, kRoman);
    write(none, {page});
}

TEST_F(PdfWriterTest, AbsurdNumbersNeverMakeAnUnreadableFile) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Page page;
    page.runs.push_back(line("Kept", 60, 100));
    GlyphRun bad = line("Lost", nan, 120);
    page.runs.push_back(bad);
    bad = line("Zero", 60, 140);
    bad.size = 0;
    page.runs.push_back(bad);
    bad = line("Infinite advances", 60, 160);
    // The infinite advance counts as zero, so the glyphs after it keep finite positions and the
    // second word can still be read.
    reshape(bad, [&](ShapedRun& r) { r.advances[2] = inf; });
    page.runs.push_back(bad);
    page.runs.push_back(line("Far away", 1e300, -1e300));
    // The first rule has a position that is not a number. The second is finite but far too large,
    // and its numbers still have to be written in a form that readers accept.
    page.rects = {{nan, 0, 10, 10}, {1e12, 1e12, 1e12, 1e12}};
    page.outlines = {{10, 10, 10, 10, 0}, {10, 10, nan, 10, 1}};
    page.ornaments.push_back({{PathSegment::line_to({10, 10}), PathSegment::line_to({0, 10}), PathSegment::close(),
                               PathSegment::line_to({5, 0})},
                              20, 20, 1});  // lines with no move start at the origin
    page.ornaments.push_back({{PathSegment::move_to({0, 0}), PathSegment::line_to({nan, 1})}, 0, 0, 1});
    // The main check sits inside write: whatever is left out or held back, qpdf must find no error
    // in the file.
    const std::string path = write(assets(), {page});
    const std::string text = squeeze(text_of(path));
    EXPECT_NE(text.find("Kept"), std::string::npos) << text;
    EXPECT_EQ(text.find("Lost"), std::string::npos) << text;
    EXPECT_NE(text.find("advances"), std::string::npos) << text;  // an infinite advance moves nothing
}

TEST_F(PdfWriterTest, UnusablePageSizeIsRefusedWithItsNumbers) {
    struct Case {
        double width, height;
        const char* message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // One unusable side is enough for a refusal, and the message gives both sides with one
    // decimal, or in exponent form when very large. The last two rows show that a positive size
    // can be refused as well.
    for (const Case& c : {Case{0, 666, "page size (0.0, 666.0) is not usable"},
                          Case{396.5, -1, "page size (396.5, -1.0) is not usable"},
                          Case{1e300, 612, "page size (1e+300, 612.0) is not usable"},
                          Case{inf, 612, "page size (inf, 612.0) is not usable"}}) {
        auto pdf = write_pdf(pdf_fonts(c.width, c.height, files_), {Page{}}, "T", "A");
        ASSERT_FALSE(pdf.ok());
        EXPECT_EQ(pdf.error(), c.message);
    }
    // A book without pages never meets the check.
    EXPECT_TRUE(write_pdf(pdf_fonts(0, 666, files_), {}, "T", "A").ok());
}

// A JPEG is embedded as it is, so one whose image data does not decode to its end is refused: readers
// (qpdf among them) reject the stream, although the decoder alone pads the missing rows and warns.
TEST_F(PdfWriterTest, JpegIsAcceptedOnlyWhenAllOfItsImageDataDecodes) {
    const auto jpeg = pdf_sample::jpeg(64, 48);
    // Makes sure that the file is long enough for the cuts below to fall in the image data and not
    // in the header, which would test something else.
    ASSERT_GT(jpeg.size(), 800u);
    std::vector<std::uint8_t> padded = jpeg;
    padded.insert(padded.end(), 100, 0);  // bytes after the end marker are never read
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    // The end marker is the last two bytes, so the final row loses nothing but the marker and is
    // still refused. The cuts at 60 percent and 40 bytes before the end leave a header that reads
    // well, so a check of the header alone would let them through.
    const std::vector<Case> cases{
        {"whole", jpeg, true},
        {"with bytes after its end", padded, true},
        {"cut in its header", {jpeg.begin(), jpeg.begin() + 20}, false},
        {"cut early in its image data", {jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 6 / 10)}, false},
        {"cut late in its image data", {jpeg.begin(), jpeg.end() - 40}, false},
        {"without its end marker", {jpeg.begin(), jpeg.end() - 2}, false},
    };
    for (const Case& c : cases) {
        PdfAssets a = assets();
        EXPECT_EQ(add_pdf_picture(a, "photo.jpg", c.bytes), c.accepted) << c.what;
        Page page;
        // The page places the picture in the refused cases too. The name is then unknown to the
        // assets, and the document has to come out well formed without it.
        page.pictures = {{"photo.jpg", 0, 0, 300, 400}};
        write(a, {page});  // passes qpdf --check, which decodes the JPEG streams
    }
}
