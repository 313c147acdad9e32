// Helpers the benchmarks share: the novel, its paragraphs and the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <istream>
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

// Peak resident memory of this process so far, in KiB.
inline long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace bench
