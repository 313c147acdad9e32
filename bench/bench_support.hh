// Helpers the benchmarks share: the novel, its paragraphs and first chapter, whole files, failing, and the
// process's peak memory.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

// The benchmark novel: $TS_DATA/northanger-abbey.txt, or the copy kept in the repository.
inline std::string novel_path() {
    const char* data = std::getenv("TS_DATA");
    return std::string(data && *data ? data : TS_BENCH_DATA) + "/northanger-abbey.txt";
}

// Blank-line separated paragraphs, each with its lines joined by single spaces and line-end
// carriage returns dropped.
inline std::vector<std::string> text_paragraphs(std::istream& in) {
    std::vector<std::string> out;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            if (!current.empty()) current += ' ';
            current += line.substr(0, line.find_last_not_of("\r") + 1);
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// The benchmark manuscript's first chapter on its own, as the print panel's live sample sends it.
inline std::string first_chapter(const std::string& novel) {
    const std::string mark = R"({"type":"chapterBreak")";
    const std::size_t a = novel.find(mark);
    const std::size_t b = novel.find(mark, a + 1);
    if (a == std::string::npos || b == std::string::npos) fail("the novel has fewer than two chapters");
    return R"({"title":"Northanger Abbey","author":"","blocks":[)" + novel.substr(a, b - 1 - a) + "]}";
}

// Peak resident memory of this process so far, in KiB.
inline long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace bench
