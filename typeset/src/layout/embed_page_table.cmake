# Writes OUTPUT, C++ initialisers for the trim sizes and gutter bands of INPUT (the JSON table the print
# setup reads too).
file(READ ${INPUT} table)
string(JSON trim_count LENGTH "${table}" trims)
math(EXPR last "${trim_count} - 1")
set(trims "")
foreach(i RANGE ${last})
  string(JSON id GET "${table}" trims ${i} id)
  string(JSON width GET "${table}" trims ${i} width)
  string(JSON height GET "${table}" trims ${i} height)
  string(APPEND trims "    {\"${id}\", ${width}, ${height}},\n")
endforeach()
string(JSON band_count LENGTH "${table}" gutterBands)
math(EXPR last "${band_count} - 1")
set(bands "")
foreach(i RANGE ${last})
  # The last band has no upper bound.
  string(JSON up ERROR_VARIABLE open GET "${table}" gutterBands ${i} upToPages)
  if(open)
    set(up "std::numeric_limits<std::uint64_t>::max()")
  endif()
  string(JSON safe GET "${table}" gutterBands ${i} safe)
  string(JSON gutter GET "${table}" gutterBands ${i} gutter)
  string(APPEND bands "    {${up}, ${safe}, ${gutter}},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
constexpr TrimSize kTrimSizes[] = {
${trims}};
constexpr GutterBand kGutterBands[] = {
${bands}};
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
