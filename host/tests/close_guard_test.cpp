/*
 * Plays a window's close request against a page that answers, hangs or has gone, without a real
 * window. The fixture joins an Application to a platform that holds back script results and
 * timers, and the tests release them by hand. close_requested returns true when the window may
 * close at once; false means the page was sent a script, and the `destroyed` count then shows how
 * it ended. The last test uses the same fixture for channel counts.
 */
#include <gtest/gtest.h>

#include "app/application.h"
#include "quiet_platform.h"

using namespace tessalind;

namespace {

// Runs posted work at once and keeps scripts and timers for the test to settle.
class FakePlatform final : public test_support::QuietPlatform {
 public:
  // Runs inline, so a posted destroy is already counted when the triggering call returns.
  void post(std::function<void()> fn) override { fn(); }
  void run_script(const std::string& js, std::function<void(bool)> done) override {
    scripts.push_back(js);
    if (done) pending_scripts.push_back(std::move(done));
  }
  void destroy_window() override { ++destroyed; }
  // The delay is dropped: a timer fires only when a test calls it.
  void add_timer(unsigned, std::function<void()> fn) override { timers.push_back(std::move(fn)); }

  std::vector<std::string> scripts;
  std::vector<std::function<void(bool)>> pending_scripts;
  std::vector<std::function<void()>> timers;
  int destroyed = 0;
};

struct Fixture {
  AppContext ctx = build_app_context({});
  Folders folders = resolve_folders({"/nonexistent/c", "/nonexistent/d", "/nonexistent/k", "/tmp", "/bin"},
                                    "com.kelvarin.tessalind");
  // Declared before `app` and so destroyed after it, because `app` is given its address.
  FakePlatform platform;
  Application app{ctx, folders, false};
  Fixture() { app.attach(&platform); }

  void listen_for_close() {
    app.invoke({"plugin:event|listen", {{"event", kCloseRequestedEvent}, {"id", 1}}, std::nullopt, {}},
               [](BridgeReply r) { ASSERT_FALSE(r.error) << *r.error; });
  }
};

}  // namespace

TEST(CloseGuard, WithoutAListenerOrWithADeadPageTheWindowClosesAtOnce) {
  Fixture f;
  EXPECT_TRUE(f.app.close_requested(true));
  f.listen_for_close();
  EXPECT_TRUE(f.app.close_requested(false));
  EXPECT_TRUE(f.platform.scripts.empty());
}

TEST(CloseGuard, ListenersOfAPageThatWentAwayKeepNothingOpen) {
  Fixture f;
  f.listen_for_close();
  f.app.page_changed();
  EXPECT_TRUE(f.app.close_requested(true));
  EXPECT_TRUE(f.platform.scripts.empty());
}

TEST(CloseGuard, AListeningPageDecides) {
  Fixture f;
  f.listen_for_close();
  EXPECT_FALSE(f.app.close_requested(true));
  ASSERT_EQ(f.platform.scripts.size(), 1u);
  EXPECT_NE(f.platform.scripts[0].find("tessalind://close-requested"), std::string::npos);
  f.platform.pending_scripts[0](true);  // the page took the event
  // The timers run after the page has answered and must then do nothing.
  for (auto& t : f.platform.timers) t();
  EXPECT_EQ(f.platform.destroyed, 0);
}

TEST(CloseGuard, AHungPageCannotKeepTheWindowOpen) {
  Fixture f;
  f.listen_for_close();
  EXPECT_FALSE(f.app.close_requested(true));
  ASSERT_EQ(f.platform.timers.size(), 1u);
  f.platform.timers[0]();  // the page never ran the script
  EXPECT_EQ(f.platform.destroyed, 1);
}

TEST(CloseGuard, APageThatCannotRunTheScriptClosesTheWindow) {
  Fixture f;
  f.listen_for_close();
  EXPECT_FALSE(f.app.close_requested(true));
  f.platform.pending_scripts[0](false);
  EXPECT_EQ(f.platform.destroyed, 1);
}

TEST(Channels, CountsTravelWithTheAnswer) {
  Fixture f;
  // Starts as a failure so that a call left unanswered does not pass the check below.
  BridgeReply got = BridgeReply::fail("none");
  // plugin:event|emit has no channel; a channel argument on any call is still counted.
  f.app.invoke({"plugin:event|emit", {{"event", "x"}, {"extra", {{"__channel__", 4}}}}, std::nullopt, {}},
               [&](BridgeReply r) { got = std::move(r); });
  ASSERT_FALSE(got.error);
  // Keyed by the channel id as text; the count is 0 because nothing was sent over channel 4.
  EXPECT_EQ(got.channel_counts, Json({{"4", 0}}));
}
