/*
 * Answers a request for an interface file from memory, with no disk access. The request path is
 * stripped of its query, decoded and compared whole with each embedded path, and the extension of
 * the decoded path then picks the media type. Bodies are views, not copies, so the bytes behind
 * the file list must outlive each answer.
 */
#include "core/embedded.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tessalind {

namespace {

std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  // Taken as unsigned char because tolower is undefined for negative values, which UTF-8 bytes can
  // be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // A cut-off or malformed escape is kept as it stands: "%4" and "%zz" come out unchanged.
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash.
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"html", "text/html; charset=utf-8"},  {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},          {"map", "application/json"},
      {"svg", "image/svg+xml"},              {"png", "image/png"},
      {"jpg", "image/jpeg"},                 {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},                {"gif", "image/gif"},
      {"ico", "image/x-icon"},               {"woff2", "font/woff2"},
      {"woff", "font/woff"},                 {"ttf", "font/ttf"},
      {"otf", "font/otf"},                   {"wasm", "application/wasm"},
      {"txt", "text/plain; charset=utf-8"},  {"aff", "text/plain; charset=utf-8"},
      {"dic", "text/plain; charset=utf-8"},  {"xml", "application/xml"},
  };
  std::string ext = lower_extension(path);
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

ServedFile serve_embedded(const std::vector<EmbeddedFile>& files, std::string_view request_path) {
  // Cut before decoding, so an escaped "%3F" stays part of the file name instead of starting a
  // query.
  std::string_view p = request_path.substr(0, request_path.find_first_of("?#"));
  std::string path = percent_decode(p);
  if (path.empty() || path == "/") path = "/index.html";
  for (const EmbeddedFile& f : files)
    if (f.path == path) return {200, mime_type_for(path), f.data};
  // A program built before the interface says so instead of showing an empty window.
  if (files.empty() && path == "/index.html")
    return {200, "text/html; charset=utf-8",
            "<!doctype html><title>Tessalind</title><body style=\"background:#16222f;color:#e9e1d2;font:16px "
            "sans-serif;padding:2em\">The interface was not built into this program. Run <code>make build</code>."};
  return {404, "text/plain; charset=utf-8", "not found"};
}

}  // namespace tessalind
