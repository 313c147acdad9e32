// Work shared across threads: ordered delivery from the pool, and output that is the same byte for byte
// whatever the number of threads, for the fixture books and a longer book with running heads, drop
// capitals and pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <thread>

#include "typeset/book.h"
#include "typeset/raster.h"
#include "typeset/threads.h"
#include "work/pool.hh"

namespace typeset {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so results can be compared exactly. A file that
// cannot be opened gives an empty string and no error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Restores the default thread count however a test ends.
struct Threads {
    // The setting lasts as long as the object, so a loop that declares one per turn is back at the
    // default before the next turn sets its own count.
    explicit Threads(unsigned n) { set_call_threads(n); }
    ~Threads() { set_call_threads(0); }
};

TEST(WorkOrdered, DeliversInOrderWithABoundedWindow) {
    for (unsigned threads : {1u, 2u, 8u}) {
        work::TaskGroup group(threads);
        // `alive` counts items begun but not yet delivered, and `most` keeps its highest value.
        // Both are atomic because several threads may be making items at once.
        std::atomic<int> alive{0}, most{0};
        std::vector<std::size_t> seen;
        std::mt19937 rng(threads);
        std::vector<int> delay(300);
        for (int& d : delay) d = int(rng() % 200);
        work::ordered<std::size_t>(
            group, delay.size(), 5,
            [&](std::size_t i) {
                // Counted before the sleep and lowered only at delivery, so finished items waiting
                // their turn take up the window as well.
                const int now = ++alive;
                // Raises `most` to `now` if it is lower. A failed exchange loads the current value
                // into `m`: with now = 4 and another thread storing 5 first, 4 > 5 is false and
                // the loop stops.
                for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
                }
                // Uneven sleeps let a later item finish before an earlier one, which is what puts
                // the ordering to the test.
                std::this_thread::sleep_for(std::chrono::microseconds(delay[i]));
                return i;
            },
            [&](std::size_t i, std::size_t&& v) {
                EXPECT_EQ(i, v);
                seen.push_back(v);
                --alive;
                return true;
            });
        ASSERT_EQ(seen.size(), delay.size()) << threads;
        for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
        // Eight threads could begin eight items at once, so this holds only if the window, not the
        // thread count, sets the limit.
        EXPECT_LE(most.load(), 5) << threads;
    }
}

TEST(WorkOrdered, AFailureComesInItsPlaceAndStopsTheRest) {
    for (unsigned threads : {1u, 4u}) {
        work::TaskGroup group(threads);
        std::atomic<int> made{0};
        std::vector<std::size_t> seen;
        EXPECT_THROW(work::ordered<int>(
                         group, 100, 4,
                         [&](std::size_t i) -> int {
                             ++made;
                             if (i == 10) throw std::runtime_error("page 10");
                             return int(i);
                         },
                         [&](std::size_t i, int&&) {
                             seen.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_EQ(seen.size(), 10u);
        // Ten items delivered, plus at most four in the window, items 10 to 13, make 14.
        EXPECT_LE(made.load(), 10 + 4);  // nothing is made past the window
        // The same group is used again, which shows that it still takes work after an item has
        // thrown.
        seen.clear();
        work::ordered<int>(
            group, 100, 4, [](std::size_t i) { return int(i); },
            [&](std::size_t i, int&&) {
                seen.push_back(i);
                return i < 20;
            });
        // Item 20 is recorded before the consumer returns false, so items 0 to 20 make 21
        // deliveries.
        EXPECT_EQ(seen.size(), 21u);
    }
}

// A novel-like book: contents, then chapters of generated prose with pictures, one of them wrapped,
// and scene breaks; with the opener style's initials, the walk must set some paragraphs itself.
std::string long_book(int chapters) {
    static const char* words[] = {"the",   "lantern", "road",  "walked", "under", "silver", "morning", "quietly",
                                  "gate",  "village", "hinge", "before", "ahead", "answer", "remember", "distance",
                                  "Ada's", "light",   "were",  "and",    "of",    "a",      "beyond",  "unreasonable"};
    // A fixed seed gives the same book on every call, so a failure can be repeated with the same
    // text.
    std::mt19937 rng(7);
    std::string blocks =
        R"({"type": "titlePage", "title": "The Lantern Road", "author": "Mara Quill"},)"
        R"({"type": "matterBreak", "title": "Contents", "kind": "contents"},)";
    for (int c = 1; c <= chapters; ++c) {
        blocks += R"({"type": "chapterBreak", "id": "c)" + std::to_string(c) + R"(", "heading": "Chapter )" +
                  std::to_string(c) + R"(", "subheading": "On the road"},)";
        for (int p = 0; p < 14; ++p) {
            std::string text;
            const int n = 30 + int(rng() % 90);
            for (int w = 0; w < n; ++w) text += std::string(w ? " " : "") + words[rng() % std::size(words)];
            blocks += R"({"type": "paragraph", "runs": [{"text": ")" + text + R"(."}, {"text": " in italic", "italic": true}]},)";
            if (p == 3) blocks += R"({"type": "image", "name": "known.png", "alt": "", "placement": "wrapRight"},)";
            if (p == 6) blocks += R"({"type": "image", "name": "known.png", "alt": "", "placement": "half"},)";
            if (p == 9) blocks += R"({"type": "sceneBreak", "text": "* * *"},)";
        }
    }
    // Each block is written with a comma after it, and JSON allows none before the closing
    // bracket. The contents block leaves one to remove even when there are no chapters.
    blocks.pop_back();
    return R"({"title": "The Lantern Road", "author": "Mara Quill", "wordCount": 1000, "blocks": [)" + blocks + "]}";
}

// Gives each test its own folder with a one-picture bundle, and three books as pairs of document
// and style JSON. Tests pick them by position: 0 is the plain fixture, 1 the opener fixture and 2
// the generated twelve-chapter book, so a new one belongs at the end.
class ParallelOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("work-parallel-" + std::to_string(rd()));
        fs::create_directories(root / "bundle" / "images");
        Pixmap p{40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 0)};
        for (std::size_t i = 0; i < p.bytes.size(); i += 4) {
            // The cast keeps the low eight bits, so this channel climbs in steps of 4 and starts
            // again every 64 pixels.
            p.bytes[i] = std::uint8_t(i);
            p.bytes[i + 1] = 120;
            p.bytes[i + std::size_t(pixmap_alpha_index())] = 255;
        }
        auto png = encode_png(p);
        // The temporary stream closes at the end of this statement, so the picture is complete on
        // disk before a test reads it.
        std::ofstream(root / "bundle" / "images" / "known.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        const fs::path data = fs::path(TS_TEST_DATA) / "layout";
        books = {{slurp(data / "book.json"), slurp(data / "style.json")},
                 {slurp(data / "opener-book.json"), slurp(data / "opener-style.json")},
                 {long_book(12), slurp(data / "opener-style.json")}};
    }
    void TearDown() override { fs::remove_all(root); }

    struct Preview {
        std::vector<std::string> names;
        std::vector<std::string> files;  // each file's bytes as the callback found them
        std::vector<std::uint64_t> reported;
    };

    // Draws pages into a folder of their own and records each report. Files are read inside the
    // callback, so a page reported before it was fully written would show up as different bytes.
    // `files[i]` belongs to `reported[i]`, and an empty `wanted` asks for the whole book.
    Preview preview(const std::string& document, const std::string& style, const std::string& folder, double ppi,
                    std::vector<std::uint64_t> wanted = {}) {
        const fs::path dir = root / folder;
        fs::create_directories(dir);
        Preview out;
        auto r = render_preview(document, style, TS_RESOURCES, root / "bundle", ppi, wanted, dir,
                                [&](std::uint64_t, std::uint64_t page, const std::string& name) {
                                    out.reported.push_back(page);
                                    out.files.push_back(slurp(dir / name));
                                });
        EXPECT_TRUE(r) << (r ? "" : r.error());
        if (r) out.names = r->names;
        return out;
    }

    fs::path root;
    std::vector<std::pair<std::string, std::string>> books;
};

TEST_F(ParallelOutput, PdfIsTheSameByteForByteOnAnyNumberOfThreads) {
    for (const auto& [document, style] : books) {
        std::vector<std::vector<std::uint8_t>> pdfs;
        for (unsigned threads : {1u, 3u, 8u}) {
            Threads t(threads);
            std::vector<std::string> warnings;
            auto pdf = render_pdf(document, style, TS_RESOURCES, root / "bundle", warnings);
            ASSERT_TRUE(pdf) << pdf.error();
            pdfs.push_back(*pdf);
        }
        // Three empty results would be equal too, so the size is checked first.
        EXPECT_GT(pdfs[0].size(), 1000u);
        EXPECT_TRUE(pdfs[0] == pdfs[1]);
        EXPECT_TRUE(pdfs[0] == pdfs[2]);
    }
}

TEST_F(ParallelOutput, PageImagesAreTheSameAndArriveInOrderWhole) {
    int k = 0;
    for (const auto& [document, style] : books) {
        std::vector<Preview> runs;
        for (unsigned threads : {1u, 3u, 8u}) {
            Threads t(threads);
            // Each book and thread count gets its own folder, such as b2-8, so no run can read a
            // page left by another.
            runs.push_back(preview(document, style, "b" + std::to_string(k) + "-" + std::to_string(threads), 60));
        }
        const Preview& one = runs[0];
        ASSERT_FALSE(one.names.empty());
        for (std::size_t i = 0; i < one.reported.size(); ++i) EXPECT_EQ(one.reported[i], i + 1);
        for (const Preview& other : runs) {
            EXPECT_EQ(other.names, one.names);
            EXPECT_EQ(other.reported, one.reported);  // page order, every page
            // Fatal, because the loop below indexes both lists by the length of the first.
            ASSERT_EQ(other.files.size(), one.files.size());
            for (std::size_t i = 0; i < one.files.size(); ++i) {
                // Complete when reported, and the same bytes: the same pixels, encoded the same way.
                EXPECT_TRUE(other.files[i] == one.files[i]) << "page " << i + 1;
            }
        }
        ++k;
    }
}

TEST_F(ParallelOutput, ChosenPagesWithRepeatsKeepTheirOrder) {
    const auto& [document, style] = books[2];
    Threads t(4);
    // Pages count from 1, so 0 names none, and 999 lies past the end of the book. Both are
    // dropped, while the repeated 3 is drawn and reported twice.
    const std::vector<std::uint64_t> wanted{9, 3, 3, 0, 12, 1, 999, 2};
    Preview p = preview(document, style, "chosen", 50, wanted);
    EXPECT_EQ(p.reported, (std::vector<std::uint64_t>{9, 3, 3, 12, 1, 2}));
    EXPECT_EQ(p.files[1], p.files[2]);
}

TEST_F(ParallelOutput, AFailingPageEndsThePreviewAfterThePagesBeforeIt) {
    // The folder vanishes while the book is drawn: pages reported stay in order and the error names
    // the first file that could not be written.
    const auto& [document, style] = books[2];
    Threads t(4);
    const fs::path dir = root / "vanishing";
    fs::create_directories(dir);
    std::vector<std::uint64_t> reported;
    auto r = render_preview(document, style, TS_RESOURCES, root / "bundle", 50, {}, dir,
                            [&](std::uint64_t, std::uint64_t page, const std::string&) {
                                reported.push_back(page);
                                // Runs while page 4 is being reported, so page 5 is the first that
                                // finds no folder. Later pages may already be drawn on other
                                // threads, but they must neither be reported nor replace the
                                // error.
                                if (page == 4) fs::remove_all(dir);
                            });
    ASSERT_FALSE(r);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the system's wording open.
    EXPECT_EQ(r.error().rfind("page-00005.png: ", 0), 0u) << r.error();
    EXPECT_EQ(reported, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST_F(ParallelOutput, ALiveSampleIsNotQueuedBehindAWholeBook) {
    // A whole book at a large size keeps every worker busy for a long while; a one-page sample started
    // once the book is under way finishes while the book still has pages to make. Order, not time: on a
    // busy machine both take longer, but a sample queued behind the book would only finish after it.
    const auto& [book, style] = books[2];
    const auto& [sample, sample_style] = books[0];
    fs::create_directories(root / "whole");
    fs::create_directories(root / "sample");
    std::atomic<std::size_t> book_pages_done{0};
    std::promise<void> book_started;
    // Named captures: clang 14 cannot capture structured bindings.
    auto whole = std::async(std::launch::async, [&, &book = book, &style = style] {
        auto r = render_preview(book, style, TS_RESOURCES, root / "bundle", 300, {}, root / "whole",
                                [&](std::uint64_t, std::uint64_t, const std::string&) {
                                    // Only the first page sees 0 here. A promise can be fulfilled
                                    // once, and a second `set_value` would throw.
                                    if (book_pages_done.fetch_add(1) == 0) book_started.set_value();
                                });
        // If the book fails before its first page, this still releases the wait below, which would
        // otherwise block for good.
        if (book_pages_done == 0) book_started.set_value();
        return r ? r->names.size() : 0;
    });
    book_started.get_future().wait();
    auto r = render_preview(sample, sample_style, TS_RESOURCES, root / "bundle", 96, {3}, root / "sample", nullptr);
    // Read before `whole.get()`, which waits for the book to end; afterwards the count would equal
    // `pages` and prove nothing.
    const std::size_t done_when_sample_finished = book_pages_done;
    const std::size_t pages = whole.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_GT(pages, 20u);
    EXPECT_LT(done_when_sample_finished, pages) << "the sample finished only after the whole book";
}

}  // namespace
}  // namespace typeset
