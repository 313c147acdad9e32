// The style sweep of the tests over many more seeded styles: every field and range the print setup
// allows, each laid out from a short manuscript and checked page by page by the real ink of its glyphs
// and drawings. Prints, for each check, how many styles break it, an example of each, and the time a
// style takes. TS_SWEEP_STYLES sets how many styles (default 400), TS_SWEEP_FIRST the first seed, and
// TS_SWEEP_ALL=1 prints every fault.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "style_sweep.hh"

int main() {
    using namespace typeset;
    const char* env_resources = std::getenv("TS_RESOURCES");
    const std::string resources = env_resources && *env_resources ? env_resources : "build/resources/print";
    const char* env_count = std::getenv("TS_SWEEP_STYLES");
    const char* env_first = std::getenv("TS_SWEEP_FIRST");
    const std::uint64_t count = env_count ? std::strtoull(env_count, nullptr, 10) : 400;
    const std::uint64_t first = env_first ? std::strtoull(env_first, nullptr, 10) : 10000;
    const bool all = std::getenv("TS_SWEEP_ALL") != nullptr;
    const Document document = sweep::manuscript();

    std::map<std::string, std::size_t> styles_with;
    std::map<std::string, std::string> example;
    std::size_t pages = 0, failed_styles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const PrintStyle style = sweep::random_style(seed);
        auto swept = sweep::check_style(document, style, resources);
        if (!swept) {
            std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), swept.error().c_str());
            ++failed_styles;
            continue;
        }
        pages += swept->pages;
        std::set<std::string> seen;
        for (const sweep::Fault& f : swept->faults) {
            if (all) std::printf("seed %llu: %s: %s\n", static_cast<unsigned long long>(seed), f.check.c_str(), f.text.c_str());
            if (!seen.insert(f.check).second) continue;
            ++styles_with[f.check];
            if (!example.count(f.check))
                example[f.check] = "seed " + std::to_string(seed) + " (" + sweep::describe(style) + "): " + f.text;
        }
        if (!seen.empty()) ++failed_styles;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("style sweep: %llu styles, %zu pages, %.1f ms a style, %zu styles with faults\n",
                static_cast<unsigned long long>(count), pages, ms / double(count ? count : 1), failed_styles);
    for (const auto& check : sweep::all_checks()) {
        const std::size_t n = styles_with.count(check.name) ? styles_with[check.name] : 0;
        std::printf("  %-22s %zu\n", check.name, n);
        if (n) std::printf("    e.g. %s\n", example[check.name].c_str());
    }
    return 0;
}
