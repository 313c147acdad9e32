// A small bounded pool for the typesetting jobs: calls overlap up to the bound, and a call beyond it waits
// for the first free worker instead of starting one more thread that would fight the others for the cores.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace tessalind {

class JobPool {
 public:
  // `workers` is the bound; 0 means one per hardware thread, at least two.
  explicit JobPool(unsigned workers = 0);
  // Workers finish the job in hand and end; jobs still queued are dropped.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // Runs `job` on a worker; workers start as they are needed, up to the bound. Once the pool is stopped a
  // job is dropped without running.
  void submit(std::function<void()> job);
  unsigned bound() const;

  // Takes no further jobs; drops the queued ones unless `finish_queued`, and waits up to `wait` for the
  // workers to end. True when none is left running. Idle workers end at once. Then runs the hook given to
  // when_stopped and waits a moment more for the workers it set free.
  bool stop(bool finish_queued, std::chrono::milliseconds wait);
  // What stop() runs after its wait: ending the work that jobs still running wait on (their processes).
  void when_stopped(std::function<void()> hook);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessalind
