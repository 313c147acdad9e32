// The application configuration: fixed when the program is built, turned into an AppContext at start.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/embedded.h"

namespace tessalind {

struct Identity {
  std::string name = "Tessalind";
  std::string version = TESSALIND_VERSION;
  std::string identifier = "com.kelvarin.tessalind";
  std::string description = "A desktop application for writing novels";
};

struct WindowConfig {
  std::string label = "main";
  std::string title = "Tessalind";
  std::string start_page = "index.html";
  int width = 1280, height = 820;
  int min_width = 900, min_height = 600;
  uint32_t background_rgba = 0x16222FFF;
  bool centred = true;
};

// Where the program keeps its own files. On Linux the local and roaming application-data folders are
// $XDG_DATA_HOME and $XDG_CONFIG_HOME, each followed by the identifier.
struct Folders {
  std::filesystem::path config;        // roaming: .window-state.json
  std::filesystem::path data;          // local application data
  std::filesystem::path cache;
  std::filesystem::path log;           // data/logs: Tessalind.log
  std::filesystem::path webview_data;  // the web view's own storage; denied to every page file operation
  std::filesystem::path resource;      // beside the executable
  std::filesystem::path temp;
};

struct BaseDirs {
  std::filesystem::path config_home, data_home, cache_home, temp, executable_dir;
};

Folders resolve_folders(const BaseDirs& base, const std::string& identifier);

// Test mode: a throwaway data folder replaces the three XDG roots, and WebDriver automation is allowed.
struct LaunchOptions {
  bool automation = false;
  std::filesystem::path data_dir;  // empty: the user's own folders
  std::string error;               // the arguments cannot be honoured
};
LaunchOptions parse_launch_options(const std::vector<std::string>& args);

// The maker's web site: the only host the shell service opens.
inline constexpr const char* kMakerHost = "tessalind.kelvarin.com";
std::string shell_open_pattern();

struct AppContext {
  Identity identity;
  WindowConfig window;
  std::string shell_pattern;
  std::vector<EmbeddedFile> files;
};

// The files come from the program's embedded interface build.
AppContext build_app_context(std::vector<EmbeddedFile> files);

}  // namespace tessalind
