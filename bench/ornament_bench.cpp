// Ornament loading (done afresh by every typesetting call) and picture decoding for the preview.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <turbojpeg.h>

#include "pdf_sample.hh"
#include "typeset/ornament.h"
#include "typeset/picture.h"

namespace {

// Reads the clock once around the whole loop and divides, which keeps clock overhead out of very
// short calls. The result is a mean, so a single slow run does raise it.
template <typename F>
double ms_per_call(int runs, F&& f) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

// A photograph-sized picture with some texture, so the encoders do real work.
std::vector<std::uint8_t> texture(int w, int h, int channels) {
    // Widening the first factor makes the whole product std::size_t arithmetic instead of int.
    std::vector<std::uint8_t> px(std::size_t(w) * h * channels);
    // Samples are interleaved with no padding between rows. The factor c + 1 gives each channel
    // its own slope, and x ^ y adds fine detail: x = 5, y = 3, c = 1 gives 10 + 9 + 6 = 25. Larger
    // sums wrap at 256.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px[(std::size_t(y) * w + x) * channels + c] = std::uint8_t((x * (c + 1) + y * 3 + (x ^ y)) & 0xFF);
    return px;
}

}  // namespace

int main() {
    const char* resources = std::getenv("TS_RESOURCES");
    std::filesystem::path folder = std::filesystem::path(resources ? resources : "build/resources/print") / "ornaments";
    std::size_t count = 0;
    double load = ms_per_call(50, [&] { count = typeset::load_ornaments(folder).size(); });
    std::printf("load_ornaments: %zu drawings, %.2f ms per call\n", count, load);

    const int w = 2000, h = 1500;
    auto rgb = texture(w, h, 3);
    tjhandle tj = tjInitCompress();
    // A null buffer of length 0 tells TurboJPEG to allocate the output itself, so it must be
    // released with tjFree, and only after the decoding runs that read it. The pitch of 0 passed
    // below means tightly packed rows, as texture lays them out.
    unsigned char* jpeg = nullptr;
    unsigned long jpeg_len = 0;
    tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &jpeg_len, TJSAMP_420, 85, 0);
    tjDestroy(tj);
    double dj = ms_per_call(10, [&] { typeset::decode_picture({jpeg, jpeg_len}); });
    std::printf("decode_picture JPEG %dx%d: %.1f ms\n", w, h, dj);
    tjFree(jpeg);

    // The fourth channel gets the same kind of pattern, so alpha varies from pixel to pixel too.
    auto rgba = texture(w, h, 4);
    const std::vector<std::uint8_t> png = typeset::pdf_sample::encode_png(rgba, unsigned(w), unsigned(h));
    double dp = ms_per_call(5, [&] { typeset::decode_picture(png); });
    std::printf("decode_picture PNG RGBA %dx%d: %.1f ms\n", w, h, dp);
    // Sizes are read from the picture files, as the book reads them.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "ornament-bench-size.png";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    double sp = ms_per_call(10000, [&] { typeset::read_picture_size_file(file); });
    std::printf("read_picture_size_file PNG: %.4f ms\n", sp);
    std::filesystem::remove(file);
    return 0;
}
