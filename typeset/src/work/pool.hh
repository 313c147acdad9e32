// The shared worker pool and the task groups calls run on it.
//
// Each call makes a TaskGroup and gives it tasks. The pool's workers take tasks group by group in turn,
// so a short call that arrives while a long book is being drawn gets a worker as soon as one finishes
// the task in hand, and the call's own thread works on its group's tasks while it waits. Results come
// back in order through `ordered`, which keeps only a bounded window of tasks in flight.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "typeset/threads.h"

namespace typeset::work {

struct GroupState;

class TaskGroup {
public:
    // `threads`: the most threads that work on this group at once, the caller's own included.
    explicit TaskGroup(unsigned threads = call_threads());
    // Waits for the tasks still running; queued ones are dropped.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    unsigned threads() const { return threads_; }
    // Queues a task. A task must not throw: it keeps its own failure for the caller.
    void run(std::function<void()> task);
    // The number of tasks finished so far; pass it to help_or_wait after looking at their results.
    std::uint64_t finished() const;
    // Runs one queued task of this group on the calling thread, or when none is queued waits until a
    // task finishes after `seen` was taken.
    void help_or_wait(std::uint64_t seen);
    // Runs or waits for every task given so far.
    void wait();
    // Drops the tasks still queued; the running ones go on.
    void cancel();

private:
    std::shared_ptr<GroupState> state_;
    unsigned threads_;
};

// Spare objects that a task borrows and gives back, one per thread at work (raster caches,
// compressors): made on first need, reused after.
template <typename T>
class Spares {
public:
    explicit Spares(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}
    std::unique_ptr<T> take() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                auto t = std::move(free_.back());
                free_.pop_back();
                return t;
            }
        }
        return make_();
    }
    void give(std::unique_ptr<T> t) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(t));
    }

private:
    std::function<std::unique_ptr<T>()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

// Computes make(i) for i from 0 to count − 1 on the group's threads and hands each result to take(i, r)
// on the calling thread in index order. At most `window` results exist at once, so memory stays bounded
// however long the list. A result that is an exception thrown by make is rethrown here, in its place.
// When take returns false the rest is abandoned (tasks already running finish and are dropped).
template <typename R>
void ordered(TaskGroup& group, std::size_t count, std::size_t window, const std::function<R(std::size_t)>& make,
             const std::function<bool(std::size_t, R&&)>& take) {
    if (group.threads() <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            if (!take(i, make(i))) return;
        return;
    }
    struct Slot {
        std::optional<R> value;
        std::exception_ptr error;
        std::atomic<bool> done{false};
    };
    window = std::max<std::size_t>(window, 1);
    std::vector<std::unique_ptr<Slot>> slots(window);
    std::size_t next = 0;
    auto start = [&](std::size_t i) {
        auto& slot = slots[i % window];
        slot = std::make_unique<Slot>();
        group.run([&make, i, s = slot.get()] {
            try {
                s->value = make(i);
            } catch (...) {
                s->error = std::current_exception();
            }
            s->done.store(true, std::memory_order_release);
        });
    };
    // The slots live on this frame: tasks still in flight are waited for however this ends.
    struct Drain {
        TaskGroup& g;
        ~Drain() {
            g.cancel();
            g.wait();
        }
    } drain{group};
    for (std::size_t i = 0; i < count; ++i) {
        while (next < count && next < i + window) start(next++);
        Slot& slot = *slots[i % window];
        for (;;) {
            const std::uint64_t seen = group.finished();
            if (slot.done.load(std::memory_order_acquire)) break;
            group.help_or_wait(seen);
        }
        if (slot.error) std::rethrow_exception(slot.error);
        R value = std::move(*slot.value);
        slot.value.reset();
        if (!take(i, std::move(value))) return;
    }
}

}  // namespace typeset::work
