# Writes OUTPUT, a C++ source holding the bytes of INPUT as the English hyphenation patterns.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable.
set(line "")
foreach(i RANGE 15)
  string(APPEND line "0x[0-9a-f][0-9a-f],")
endforeach()
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include \"linebreak/patterns.hh\"

namespace typeset::linebreak {
namespace {
constexpr unsigned char kPatterns[${size}] = {
    ${bytes}
};
}  // namespace

std::span<const char> english_patterns() {
    return {reinterpret_cast<const char*>(kPatterns), sizeof kPatterns};
}

}  // namespace typeset::linebreak
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
