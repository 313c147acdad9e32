// Which paths the page's file operations may touch, and which addresses the shell may open.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessalind {

enum class PathScope {
  AnyPath,     // every path of the machine, except the denied folder
  AppFolders,  // only the application's own folders, except the denied folder
};

struct PathRules {
  std::vector<std::filesystem::path> app_folders;  // config, data, cache, log
  std::filesystem::path denied;                    // the web view's own data folder
};

struct PathCheck {
  std::string error;               // empty: allowed
  std::filesystem::path resolved;  // absolute, `..` removed, symbolic links of existing parts followed
};

// Resolves the path as the system would reach it and tests the result, so neither `..` nor a symbolic
// link can lead into the denied folder or out of an allowed one. With keep_last_link the final component
// is not followed (removing a link removes the link, not what it points at).
PathCheck check_path(const PathRules& rules, const std::string& raw, PathScope scope, bool keep_last_link = false);

// True when removing `target` with everything below it would reach into the denied folder.
bool contains_denied(const PathRules& rules, const std::filesystem::path& resolved_target);

// Addresses longer than this are refused outright; no real page of the maker's site comes near it.
inline constexpr size_t kMaxShellAddress = 32768;

// An address the shell service may open: at most kMaxShellAddress bytes, matches the configured pattern and
// holds no control character.
bool shell_address_allowed(const std::string& pattern, const std::string& address);

// The pattern match alone, in time linear in the address and constant stack, for an address of any length.
// A pattern not of the form the configuration writes matches nothing.
bool shell_pattern_matches(const std::string& pattern, std::string_view address);

}  // namespace tessalind
