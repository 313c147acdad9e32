#include "app/main_link.h"

namespace tessalind {

bool MainLink::post(std::function<void(platform::Platform&)> fn) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!platform_) return false;
  // Held under the lock, so cut() cannot finish while the platform is being handed this closure.
  platform_->post([self = shared_from_this(), fn = std::move(fn)] {
    platform::Platform* p;
    {
      std::lock_guard<std::recursive_mutex> lock(self->mutex_);
      p = self->platform_;
    }
    if (p) fn(*p);
  });
  return true;
}

void MainLink::cut() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  platform_ = nullptr;
}

bool MainLink::alive() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return platform_ != nullptr;
}

}  // namespace tessalind
