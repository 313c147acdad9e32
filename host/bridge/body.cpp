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
  if (start > size || length > size - start) return std::nullopt;
  return std::string_view(*call.body).substr(start, length);
}

}  // namespace

std::optional<std::string> take_body_texts(BridgeCall& call) {
  if (!call.args.is_object()) return std::nullopt;
  bool bytes_left = false;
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
  if (!bytes_left) call.body.reset();
  return std::nullopt;
}

std::optional<std::string_view> body_span(const BridgeCall& call, const Json& v) {
  auto span = marker(v, "__body__");
  if (!span) return std::nullopt;
  return slice(call, *span);
}

}  // namespace tessalind
