// One pool of worker threads for the whole program, sized to the machine. Workers serve the groups in
// turn, a task at a time, so overlapping calls share the cores fairly; a group never has more workers
// than its thread bound allows (its caller counts as one).
#include "work/pool.hh"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <thread>

namespace typeset {
namespace {

std::atomic<unsigned> g_call_threads{0};  // 0: the default

unsigned hardware_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned default_threads() {
    static const unsigned threads = [] {
        if (const char* env = std::getenv("TESSALIND_THREADS")) {
            const std::string_view text(env);
            unsigned n = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec == std::errc() && end == text.data() + text.size() && n >= 1) return n;
        }
        return hardware_threads();
    }();
    return threads;
}

}  // namespace

void set_call_threads(unsigned threads) { g_call_threads.store(threads); }

unsigned call_threads() {
    const unsigned n = g_call_threads.load();
    return n ? n : default_threads();
}

namespace work {

struct GroupState {
    std::deque<std::function<void()>> queue;
    unsigned workers = 0;       // pool workers on this group's tasks now
    unsigned worker_bound = 0;  // the group's thread bound less its caller
    std::uint64_t given = 0;
    std::uint64_t finished = 0;
    std::condition_variable progress;  // a task of this group finished
};

namespace {

class Pool {
public:
    static Pool& shared() {
        // Never destroyed: workers may still be parked when the program ends.
        static Pool* pool = new Pool();
        return *pool;
    }

    std::mutex mutex;

    void enter(const std::shared_ptr<GroupState>& g) {
        std::lock_guard lock(mutex);
        groups_.push_back(g);
    }
    void leave(const std::shared_ptr<GroupState>& g) {
        std::lock_guard lock(mutex);
        groups_.erase(std::remove(groups_.begin(), groups_.end(), g), groups_.end());
    }
    // Called with the mutex held.
    void wake(const GroupState& g) {
        if (g.workers >= g.worker_bound) return;
        if (started_ < size_) {
            ++started_;
            std::thread([this] { work(); }).detach();
        } else {
            wake_.notify_one();
        }
    }

private:
    Pool() : size_(std::max(1u, hardware_threads() - 1)) {}

    // The next group, after the last one served, that has a task queued and room for a worker.
    std::shared_ptr<GroupState> pick() {
        const std::size_t n = groups_.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (turn_ + k) % n;
            GroupState& g = *groups_[i];
            if (!g.queue.empty() && g.workers < g.worker_bound) {
                turn_ = i + 1;
                return groups_[i];
            }
        }
        return nullptr;
    }

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            std::shared_ptr<GroupState> g = pick();
            if (!g) {
                wake_.wait(lock);
                continue;
            }
            std::function<void()> task = std::move(g->queue.front());
            g->queue.pop_front();
            ++g->workers;
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            --g->workers;
            ++g->finished;
            g->progress.notify_all();
        }
    }

    std::vector<std::shared_ptr<GroupState>> groups_;
    std::size_t turn_ = 0;
    std::condition_variable wake_;
    const unsigned size_;
    unsigned started_ = 0;
};

}  // namespace

TaskGroup::TaskGroup(unsigned threads) : state_(std::make_shared<GroupState>()), threads_(std::max(1u, threads)) {
    state_->worker_bound = threads_ - 1;
    if (threads_ > 1) Pool::shared().enter(state_);
}

TaskGroup::~TaskGroup() {
    cancel();
    wait();
    if (threads_ > 1) Pool::shared().leave(state_);
}

void TaskGroup::run(std::function<void()> task) {
    if (threads_ <= 1) {
        task();
        return;
    }
    Pool& pool = Pool::shared();
    std::lock_guard lock(pool.mutex);
    state_->queue.push_back(std::move(task));
    ++state_->given;
    pool.wake(*state_);
}

std::uint64_t TaskGroup::finished() const {
    if (threads_ <= 1) return 0;
    std::lock_guard lock(Pool::shared().mutex);
    return state_->finished;
}

void TaskGroup::help_or_wait(std::uint64_t seen) {
    if (threads_ <= 1) return;
    Pool& pool = Pool::shared();
    std::unique_lock lock(pool.mutex);
    GroupState& g = *state_;
    if (!g.queue.empty()) {
        std::function<void()> task = std::move(g.queue.front());
        g.queue.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        ++g.finished;
        g.progress.notify_all();
        return;
    }
    g.progress.wait(lock, [&] { return g.finished != seen; });
}

void TaskGroup::wait() {
    if (threads_ <= 1) return;
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(Pool::shared().mutex);
            if (state_->finished == state_->given) return;
            seen = state_->finished;
        }
        help_or_wait(seen);
    }
}

void TaskGroup::cancel() {
    if (threads_ <= 1) return;
    std::lock_guard lock(Pool::shared().mutex);
    state_->given -= state_->queue.size();
    state_->queue.clear();
}

}  // namespace work
}  // namespace typeset
