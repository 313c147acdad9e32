// Unicode's stream-safe text format: no more than 30 non-starters in a row, a COMBINING GRAPHEME
// JOINER (a starter that draws nothing) put in before the one that would make 31.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "typeset/text.h"

namespace typeset {
namespace {

// The non-starters of a character's compatibility decomposition: at its start, at its end, and
// whether it holds nothing else.
struct NonStarters {
    std::size_t leading = 0;
    std::size_t trailing = 0;
    bool only = false;
};

// `scratch` is reused from character to character.
NonStarters classify(UChar32 c, const icu::Normalizer2* nfkd, icu::UnicodeString& scratch) {
    if (!nfkd || !nfkd->getDecomposition(c, scratch)) {
        const bool non_starter = u_getCombiningClass(c) != 0;
        return {non_starter ? 1u : 0u, non_starter ? 1u : 0u, non_starter};
    }
    NonStarters n;
    std::size_t count = 0, run = 0;
    bool starter_seen = false;
    for (int32_t i = 0; i < scratch.length(); i = scratch.moveIndex32(i, 1)) {
        ++count;
        if (u_getCombiningClass(scratch.char32At(i)) != 0) {
            ++run;
        } else {
            if (!starter_seen) n.leading = run;
            starter_seen = true;
            run = 0;
        }
    }
    if (!starter_seen) n.leading = run;
    n.trailing = run;
    n.only = !starter_seen && count > 0;
    return n;
}

}  // namespace

std::vector<std::size_t> stream_safe_joins(std::string_view text) {
    std::vector<std::size_t> joins;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) nfkd = nullptr;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    icu::UnicodeString scratch;
    std::size_t run = 0;  // non-starters in a row so far
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0x80) {  // ASCII, the common case, and invalid bytes, without a lookup
            run = 0;
            continue;
        }
        const NonStarters n = classify(c, nfkd, scratch);
        if (run + n.leading > kMostNonStarters) {
            joins.push_back(std::size_t(at));
            run = 0;
        }
        run = n.only ? run + n.leading : n.trailing;
    }
    return joins;
}

}  // namespace typeset
