// Break items from shaped words, with hyphenation points from Liang's English patterns (libhyphen).
#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "linebreak/patterns.hh"
#include "typeset/linebreak.h"
#include "typeset/result.h"

namespace typeset {
namespace {

// Fewest characters before the first and after the last hyphenation point: "a-" and "-ly" read badly.
constexpr std::size_t kMinBefore = 2;
constexpr std::size_t kMinAfter = 3;

// Letters are the ASCII letters and, from U+00AA up, the characters with the Alphabetic property.
bool is_letter(UChar32 c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c >= 0xAA && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

// The word in lower case, one character for one (simple case mapping keeps character positions), or
// nothing when it holds anything but letters or is not valid UTF-8.
std::optional<std::string> lower_letters(std::string_view word, std::size_t& characters) {
    std::string lower;
    lower.reserve(word.size() + 4);
    characters = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
    const std::int32_t length = static_cast<std::int32_t>(word.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !is_letter(c)) return std::nullopt;
        const UChar32 l = u_tolower(c);
        char buf[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, l);
        lower.append(buf, static_cast<std::size_t>(n));
        ++characters;
    }
    return lower;
}

std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    for (char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

double advance_sum(std::span<const double> advances, std::size_t start, std::size_t end) {
    double w = 0;
    for (std::size_t g = start; g < end; ++g) w += advances[g];
    return w;
}

// The points of one word by the patterns, as `Hyphenator::points` describes them.
std::vector<std::size_t> find_points(HyphenDict* dict, std::string_view word) {
    std::size_t n = 0;
    const std::optional<std::string> lower = lower_letters(word, n);
    if (!lower || n < kMinBefore + kMinAfter) return {};

    // libhyphen marks odd digits after each character, counted in characters for a UTF-8 dictionary.
    std::string marks(lower->size() + 5, '\0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate3(dict, lower->c_str(), static_cast<int>(lower->size()), marks.data(),
                          nullptr, &rep, &pos, &cut, kMinBefore, kMinAfter, kMinBefore, kMinAfter);
    // English patterns have no replacement rules, but the library may still hand back these arrays.
    if (rep) {
        for (std::size_t i = 0; i < lower->size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);

    std::vector<std::size_t> points;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t at = i + 1;  // characters before the point
        if ((marks[i] & 1) && at >= kMinBefore && n - at >= kMinAfter) points.push_back(at);
    }
    return points;
}

struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const noexcept { return std::hash<std::string_view>{}(word); }
};

}  // namespace

struct Hyphenator::Dictionary {
    // The loaded patterns are only read while hyphenating, so Hyphenators of one job on several threads
    // share them.
    std::shared_ptr<HyphenDict> patterns;
    // The points of every word met so far: a book repeats most of its words, and a job lays it out twice.
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> known;
};

Hyphenator::Hyphenator() = default;
Hyphenator::~Hyphenator() = default;
Hyphenator::Hyphenator(Hyphenator&&) noexcept = default;
Hyphenator& Hyphenator::operator=(Hyphenator&&) noexcept = default;

namespace {

std::shared_ptr<HyphenDict> load_english() {
    // libhyphen reads patterns from a stream; a read-only memory stream over the embedded text needs no
    // file.
    const std::span<const char> text = linebreak::english_patterns();
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!stream) throw InvariantError("the hyphenation patterns could not be opened");
    HyphenDict* dict = hnj_hyphen_load_file(stream);
    std::fclose(stream);
    if (!dict) throw InvariantError("the hyphenation patterns could not be read");
    return std::shared_ptr<HyphenDict>(dict, hnj_hyphen_free);
}

}  // namespace

Hyphenator Hyphenator::english() {
    // The built-in patterns are part of the program and only ever read, so they are loaded once, on
    // first use, for every job on every thread: loading them took longer than setting a chapter's
    // paragraphs. What a job learns (its word memory) stays its own.
    static const std::shared_ptr<HyphenDict> patterns = load_english();
    Hyphenator h;
    h.dict_ = std::make_unique<Dictionary>();
    h.dict_->patterns = patterns;
    return h;
}

Hyphenator Hyphenator::sharing_patterns() const {
    Hyphenator h;
    if (!dict_) return h;
    h.dict_ = std::make_unique<Dictionary>();
    h.dict_->patterns = dict_->patterns;
    return h;
}

bool Hyphenator::loaded() const { return dict_ != nullptr; }

std::vector<std::size_t> Hyphenator::points(std::string_view word) const {
    const std::span<const std::size_t> found = known_points(word);
    return {found.begin(), found.end()};
}

std::span<const std::size_t> Hyphenator::known_points(std::string_view word) const {
    // Fewer bytes than the minimums means fewer characters too: most words of a book end here.
    if (!dict_ || word.size() < kMinBefore + kMinAfter) return {};
    auto it = dict_->known.find(word);
    if (it == dict_->known.end()) it = dict_->known.emplace(std::string(word), find_points(dict_->patterns.get(), word)).first;
    return it->second;
}

std::vector<BreakItem> hyphenate_items(std::span<const BreakWord> words, double space_width,
                                       double hyphen_width, bool hyphenate, const Hyphenator& patterns) {
    std::vector<BreakItem> items;
    items.reserve(words.size() + words.size() / 4);
    for (std::size_t w = 0; w < words.size(); ++w) {
        const BreakWord& word = words[w];
        const std::size_t glyphs = word.advances.size();

        std::span<const std::size_t> points;
        if (hyphenate) points = patterns.known_points(word.text);
        // Character positions are glyph positions only when every character is one glyph; a ligature
        // or a decomposed character switches hyphenation off for the word.
        if (!points.empty() && character_count(word.text) != glyphs) points = {};

        std::size_t from = 0;
        for (std::size_t at : points) {
            items.push_back(BreakItem{w, from, at, advance_sum(word.advances, from, at), 0.0, hyphen_width,
                                      BreakKind::Hyphen});
            from = at;
        }
        BreakItem last{w, from, glyphs, advance_sum(word.advances, from, glyphs), 0.0, 0.0,
                       BreakKind::Never};
        if (w + 1 == words.size()) {
            last.kind = BreakKind::Forced;
        } else if (word.space_after) {
            last.kind = BreakKind::Space;
            last.glue = space_width;
        }
        items.push_back(last);
    }
    return items;
}

}  // namespace typeset
