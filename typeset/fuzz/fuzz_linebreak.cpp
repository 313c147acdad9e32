// Any bytes as a stretch of words: hyphenation takes any text, and the breaker's lines always cover the
// items contiguously, with or without first-line slots.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "typeset/linebreak.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Loaded once for the whole fuzzing run; the engine loads one per job.
    static const typeset::Hyphenator patterns = typeset::Hyphenator::english();
    const double measure = 10 + data[0];
    const std::size_t slots = data[1] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) texts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // One glyph per character, its advance taken from the lead byte.
    std::vector<std::vector<double>> advances;
    for (const std::string& t : texts) {
        std::vector<double> a;
        for (unsigned char c : t)
            if ((c & 0xC0) != 0x80) a.push_back(2 + c % 9);
        advances.push_back(std::move(a));
    }
    std::vector<typeset::BreakWord> words;
    for (std::size_t w = 0; w < texts.size(); ++w)
        words.push_back(typeset::BreakWord{advances[w], texts[w], ((data[1] >> (w % 8)) & 1) != 0});

    const auto items = typeset::hyphenate_items(words, 3, 3.5, true, patterns);
    typeset::LineWidths widths;
    for (std::size_t s = 0; s < slots; ++s) widths.lines.push_back(typeset::LineSlot{5.0 * s, measure - 5.0 * s});
    widths.rest = typeset::LineSlot{0, measure};
    const auto lines = typeset::break_paragraph(items, widths, data[0] % 16, 3);

    std::size_t next = 0;
    for (const typeset::LineBox& line : lines) {
        if (line.start != next || line.end <= line.start) std::abort();
        next = line.end;
    }
    if (next != items.size() || (!lines.empty() && !lines.back().last)) std::abort();
    return 0;
}
