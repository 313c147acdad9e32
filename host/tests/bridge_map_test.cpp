// BRIDGE.md lists every command the host answers, and nothing it does not: the page's developers read it as
// the whole surface of the bridge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/application.h"

using namespace tessalind;
namespace fs = std::filesystem;

namespace {

// The commands the document names: the first cell of every table row. A cell names one or more commands in
// backticks; `plugin:svc|op` names a service operation and sets the service for the bare names after it in
// the same cell (`plugin:path|join` / `resolve`); a bare name first in a cell is a command of its own.
std::set<std::string> documented(const std::string& text) {
  std::set<std::string> out;
  std::istringstream lines(text);
  const std::regex code("`([^`]+)`");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    // The first cell ends at the first "|" that is not written "\|".
    size_t end = 2;
    while (end < line.size() && !(line[end] == '|' && line[end - 1] != '\\')) ++end;
    std::string cell = line.substr(2, end - 2);
    std::string service;
    for (std::sregex_iterator it(cell.begin(), cell.end(), code), stop; it != stop; ++it) {
      std::string name = std::regex_replace((*it)[1].str(), std::regex(R"(\\\|)"), "|");
      size_t bar = name.find('|');
      if (bar != std::string::npos) {
        service = name.substr(0, bar + 1);
        out.insert(name);
      } else {
        out.insert(service + name);
      }
    }
  }
  return out;
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += "\n  " + n;
  return out;
}

}  // namespace

TEST(BridgeMap, TheDocumentListsEveryRegisteredCommandAndNoOther) {
  std::ifstream in(HOST_BRIDGE_MAP);
  ASSERT_TRUE(in) << HOST_BRIDGE_MAP;
  std::stringstream doc;
  doc << in.rdbuf();
  const std::set<std::string> named = documented(doc.str());

  const fs::path base = fs::temp_directory_path() / ("tessalind-bridge-map-test-" + std::to_string(::getpid()));
  std::set<std::string> registered;
  {
    Folders folders = resolve_folders({base / "c", base / "d", base / "k", base / "t", base / "r"}, "com.kelvarin.tessalind");
    Application app(build_app_context({}), folders, true);  // the test commands too: the document lists them
    for (const std::string& n : app.dispatcher().names()) registered.insert(n);
  }
  fs::remove_all(base);

  std::vector<std::string> missing, extra;
  std::set_difference(registered.begin(), registered.end(), named.begin(), named.end(), std::back_inserter(missing));
  std::set_difference(named.begin(), named.end(), registered.begin(), registered.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "registered but not in BRIDGE.md:" << listed(missing);
  EXPECT_TRUE(extra.empty()) << "in BRIDGE.md but not registered:" << listed(extra);
}

TEST(BridgeMap, TheDocumentsTableIsReadAsWritten) {
  const std::string table =
      "| command | arguments |\n"
      "|---|---|\n"
      "| `plugin:fs\\|exists` | `path` |\n"
      "| `plugin:path\\|join` / `resolve` | `paths` |\n"
      "| `typeset_pdf` | `document`, `out` |\n"
      "| `plugin:window\\|title`, `scale_factor` | — |\n"
      "Prose with `plugin:fs\\|read_dir` is not a row.\n";
  EXPECT_EQ(documented(table), (std::set<std::string>{"plugin:fs|exists", "plugin:path|join", "plugin:path|resolve",
                                                      "typeset_pdf", "plugin:window|title", "plugin:window|scale_factor"}));
}
