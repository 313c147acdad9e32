# Writes a C++ source that carries every file below DIST. The bytes are pulled in by the assembler's
# .incbin, so files of many megabytes cost no conversion time; the source is rewritten on every run so the
# object is rebuilt whenever a file changed.
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(asm "")
set(table "")
set(i 0)
foreach(rel ${files})
  set(abs "${DIST}/${rel}")
  string(REPLACE "\\" "\\\\" abs_esc "${abs}")
  string(REPLACE "\"" "\\\"" abs_esc "${abs_esc}")
  string(APPEND asm
    "asm(\".section .rodata\\n.balign 16\\n.global tessalind_file_${i}\\ntessalind_file_${i}:\\n"
    ".incbin \\\"${abs_esc}\\\"\\n.global tessalind_file_${i}_end\\ntessalind_file_${i}_end:\\n.byte 0\\n.previous\\n\");\n"
    "extern \"C\" const char tessalind_file_${i}[];\nextern \"C\" const char tessalind_file_${i}_end[];\n")
  string(APPEND table "  {\"/${rel}\", tessalind_file_${i}, tessalind_file_${i}_end},\n")
  math(EXPR i "${i} + 1")
endforeach()
if(i EQUAL 0)
  set(table "  {nullptr, nullptr, nullptr},\n")
endif()
file(WRITE ${OUT}
"// Generated from the interface build; do not edit.\n"
"#include \"core/embedded.h\"\n\n"
"${asm}\n"
"namespace {\nstruct Raw { const char* path; const char* begin; const char* end; };\n"
"const Raw kRaw[] = {\n${table}};\n}\n\n"
"namespace tessalind {\n"
"std::vector<EmbeddedFile> embedded_interface_files() {\n"
"  std::vector<EmbeddedFile> out;\n"
"  for (const Raw& r : kRaw)\n"
"    if (r.path) out.push_back({r.path, std::string_view(r.begin, static_cast<size_t>(r.end - r.begin))});\n"
"  return out;\n"
"}\n"
"}  // namespace tessalind\n")
