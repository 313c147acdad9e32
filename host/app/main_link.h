// The way from any thread to the main loop, for as long as the window's platform exists. Replies of jobs
// that finish while the program shuts down go through it and are dropped once the platform has gone.
#pragma once
#include <functional>
#include <memory>
#include <mutex>

#include "platform/platform.h"

namespace tessalind {

class MainLink : public std::enable_shared_from_this<MainLink> {
 public:
  explicit MainLink(platform::Platform* platform) : platform_(platform) {}

  // Thread-safe: runs fn with the platform on the main loop, in the order posted. Returns false, and fn
  // never runs, once the link is cut; fn also never runs when the link is cut before its turn comes.
  bool post(std::function<void(platform::Platform&)> fn);
  // Main thread: no later post reaches the platform. Waits for a post in progress on another thread.
  void cut();
  bool alive() const;

 private:
  mutable std::recursive_mutex mutex_;
  platform::Platform* platform_;
};

}  // namespace tessalind
