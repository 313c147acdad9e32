// Whole-file reads and writes with the system's own error texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "typeset/result.h"

namespace typeset {

// The file's bytes, or the system's description of why they cannot be read.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

// Creates or replaces the file in one step (a reader finds the old bytes or the new, never part); the
// system's description of a failure.
Status write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The file's text, for the developer tool and the benchmarks; nothing when it cannot be opened.
inline std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace typeset
