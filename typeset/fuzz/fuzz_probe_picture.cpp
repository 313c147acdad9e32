// The header reader never reads past its file and gives only sizes of at least one pixel a side. Each
// input goes through a file, as the book's pictures do.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "typeset/picture.h"

namespace {

struct Scratch {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("fuzz-probe-picture-" + std::to_string(::getpid()));
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    std::ofstream(scratch.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto result = typeset::read_picture_size_file(scratch.file);
    if (result && (result->width == 0 || result->height == 0 || size < 12)) std::abort();
    return 0;
}
