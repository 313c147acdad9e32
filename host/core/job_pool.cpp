#include "core/job_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessalind {

struct JobPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;  // a worker ended
  std::deque<std::function<void()>> queue;
  unsigned bound = 2;
  unsigned workers = 0;
  unsigned idle = 0;
  bool closed = false;  // no further jobs; workers end once the queue is empty
  std::function<void()> on_stop;
};

namespace {

void work(std::shared_ptr<JobPool::State> s);

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

JobPool::JobPool(unsigned workers) : state_(std::make_shared<State>()) {
  state_->bound = workers ? workers : std::max(2u, std::thread::hardware_concurrency());
}

JobPool::~JobPool() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->closed = true;
  state_->queue.clear();
  state_->wake.notify_all();
}

// How long stop() waits for the workers its hook set free.
constexpr auto kAfterHook = std::chrono::milliseconds(500);

bool JobPool::stop(bool finish_queued, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->closed = true;
  if (!finish_queued) state_->queue.clear();
  state_->wake.notify_all();
  bool quiet = state_->ended.wait_for(lock, wait, [&] { return state_->workers == 0; });
  std::function<void()> hook = std::exchange(state_->on_stop, nullptr);
  if (!hook) return quiet;
  lock.unlock();
  hook();
  lock.lock();
  return quiet || state_->ended.wait_for(lock, kAfterHook, [&] { return state_->workers == 0; });
}

void JobPool::when_stopped(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->on_stop = std::move(hook);
}

unsigned JobPool::bound() const { return state_->bound; }

void JobPool::submit(std::function<void()> job) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->closed) return;
    state_->queue.push_back(std::move(job));
    if (state_->idle >= state_->queue.size()) {
      state_->wake.notify_one();
    } else if (state_->workers < state_->bound) {
      ++state_->workers;
      start = true;
    }
  }
  // Workers are detached and keep the state alive: closing the program waits for a long book only as long
  // as stop() is told to.
  if (start) std::thread(work, state_).detach();
}

namespace {

// Waits this long with nothing to do before a worker ends, so a burst of previews reuses its threads.
constexpr auto kIdleLife = std::chrono::seconds(30);

void work(std::shared_ptr<JobPool::State> s) {
  std::unique_lock<std::mutex> lock(s->mutex);
  for (;;) {
    ++s->idle;
    bool woke = s->wake.wait_for(lock, kIdleLife, [&] { return s->closed || !s->queue.empty(); });
    --s->idle;
    if (!woke || s->queue.empty()) break;
    std::function<void()> job = std::move(s->queue.front());
    s->queue.pop_front();
    lock.unlock();
    // A job answers its own failures; one that escapes must not end the program from a worker thread.
    try {
      job();
    } catch (...) {
    }
    job = nullptr;
    lock.lock();
    // A book's typesetting frees hundreds of megabytes across the workers' malloc arenas, which glibc keeps
    // mapped; hand them back once nothing else is running, or each Full book leaves the program larger.
    if (s->queue.empty() && s->idle + 1 == s->workers) {
      lock.unlock();
      release_free_memory();
      lock.lock();
    }
  }
  --s->workers;
  s->ended.notify_all();
}

}  // namespace

}  // namespace tessalind
