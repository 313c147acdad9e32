/*
 * Copies the embedded script into a string and puts the command names and the key in place of its
 * placeholders as JSON literals.
 */
#include "bridge/page_script.h"

#include <string_view>

#include <nlohmann/json.hpp>

// The script's text, embedded from bridge/page_script.js at build time (the assembler's .incbin).
asm(".section .rodata\n"
    ".global tessalind_page_script\n"
    "tessalind_page_script:\n"
    ".incbin \"" TESSALIND_PAGE_SCRIPT "\"\n"
    ".global tessalind_page_script_end\n"
    "tessalind_page_script_end:\n"
    ".byte 0\n"
    ".previous\n");
extern "C" const char tessalind_page_script[];
extern "C" const char tessalind_page_script_end[];

namespace tessalind {

namespace {

// Replaces the first match only; a script without the placeholder stays as it is.
void fill(std::string& script, std::string_view placeholder, const std::string& value) {
  const auto at = script.find(placeholder);
  if (at != std::string::npos) script.replace(at, placeholder.size(), value);
}

}  // namespace

std::string page_script(const std::vector<std::string>& byte_replies, const std::string& key) {
  std::string s(tessalind_page_script, static_cast<size_t>(tessalind_page_script_end - tessalind_page_script));
  fill(s, "__BYTE_REPLIES__", nlohmann::json(byte_replies).dump());
  // dump adds the quotes and escapes itself: a key of ab goes in as "ab".
  fill(s, "__KEY__", nlohmann::json(key).dump());
  return s;
}

}  // namespace tessalind
