/*
 * Carries a window's size, position and flags between a JSON text and the placement used at start.
 * parse_window_state() yields a state or nothing, and plan_window_placement() fits that to the
 * configured minimum and the present monitors. write_window_state() goes the other way, merging
 * one label's entry into the previous text.
 */
#include "core/window_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tessalind {

namespace {

// The part of the window that must lie on some monitor for a saved position to be used: enough of the
// top edge to grab the title bar.
constexpr int kGrabWidth = 64;
constexpr int kGrabHeight = 32;

// Each monitor is tested alone; overlaps on two are not added up. On a monitor spanning x 0 to
// 1920, a window 800 wide at x 1900 shows 20 pixels and fails, while at 1800 it shows 120 and
// passes.
bool reachable(const Rect& w, const std::vector<Rect>& monitors) {
  for (const Rect& m : monitors) {
    int left = std::max(w.x, m.x), right = std::min(w.x + w.width, m.x + m.width);
    int top = std::max(w.y, m.y), bottom = std::min(w.y + w.height, m.y + m.height);
    if (right - left >= std::min(kGrabWidth, w.width) && bottom - top >= std::min(kGrabHeight, w.height))
      return true;
  }
  return false;
}

// Sizes beyond any screen are absurd; keep them sane as well.
constexpr int kMaxSide = 100'000;

}  // namespace

WindowPlacement plan_window_placement(const std::optional<WindowState>& saved, const WindowConfig& config,
                                      const std::vector<Rect>& monitors) {
  WindowPlacement p;
  p.width = config.width;
  p.height = config.height;
  if (!saved) return p;
  if (saved->width > 0 && saved->height > 0) {
    p.width = std::clamp(saved->width, config.min_width, kMaxSide);
    p.height = std::clamp(saved->height, config.min_height, kMaxSide);
  }
  p.maximized = saved->maximized;
  p.fullscreen = saved->fullscreen;
  if (saved->has_position) {
    // Tested with the clamped size, the one the window will really have, not the saved one.
    Rect r{saved->x, saved->y, p.width, p.height};
    if (reachable(r, monitors)) p.position = r;
  }
  return p;
}

std::optional<WindowState> parse_window_state(const std::string& file_text, const std::string& label) {
  // The false turns exceptions off, so malformed text comes back as a discarded value.
  nlohmann::json doc = nlohmann::json::parse(file_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto it = doc.find(label);
  if (it == doc.end() || !it->is_object()) return std::nullopt;
  const nlohmann::json& o = *it;
  auto integer = [&](const char* key, int* out) {
    auto v = o.find(key);
    if (v == o.end() || !v->is_number_integer()) return false;
    long long n = v->get<long long>();
    // Checked before narrowing to int; it also keeps sums such as x + width in reachable() far
    // from overflow.
    if (n < -kMaxSide || n > kMaxSide) return false;
    *out = static_cast<int>(n);
    return true;
  };
  auto flag = [&](const char* key, bool fallback) {
    auto v = o.find(key);
    return v != o.end() && v->is_boolean() ? v->get<bool>() : fallback;
  };
  WindowState s;
  if (!integer("width", &s.width) || !integer("height", &s.height)) return std::nullopt;
  // One bad coordinate discards the position but keeps the size and flags.
  s.has_position = integer("x", &s.x) && integer("y", &s.y);
  s.maximized = flag("maximized", false);
  s.visible = flag("visible", true);
  s.decorated = flag("decorated", true);
  s.fullscreen = flag("fullscreen", false);
  return s;
}

std::string write_window_state(const std::string& previous_file_text, const std::string& label,
                               const WindowState& s) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(previous_file_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) doc = nlohmann::ordered_json::object();
  nlohmann::ordered_json o;
  o["width"] = s.width;
  o["height"] = s.height;
  // Leaving x and y out makes the next parse report no position.
  if (s.has_position) {
    o["x"] = s.x;
    o["y"] = s.y;
  }
  o["maximized"] = s.maximized;
  o["visible"] = s.visible;
  o["decorated"] = s.decorated;
  o["fullscreen"] = s.fullscreen;
  // Replaces this label's whole entry; other labels keep theirs.
  doc[label] = o;
  return doc.dump(2) + "\n";
}

}  // namespace tessalind
