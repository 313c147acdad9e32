// Any bytes as a face file: add_face refuses what is not a font, and whatever it accepts shapes and
// measures without a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "typeset/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    typeset::FaceSet faces(11);
    if (!typeset::add_face(faces, typeset::Style{}, std::vector<std::uint8_t>(data, data + size))) return 0;
    typeset::shape_text(faces, "Catherine\xE2\x80\x99s office \xEF\xAC\x81 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", typeset::Style{}, 11);
    typeset::cached_run(faces, "-", typeset::Style{true, true, typeset::Role::Body});
    typeset::space_width(faces);
    typeset::cap_height_ratio(faces);
    typeset::descender_ratio(faces);
    return 0;
}
