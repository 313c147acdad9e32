/*
 * Decides whether a path or an address may be used. check_path turns raw text into a resolved
 * absolute path and compares that with the denied folder and, for one scope, the application
 * folders; a non-empty error means refusal, even when resolved is set. contains_denied asks the
 * reverse question of a path that is already resolved.
 */
#include "app/permissions.h"

#include <regex>

namespace tessalind {

namespace fs = std::filesystem;

namespace {

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin(), o = outer.begin();
  // Whole components are compared, so /data/book2 is not within /data/book although the text
  // begins the same.
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

fs::path resolve(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : r;
}

}  // namespace

PathCheck check_path(const PathRules& rules, const std::string& raw, PathScope scope, bool keep_last_link) {
  PathCheck out;
  if (raw.empty()) {
    out.error = "path must not be empty";
    return out;
  }
  if (raw.find('\0') != std::string::npos) {
    out.error = "path must not contain a NUL character";
    return out;
  }
  fs::path p(raw);
  if (!p.is_absolute()) {
    out.error = "path must be absolute: " + raw;
    return out;
  }
  p = p.lexically_normal();
  // The last name stays unresolved, so the result names a link itself and not its target.
  if (keep_last_link && p.has_filename() && p != p.root_path()) {
    out.resolved = resolve(p.parent_path()) / p.filename();
  } else {
    out.resolved = resolve(p);
  }
  fs::path denied = resolve(rules.denied);
  // An outer path without components would contain everything, so an unset denied folder is ruled
  // out first.
  if (!rules.denied.empty() && is_within(out.resolved, denied)) {
    out.error = "forbidden path: " + raw;
    return out;
  }
  if (scope == PathScope::AppFolders) {
    bool inside = false;
    for (const fs::path& f : rules.app_folders) inside = inside || is_within(out.resolved, resolve(f));
    if (!inside) out.error = "forbidden path: " + raw;
  }
  return out;
}

bool contains_denied(const PathRules& rules, const fs::path& resolved_target) {
  return !rules.denied.empty() && is_within(resolve(rules.denied), resolved_target);
}

bool shell_address_allowed(const std::string& pattern, const std::string& address) {
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7f) return false;
  try {
    // A match anywhere in the address counts, so the pattern has to bring its own anchors.
    return std::regex_search(address, std::regex(pattern, std::regex::ECMAScript));
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace tessalind
