#include "core/permissions.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>

namespace tessalind {

namespace fs = std::filesystem;

namespace {

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin(), o = outer.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

constexpr int kMaxLinks = 40;  // as the system's own path lookup

// The path the system would reach: every symbolic link followed, also one whose target does not exist
// yet (a file created through a dangling link lands at the target), and `..` taken after the link it
// follows. Parts that do not exist are kept as written. False when links loop.
bool resolve_links(const fs::path& absolute, fs::path& out) {
  std::deque<std::string> todo;
  for (const fs::path& part : absolute.relative_path()) todo.push_back(part.string());
  fs::path cur = absolute.root_path();
  int links = 0;
  bool missing = false;  // below a part that does not exist there is nothing to look up
  while (!todo.empty()) {
    std::string name = std::move(todo.front());
    todo.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      cur = cur.parent_path();
      missing = false;
      continue;
    }
    fs::path next = cur / name;
    struct stat st{};
    if (!missing && ::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return false;
      std::error_code ec;
      fs::path target = fs::read_symlink(next, ec);
      if (ec) {
        cur = next;
        continue;
      }
      std::vector<std::string> parts;
      for (const fs::path& part : target.relative_path()) parts.push_back(part.string());
      todo.insert(todo.begin(), parts.begin(), parts.end());
      if (target.is_absolute()) cur = target.root_path();
      continue;
    }
    if (!missing && ::lstat(next.c_str(), &st) != 0) missing = true;
    cur = std::move(next);
  }
  out = cur;
  return true;
}

fs::path resolve(const fs::path& p) {
  fs::path out;
  return resolve_links(p.lexically_normal(), out) ? out : p.lexically_normal();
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
  fs::path base = p;
  fs::path last;
  if (keep_last_link && p.has_filename() && p != p.root_path()) {
    base = p.parent_path();
    last = p.filename();
  }
  if (!resolve_links(base, out.resolved)) {
    out.error = raw + ": " + std::strerror(ELOOP);
    return out;
  }
  if (!last.empty()) out.resolved /= last;
  fs::path denied = resolve(rules.denied);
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

namespace {

// The one form of pattern the configuration writes: "^", a literal with "\." escapes, optionally
// "(/[^\s]*)?", then "$". It is matched by hand: a backtracking regular expression recurses once per
// character and overflows the stack on long addresses.
struct ShellPattern {
  bool valid = false;
  std::string prefix;     // the literal the address must begin with
  bool any_path = false;  // "/" and any text without white space may follow
};

ShellPattern parse_shell_pattern(const std::string& pattern) {
  ShellPattern out;
  constexpr std::string_view kPathGroup = "(/[^\\s]*)?";
  std::string_view p(pattern);
  if (p.size() < 2 || p.front() != '^' || p.back() != '$') return out;
  p = p.substr(1, p.size() - 2);
  if (p.size() >= kPathGroup.size() && p.substr(p.size() - kPathGroup.size()) == kPathGroup) {
    out.any_path = true;
    p.remove_suffix(kPathGroup.size());
  }
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 == p.size()) return out;
      char next = p[++i];
      if (std::isalnum(static_cast<unsigned char>(next))) return out;  // a class such as \d, not a literal
      out.prefix += next;
    } else if (std::string_view("^$.*+?()[]{}|").find(c) != std::string_view::npos) {
      return out;  // any other operator: not the form this matcher knows, so nothing matches
    } else {
      out.prefix += c;
    }
  }
  out.valid = !out.prefix.empty();
  return out;
}

// White space as the pattern's \s knows it, also in its Unicode forms (the address is UTF-8). Returns
// false for text that is not valid UTF-8 as well.
bool free_of_white_space(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return false;
      ++i;
      continue;
    }
    int len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = c & (len == 2 ? 0x1f : len == 3 ? 0x0f : 0x07);
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    if (cp == 0x85 || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 ||
        cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000 || cp == 0xfeff)
      return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

}  // namespace

bool shell_pattern_matches(const std::string& pattern, std::string_view address) {
  ShellPattern p = parse_shell_pattern(pattern);
  if (!p.valid || address.substr(0, p.prefix.size()) != p.prefix) return false;
  std::string_view rest = address.substr(p.prefix.size());
  if (rest.empty()) return true;
  return p.any_path && rest.front() == '/' && free_of_white_space(rest);
}

bool shell_address_allowed(const std::string& pattern, const std::string& address) {
  if (address.size() > kMaxShellAddress) return false;
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7f) return false;
  return shell_pattern_matches(pattern, address);
}

}  // namespace tessalind
