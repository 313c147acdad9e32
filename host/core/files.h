// Writing the files that hold the writer's work.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tessalind {

// Writes a file through a temporary name in the same folder and a rename, so a reader sees the old
// content or the new one, never a part. Returns an error text, or empty. `pause_ms` (tests only) holds the
// write half-way through for that long, so a test can end the program while a file is being written.
std::string write_file_atomically(const std::filesystem::path& path, std::string_view bytes, unsigned pause_ms = 0);

}  // namespace tessalind
