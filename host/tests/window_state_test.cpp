/*
 * Checks two steps of remembering a window: turning a saved state into a placement the user can
 * see and reach, and keeping that state as JSON text under a window's name. The placement tests
 * use one monitor of 1600 by 1000 at the origin. The file tests write a state into existing text
 * and parse it back.
 */
#include <gtest/gtest.h>

#include "core/window_state.h"

using namespace tessalind;

namespace {
const std::vector<Rect> kOneScreen = {{0, 0, 1600, 1000}};
}

TEST(WindowPlacement, NoRememberedStateGivesTheConfiguredSizeCentred) {
  WindowPlacement p = plan_window_placement(std::nullopt, WindowConfig{}, kOneScreen);
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 820);
  EXPECT_FALSE(p.position.has_value());
  EXPECT_FALSE(p.maximized);
}

// What counts is how much of the window stays on the monitor: with a width of 1000, x at -990
// leaves 10 pixels showing and the place is dropped, while -900 leaves 100 and it is kept. A
// dropped place doesn't cost the window its saved size.
TEST(WindowPlacement, SafeForms) {
  struct Case {
    const char* name;
    WindowState saved;
    int width, height;
    bool positioned;
  } cases[] = {
      {"a remembered place is used", {1000, 700, 100, 50, true}, 1000, 700, true},
      {"sizes below the minimum are raised", {400, 200, 10, 10, true}, 900, 600, true},
      {"off every monitor is centred", {1000, 700, 5000, 4000, true}, 1000, 700, false},
      {"left of the screen is centred", {1000, 700, -990, 10, true}, 1000, 700, false},
      {"a grabbable corner keeps the place", {1000, 700, -900, 10, true}, 1000, 700, true},
      {"no position is centred", {1000, 700, 0, 0, false}, 1000, 700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowPlacement p = plan_window_placement(c.saved, WindowConfig{}, kOneScreen);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.position.has_value(), c.positioned);
  }
}

TEST(WindowPlacement, NeverRestoresAnInvisibleOrUndecoratedWindow) {
  // The two false flags must not survive into the placement, while maximized and fullscreen carry
  // over.
  WindowState s{1000, 700, 10, 10, true, true, false, false, true};
  WindowPlacement p = plan_window_placement(s, WindowConfig{}, kOneScreen);
  EXPECT_TRUE(p.visible);
  EXPECT_TRUE(p.decorated);
  EXPECT_TRUE(p.maximized);
  EXPECT_TRUE(p.fullscreen);
}

TEST(WindowStateFile, RoundTripsAndKeepsOtherWindows) {
  WindowState s{1111, 777, 12, 34, true, true, true, false, false};
  std::string text = write_window_state(R"({"other":{"width":1}})", "main", s);
  auto back = parse_window_state(text, "main");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 1111);
  EXPECT_EQ(back->height, 777);
  EXPECT_EQ(back->x, 12);
  EXPECT_EQ(back->y, 34);
  EXPECT_TRUE(back->maximized);
  EXPECT_FALSE(back->decorated);
  EXPECT_NE(text.find("\"other\""), std::string::npos);
}

TEST(WindowStateFile, DamagedTextIsNoState) {
  // The last text is valid JSON, but 1e300 is far beyond what an int can hold.
  for (const char* text : {"", "{", "[]", R"({"main":3})", R"({"main":{"width":"wide","height":3}})",
                           R"({"main":{"width":1e300,"height":3}})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_window_state(text, "main").has_value());
    // Writing over a damaged file starts a fresh one.
    EXPECT_TRUE(parse_window_state(write_window_state(text, "main", WindowState{1000, 700}), "main").has_value());
  }
}
