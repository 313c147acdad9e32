// Finding how much of a text fits, by shaping a few candidates near a guess rather than every one.
#pragma once

#include <algorithm>
#include <cstddef>

namespace typeset {

// The last index in [lo, hi] at which `fits` holds, given that it holds at `lo` (which is never asked)
// and that once it fails it fails at every later index. The search starts at `guess` and doubles its
// steps from there, then halves between the last index seen to fit and the first seen to fail: a guess
// within one of the answer costs two calls, a guess k away about 2 log k.
template <typename Fits>
std::size_t last_fitting(std::size_t lo, std::size_t hi, std::size_t guess, Fits&& fits) {
    if (hi <= lo) return lo;
    guess = std::clamp(guess, lo, hi);
    std::size_t good = lo, bad = hi + 1;  // `bad` past `hi`: no failure seen yet
    if (guess > lo) (fits(guess) ? good : bad) = guess;
    if (bad > hi) {
        for (std::size_t step = 1; good < hi; step *= 2) {
            const std::size_t probe = std::min(hi, good + step);
            if (!fits(probe)) {
                bad = probe;
                break;
            }
            good = probe;
        }
    } else {
        for (std::size_t step = 1; bad - good > 1; step *= 2) {
            const std::size_t probe = bad - std::min(step, bad - good - 1);
            if (fits(probe)) {
                good = probe;
                break;
            }
            bad = probe;
        }
    }
    while (bad <= hi && bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    return good;
}

}  // namespace typeset
