/*
 * Resolves spans of the request body and reads the call's JSON. take_body_texts runs before
 * dispatch and turns text spans into plain strings, while byte spans stay as markers until
 * Args::bytes asks body_span for them. The views handed out point into call.body, so they hold
 * only while the call keeps it.
 */
#include "bridge/body.h"

#include "bridge/args.h"
#include "typeset/text.h"

namespace tessalind {

namespace {

// The span a marker of this kind names, when `v` is exactly such a marker.
std::optional<std::pair<uint64_t, uint64_t>> marker(const Json& v, const char* kind) {
  if (!v.is_object() || v.size() != 1 || !v.contains(kind)) return std::nullopt;
  const Json& s = v[kind];
  auto whole = [](const Json& n) { return n.is_number_integer() && n.get<int64_t>() >= 0; };
  if (!s.is_array() || s.size() != 2 || !whole(s[0]) || !whole(s[1])) return std::nullopt;
  return std::pair{s[0].get<uint64_t>(), s[1].get<uint64_t>()};
}

std::optional<std::string_view> slice(const BridgeCall& call, std::pair<uint64_t, uint64_t> span) {
  const uint64_t size = call.body ? call.body->size() : 0;
  auto [start, length] = span;
  // Comparing with size - start avoids a sum that could wrap: with size 10 and start 4, a length
  // of 7 exceeds the 6 bytes left.
  if (start > size || length > size - start) return std::nullopt;
  return std::string_view(*call.body).substr(start, length);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a `\uXXXX` escape starting at `at`, or -1.
int escaped_unit(std::string_view s, size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  int v = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int d = hex_digit(s[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The text with every escaped surrogate that is not half of a pair written as `\uFFFD`.
std::string replace_lone_surrogates(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_string = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out += c;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      continue;
    }
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    int unit = escaped_unit(s, i);
    // A high half is kept only when a low half follows directly. All 12 characters are then copied
    // at once, so the low half is not met again and taken for a lone one; the loop's own ++i makes
    // the twelfth step.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int next = escaped_unit(s, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(s.substr(i, 12));
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(s.substr(i, 2));  // any other escape, kept whole so its second character is not read again
      i += 1;
    }
  }
  return out;
}

}  // namespace

Json parse_call_json(std::string_view text) {
  Json v = Json::parse(text, nullptr, false);
  // The parser refuses lone surrogates, so the repair runs only after a failed parse; well-formed
  // calls are parsed once, from the text as it came.
  if (!v.is_discarded()) return v;
  return Json::parse(replace_lone_surrogates(text), nullptr, false);
}

std::optional<std::string> take_body_texts(BridgeCall& call) {
  if (!call.args.is_object()) return std::nullopt;
  bool bytes_left = false;
  // Only direct arguments are looked at; a marker nested deeper stays as it is.
  for (auto& [name, v] : call.args.items()) {
    if (marker(v, "__body__")) bytes_left = true;
    auto span = marker(v, "__text__");
    if (!span) continue;
    auto text = slice(call, *span);
    if (!text) return argument_error(call.command, name, "the text lies outside the request body");
    if (!typeset::valid_utf8(*text))
      return argument_error(call.command, name, "the text is not valid UTF-8");
    v = std::string(*text);
  }
  // The texts have been copied out by now, so the body can go; with a byte span left it must stay
  // for body_span.
  if (!bytes_left) call.body.reset();
  return std::nullopt;
}

std::optional<std::string_view> body_span(const BridgeCall& call, const Json& v) {
  auto span = marker(v, "__body__");
  if (!span) return std::nullopt;
  return slice(call, *span);
}

}  // namespace tessalind
