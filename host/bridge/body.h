// Arguments that travel in the body of a call made on the scheme. Long texts and bytes are sent as spans
// of one POST body rather than inside the call's JSON, so a whole manuscript is neither escaped, nor
// parsed, nor copied through a script message on its way to the host.
//   {"__text__": [start, length]}  a UTF-8 text; it becomes an ordinary string argument
//   {"__body__": [start, length]}  bytes; `Args::bytes` reads them
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "bridge/call.h"

namespace tessalind {

// Replaces every text span among the call's arguments by its string, and releases the body when no bytes
// are left in it. Answers the argument error for a span outside the body or a text that is not UTF-8.
std::optional<std::string> take_body_texts(BridgeCall& call);

// The bytes a `__body__` span names, or nothing when `v` is not such a span of this call's body.
std::optional<std::string_view> body_span(const BridgeCall& call, const Json& v);

// Reads a call's JSON text. The page escapes a lone surrogate of ill-formed text as `\uD800`, which is not
// a character: it becomes U+FFFD, as it does in a text sent in the body, so the same text arrives the same
// way at every size. Anything else that is not JSON gives a discarded value.
Json parse_call_json(std::string_view text);

}  // namespace tessalind
