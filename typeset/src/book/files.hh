// Whole-file reads and writes with the system's own error texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "typeset/result.h"

namespace typeset {

// The file's bytes, or the system's description of why they cannot be read.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

// Creates or replaces the file; the system's description of a failure.
Status write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace typeset
