// Helpers for the font tests: the built print fonts and byte patches of their tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "typeset/font.h"

namespace fonttest {

inline std::string font_path(const std::string& name) { return std::string(TS_RESOURCES) + "/fonts/" + name; }

// A file that cannot be opened yields an empty vector, so the failure shows only where the bytes
// are used.
inline std::vector<std::uint8_t> read_font(const std::string& name) {
    std::ifstream in(font_path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
    // Each byte is widened before its shift; a promoted int would overflow at 0x80 << 24.
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) | (std::uint32_t(d[at + 2]) << 8) | d[at + 3];
}

// Overwrites in place, high byte first; at + 1 must already lie inside the vector.
inline void put16(std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t v) {
    d[at] = std::uint8_t(v >> 8);
    d[at + 1] = std::uint8_t(v);
}

inline void put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    put16(d, at, std::uint16_t(v >> 16));
    put16(d, at + 2, std::uint16_t(v));
}

// The offset of a table's directory record in a TrueType file; 0 when the tag is absent.
inline std::size_t table_record(const std::vector<std::uint8_t>& d, const char tag[4]) {
    std::size_t count = (std::size_t(d[4]) << 8) | d[5];
    for (std::size_t i = 0; i < count; ++i) {
        // Records of 16 bytes follow a 12-byte header: the third is at 12 + 16 * 2 = 44, and none
        // is at 0.
        std::size_t rec = 12 + 16 * i;
        if (std::memcmp(&d[rec], tag, 4) == 0) return rec;
    }
    return 0;
}

inline std::size_t table_offset(const std::vector<std::uint8_t>& d, const char tag[4]) {
    std::size_t rec = table_record(d, tag);
    // The offset field follows the record's four-byte tag and four-byte checksum.
    return rec ? be32(d, rec + 8) : 0;
}

inline typeset::FaceSet body_only(const std::string& name, double size = 10) {
    typeset::FaceSet faces(size);
    // A rejected font is a non-fatal failure, so the set is still returned.
    EXPECT_TRUE(typeset::add_face(faces, typeset::Style{}, read_font(name))) << name;
    return faces;
}

}  // namespace fonttest
