// The program's own commands, typeset_pdf and typeset_preview: the seam where the engine's entries join
// the dispatcher. Each call reads its named arguments in order, moves them into a job on the commands' bounded
// pool, which hands it to a typesetting process, sends page messages on its channel from the job's thread,
// and answers once. Path arguments go through
// checked_path_argument, so the web view's own data folder stays out of reach.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/dispatcher.h"
#include "services/env.h"

namespace tessalind {

struct SheetGeometry {
  double width = 0, height = 0, trim_width = 0, trim_height = 0, inside = 0, outside = 0, top = 0, bottom = 0,
         safe_gutter = 0, safe_edge = 0;
};

struct PreviewOutcome {
  uint64_t page_count = 0;
  std::vector<std::string> names;
  SheetGeometry sheet;
};

using PageReport = std::function<void(uint64_t count, uint64_t page, const std::string& name)>;

// The engine's two entries as the commands call them; a string result is the engine's message. Empty
// functions leave the commands unregistered.
struct TypesetEngine {
  // The document's text is handed over: the engine lets it go once read.
  std::function<std::variant<std::string, std::vector<uint8_t>>(
      std::string&& document, const std::string& print_style, const std::filesystem::path& resources,
      const std::optional<std::filesystem::path>& bundle, std::vector<std::string>& warnings)>
      render_pdf;
  std::function<std::variant<std::string, PreviewOutcome>(
      std::string&& document, const std::string& print_style, const std::filesystem::path& resources,
      const std::optional<std::filesystem::path>& bundle, double ppi, const std::vector<uint64_t>& wanted,
      const std::filesystem::path& dir, PageReport on_page)>
      render_preview;
  // Set when the jobs run in processes of their own: the next job's test fault, and ending them all.
  std::function<void(std::string fault)> arm_fault;
  std::function<void()> stop;
};

// The engine linked into this process: its book entries, as the typesetting process runs them.
TypesetEngine linked_engine();

// Pixels per inch a preview may ask for: above 0 and at most this, so the largest trim still fits the
// rasteriser's pixel limit.
inline constexpr double kMaxPreviewPpi = 1200;

// `workers` bounds the jobs running at once; 0 means one per hardware thread (at least two). In test mode
// an engine with faults also answers test_typesetter_fault.
void register_typesetting_commands(Dispatcher& d, ServiceEnv& env, TypesetEngine engine, unsigned workers = 0);
// The program's own: every job in a typesetting process beside the executable (typesetter_processes.h).
void register_typesetting_commands(Dispatcher& d, ServiceEnv& env);

// Compact JSON with members in their fixed order.
std::string write_page_message(uint64_t count, uint64_t page, const std::string& name);
std::string write_preview_result(const PreviewOutcome& r);
std::string write_warning_list(const std::vector<std::string>& warnings);
// Shortest text that reads back to the same double; whole numbers keep ".0"; not finite is null.
std::string write_json_number(double v);

}  // namespace tessalind
