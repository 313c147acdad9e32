// A platform that does nothing, for tests to override only what they watch.
#pragma once

#include "platform/platform.h"

namespace tessalind::test_support {

class QuietPlatform : public platform::Platform {
 public:
  void post(std::function<void()> fn) override { fn(); }
  void run_script(const std::string&, std::function<void(bool)>) override {}
  void open_dialog(const platform::OpenDialog&, std::function<void(std::optional<std::vector<std::string>>)>) override {}
  void save_dialog(const platform::SaveDialog&, std::function<void(std::optional<std::string>)>) override {}
  void message_dialog(const platform::MessageDialog&, std::function<void()>) override {}
  std::string open_external(const std::string&) override { return {}; }
  platform::WindowInfo window_info() override { return {}; }
  std::vector<platform::MonitorInfo> monitors() override { return {}; }
  std::optional<Rect> cursor_position() override { return std::nullopt; }
  void set_fullscreen(bool) override {}
  void toggle_maximize() override {}
  void destroy_window() override {}
  void request_close() override {}
  void add_timer(unsigned, std::function<void()>) override {}
};

}  // namespace tessalind::test_support
