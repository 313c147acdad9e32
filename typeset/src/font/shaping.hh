// What the shaper has been given on this thread, for tests that count shaping work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace typeset {

struct ShaperLoad {
    std::uint64_t calls = 0;            // texts handed to the shaper
    std::size_t most_characters = 0;    // the most characters one of them held
    bool keep_texts = false;            // when set, each text is kept in `texts` as it was handed over
    std::vector<std::u32string> texts;
};

// This thread's counts; a test resets them by assigning a fresh ShaperLoad.
ShaperLoad& shaper_load();

}  // namespace typeset
