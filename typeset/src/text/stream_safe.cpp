// The parts a text is shaped in: no part holds a long run of marks, whatever joiners the text holds.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "typeset/text.h"

namespace typeset {
namespace {

constexpr UChar32 kGraphemeJoiner = 0x034F;
constexpr std::size_t kNone = std::size_t(-1);

// What the shaper attaches to a base or passes over when it looks back for one: the non-starters,
// the marks of combining class 0 (U+20DD, U+0F7F, variation selectors) and the default ignorables.
bool is_mark(UChar32 c) {
    if (u_getCombiningClass(c) != 0) return true;
    switch (u_charType(c)) {
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
            return true;
        default:
            return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

// The marks of a character's compatibility decomposition: at its start, at its end, and whether it
// holds nothing else.
struct Marks {
    std::size_t leading = 0;
    std::size_t trailing = 0;
    bool only = false;
};

// `scratch` is reused from character to character.
Marks classify(UChar32 c, const icu::Normalizer2* nfkd, icu::UnicodeString& scratch) {
    if (!nfkd || !nfkd->getDecomposition(c, scratch)) {
        const bool mark = is_mark(c);
        return {mark ? 1u : 0u, mark ? 1u : 0u, mark};
    }
    Marks n;
    std::size_t count = 0, run = 0;
    bool base_seen = false;
    for (int32_t i = 0; i < scratch.length(); i = scratch.moveIndex32(i, 1)) {
        ++count;
        if (is_mark(scratch.char32At(i))) {
            ++run;
        } else {
            if (!base_seen) n.leading = run;
            base_seen = true;
            run = 0;
        }
    }
    if (!base_seen) n.leading = run;
    n.trailing = run;
    n.only = !base_seen && count > 0;
    return n;
}

}  // namespace

std::vector<ShapingCut> shaping_cuts(std::string_view text) {
    std::vector<ShapingCut> cuts;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) nfkd = nullptr;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    icu::UnicodeString scratch;
    std::size_t part = 0;          // where the current part begins
    std::size_t run = 0;           // marks in a row after the base or the part's leading joiner
    std::size_t joiner = kNone;    // the text's last joiner inside that run
    std::size_t after_joiner = 0;  // the marks of the run after it
    for (std::int32_t i = 0; i < length;) {
        const auto at = std::size_t(i);
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0x80) {  // ASCII, the common case, and invalid bytes, without a lookup
            run = 0;
            joiner = kNone;
            continue;
        }
        if (c == kGraphemeJoiner) {
            if (at == part) continue;  // the part's own leading joiner
            if (run >= kMostNonStarters) {
                cuts.push_back({at, false});
                part = at;
                run = 0;
                joiner = kNone;
            } else {
                ++run;
                joiner = at;
                after_joiner = 0;
            }
            continue;
        }
        const Marks n = classify(c, nfkd, scratch);
        if (run + n.leading > kMostNonStarters && joiner != kNone) {
            cuts.push_back({joiner, false});
            part = joiner;
            run = after_joiner;
            joiner = kNone;
        }
        if (run + n.leading > kMostNonStarters) {
            cuts.push_back({at, true});
            part = at;
            run = 0;
        }
        if (n.only) {
            run += n.leading;
            after_joiner += n.leading;
        } else {
            run = n.trailing;
            joiner = kNone;
        }
    }
    return cuts;
}

std::vector<std::size_t> stream_safe_joins(std::string_view text) {
    std::vector<std::size_t> joins;
    for (const ShapingCut& cut : shaping_cuts(text))
        if (cut.joiner_added) joins.push_back(cut.at);
    return joins;
}

}  // namespace typeset
