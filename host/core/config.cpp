#include "core/config.h"

namespace tessalind {

Folders resolve_folders(const BaseDirs& base, const std::string& identifier) {
  Folders f;
  f.config = base.config_home / identifier;
  f.data = base.data_home / identifier;
  f.cache = base.cache_home / identifier;
  f.log = f.data / "logs";
  f.webview_data = f.data / "webview";
  f.resource = base.executable_dir;
  f.temp = base.temp;
  return f;
}

LaunchOptions parse_launch_options(const std::vector<std::string>& args) {
  LaunchOptions o;
  for (const std::string& a : args) {
    if (a == "--automation") {
      o.automation = true;
    } else if (a.rfind("--data-dir=", 0) == 0) {
      o.data_dir = a.substr(11);
    }
    // Anything else (a desktop launcher's file argument, say) is not ours to read.
  }
  // Automation only ever runs against a throwaway data folder.
  if (o.automation && o.data_dir.empty() && o.error.empty()) o.error = "--automation needs --data-dir=DIR";
  return o;
}

std::string shell_open_pattern() {
  std::string host;
  for (char c : std::string(kMakerHost)) {
    if (c == '.') host += '\\';
    host += c;
  }
  return "^https://" + host + "(/[^\\s]*)?$";
}

AppContext build_app_context(std::vector<EmbeddedFile> files) {
  AppContext ctx;
  ctx.shell_pattern = shell_open_pattern();
  ctx.files = std::move(files);
  return ctx;
}

}  // namespace tessalind
