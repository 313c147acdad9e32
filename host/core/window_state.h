// The remembered state of the main window and how it is applied at start.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"

namespace tessalind {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// What the window looked like when last seen. Width and height are the inner size of the window in its
// normal (not maximised, not full-screen) state, so un-maximising after a restore gives the old size back.
struct WindowState {
  int width = 0, height = 0;
  int x = 0, y = 0;
  bool has_position = false;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// What the platform layer applies before the window is first shown.
struct WindowPlacement {
  int width = 0, height = 0;
  std::optional<Rect> position;  // none: centred
  bool maximized = false;
  bool fullscreen = false;
  // Always true: a window restored hidden or without decorations could not be found or moved again.
  bool visible = true;
  bool decorated = true;
};

// Remembered state when there is one, else the configured size centred. A size below the minimum is
// raised to it; a position that leaves too little of the window on any monitor to grab is centred.
WindowPlacement plan_window_placement(const std::optional<WindowState>& saved, const WindowConfig& config,
                                      const std::vector<Rect>& monitors);

// The state file holds one object per window label. Reading never fails: a damaged file or entry is
// treated as no remembered state.
std::optional<WindowState> parse_window_state(const std::string& file_text, const std::string& label);
std::string write_window_state(const std::string& previous_file_text, const std::string& label,
                               const WindowState& state);

inline constexpr const char* kWindowStateFile = ".window-state.json";

}  // namespace tessalind
