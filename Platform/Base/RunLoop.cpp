#include "Platform/Base/RunLoop.h"

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>

#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"

namespace base {
namespace {

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Heap order: the earliest fire time on top; equal times in scheduling order.
struct Later {
    bool operator()(const std::shared_ptr<Timer>& a, const std::shared_ptr<Timer>& b) const {
        if (a->fireTime() != b->fireTime()) return a->fireTime() > b->fireTime();
        return a->sequence() > b->sequence();
    }
};

}  // namespace

void Timer::invalidate() { valid_ = false; }

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    uncaught_ = [](const std::string& name, const std::string& reason) {
        log("main: Caught " + name + ": " + reason);
    };
}

struct RunLoop::Worker {
    std::thread thread;
    std::atomic<bool> done{false};
};

RunLoop::~RunLoop() {
    // A worker may still post here; it ends before the queue does.
    joinWorkers();
    {
        std::lock_guard<std::mutex> lock(workerMutex_);
        starterStopping_ = true;
    }
    workerCv_.notify_all();
    if (starter_.joinable()) starter_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

double RunLoop::now() const { return virtual_ ? virtualNow_ : realSeconds(); }

void RunLoop::setVirtualClock(bool on) {
    if (on == virtual_) return;
    // Timers keep their remaining delay across the switch.
    double from = now();
    virtual_ = on;
    virtualNow_ = 0;
    double to = now();
    for (auto& t : timers_) t->fireTime_ += to - from;
    std::make_heap(timers_.begin(), timers_.end(), Later{});
}

void RunLoop::invokeAll(std::vector<std::function<void()>>& calls, std::size_t from, std::size_t to) {
    // One guard around the run instead of one per call; after a failure the run goes on with the
    // next call.
    while (from < to) {
        try {
            for (; from < to; ++from) calls[from]();
        } catch (const Exception& e) {
            ++from;
            if (uncaught_) uncaught_(e.name(), e.reason());
        } catch (const std::exception& e) {
            ++from;
            if (uncaught_) uncaught_("std::exception", e.what());
        } catch (...) {
            ++from;
            if (uncaught_) uncaught_("unknown", "unknown exception");
        }
    }
}

void RunLoop::invoke(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Exception& e) {
        if (uncaught_) uncaught_(e.name(), e.reason());
    } catch (const std::exception& e) {
        if (uncaught_) uncaught_("std::exception", e.what());
    } catch (...) {
        if (uncaught_) uncaught_("unknown", "unknown exception");
    }
}

void RunLoop::postFromOtherThread(std::function<void()> fn) {
    bool first = false, dropped = false;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        // Checked under the lock that end() takes: a call is either in the queue end() drops,
        // or let go on the posting thread, once the lock is released (what it holds may post).
        dropped = ended_.load(std::memory_order_relaxed);
        if (!dropped) {
            first = posted_.empty();
            posted_.push_back(Posted{localPosted_.load(std::memory_order_relaxed), std::move(fn)});
        }
    }
    if (dropped) return;
    // One wake-up per batch is enough: the loop takes the whole queue at once, and it does not
    // wait while the queue is not empty.
    if (first) wake();
}

bool RunLoop::hasPosted() const {
    if (isOwnThread() && !local_.empty()) return true;
    std::lock_guard<std::mutex> lock(postMutex_);
    return !posted_.empty();
}

void RunLoop::wake() {
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
}

std::shared_ptr<Timer> RunLoop::schedule(double delay, bool repeats, double interval, std::function<void()> fn) {
    auto t = std::make_shared<Timer>();
    t->fn_ = std::move(fn);
    t->fireTime_ = now() + std::max(0.0, delay);
    t->interval_ = interval;
    t->repeats_ = repeats;
    t->seq_ = ++seq_;
    t->loop_ = this;
    timers_.push_back(t);
    std::push_heap(timers_.begin(), timers_.end(), Later{});
    return t;
}

std::shared_ptr<Timer> RunLoop::callLater(double delaySeconds, std::function<void()> fn) {
    return schedule(delaySeconds, false, 0, std::move(fn));
}

std::shared_ptr<Timer> RunLoop::scheduleRepeating(double intervalSeconds, std::function<void()> fn) {
    // A zero interval would spin; the platform clamps it to a small positive value too.
    double iv = intervalSeconds > 0.0001 ? intervalSeconds : 0.0001;
    return schedule(iv, true, iv, std::move(fn));
}

bool RunLoop::runPosted() {
    // The first thread that runs the loop is its own; another that runs it later takes only the
    // calls of other threads.
    const void* none = nullptr;
    owner_.compare_exchange_strong(none, threadToken(), std::memory_order_relaxed);
    const bool own = isOwnThread();

    std::vector<std::function<void()>> local;
    std::uint64_t firstLocal = localTaken_;
    if (own && !local_.empty()) {
        local.swap(local_);
        local_.swap(localSpare_);  // an empty queue that keeps the storage of an earlier batch
        localTaken_ += local.size();
    }
    std::vector<Posted> batch;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        if (!posted_.empty()) {
            batch.swap(posted_);
            posted_.swap(spare_);
        }
    }
    if (local.empty() && batch.empty()) return false;

    // The local calls in runs, each call of another thread before the first local call posted
    // after it.
    std::size_t done = 0;
    for (auto& other : batch) {
        const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(
            other.localBefore > firstLocal ? other.localBefore - firstLocal : 0, local.size()));
        if (before > done) invokeAll(local, done, before), done = before;
        invoke(other.fn);
    }
    invokeAll(local, done, local.size());

    // Keep the larger storage for the next batch instead of allocating (and faulting in) anew;
    // straight back into the queue when nothing was posted meanwhile, so one buffer stays warm.
    auto recycle = [](auto& used, auto& queue, auto& spare) {
        used.clear();
        if (queue.empty() && used.capacity() > queue.capacity()) queue.swap(used);
        if (used.capacity() > spare.capacity()) spare.swap(used);
    };
    if (local.capacity() > 0) recycle(local, local_, localSpare_);
    if (batch.capacity() > 0) {
        std::lock_guard<std::mutex> lock(postMutex_);
        recycle(batch, posted_, spare_);
    }
    return true;
}

double RunLoop::nextTimerTime() const {
    // Invalid timers at the top are discarded lazily by fireDueTimers.
    return timers_.empty() ? INFINITY : timers_.front()->fireTime();
}

bool RunLoop::fireDueTimers() {
    bool fired = false;
    double t = now();
    // Only timers due at the start of this round fire; timers they schedule wait for the next.
    std::vector<std::shared_ptr<Timer>> due;
    while (!timers_.empty() && timers_.front()->fireTime() <= t) {
        std::pop_heap(timers_.begin(), timers_.end(), Later{});
        due.push_back(std::move(timers_.back()));
        timers_.pop_back();
    }
    for (auto& timer : due) {
        if (!timer->valid_) continue;
        fired = true;
        if (timer->repeats_) {
            timer->fireTime_ = std::max(timer->fireTime_ + timer->interval_, t);
            timer->seq_ = ++seq_;
            timers_.push_back(timer);
            std::push_heap(timers_.begin(), timers_.end(), Later{});
        } else {
            timer->valid_ = false;
        }
        auto fn = timer->fn_;
        invoke(fn);
        if (!timer->repeats_) timer->fn_ = nullptr;  // free captures of a finished one-shot
    }
    // drop invalidated timers from the top so nextTimerTime is accurate
    while (!timers_.empty() && !timers_.front()->valid_) {
        std::pop_heap(timers_.begin(), timers_.end(), Later{});
        timers_.back()->fn_ = nullptr;
        timers_.pop_back();
    }
    return fired;
}

void RunLoop::runOnce(int maxWaitMs) {
    bool worked = runPosted();
    worked |= fireDueTimers();

    std::vector<pollfd> fds;
    fds.push_back(pollfd{wakeFd_, POLLIN, 0});
    int timeout = maxWaitMs;
    if (worked || hasPosted()) timeout = 0;
    if (!virtual_ && timeout != 0) {
        double next = nextTimerTime();
        if (std::isfinite(next)) {
            int ms = static_cast<int>(std::ceil((next - now()) * 1000.0));
            ms = std::max(ms, 0);
            if (timeout < 0 || ms < timeout) timeout = ms;
        }
    }
    std::vector<std::pair<IoSource*, std::size_t>> ranges;
    auto sources = sources_;
    for (IoSource* s : sources) {
        std::size_t start = fds.size();
        int st = timeout;
        s->prepare(fds, st);
        if (st >= 0 && (timeout < 0 || st < timeout)) timeout = st;
        ranges.emplace_back(s, start);
    }
    int rc = ::poll(fds.data(), fds.size(), timeout);
    if (rc > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t v;
        [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        IoSource* s = ranges[i].first;
        if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) continue;  // removed meanwhile
        std::size_t start = ranges[i].second;
        std::size_t end = i + 1 < ranges.size() ? ranges[i + 1].second : fds.size();
        IoSource* src = s;
        invoke([&] { src->dispatch(fds.data() + start, end - start); });
    }
    runPosted();
    fireDueTimers();
}

void RunLoop::run() {
    stopped_ = false;
    while (!stopped_) runOnce(-1);
}

void RunLoop::stop() {
    stopped_ = true;
    wake();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    double deadline = realSeconds() + realTimeoutSeconds;
    while (!done()) {
        double left = deadline - realSeconds();
        if (left <= 0) return done();
        runOnce(static_cast<int>(std::min(left * 1000.0, 20.0)) + 1);
    }
    return true;
}

void RunLoop::drain() {
    for (int round = 0; round < 100000; ++round) {
        bool worked = runPosted();
        worked |= fireDueTimers();
        if (!worked) {
            runOnce(0);
            if (!hasPosted()) break;
        }
    }
}

void RunLoop::advance(double seconds) {
    if (!virtual_) {
        double end = realSeconds() + seconds;
        while (realSeconds() < end) runOnce(static_cast<int>(std::max(1.0, (end - realSeconds()) * 1000.0)));
        return;
    }
    double target = virtualNow_ + std::max(0.0, seconds);
    drain();
    for (;;) {
        // skip invalidated timers at the top
        while (!timers_.empty() && !timers_.front()->valid_) {
            std::pop_heap(timers_.begin(), timers_.end(), Later{});
            timers_.pop_back();
        }
        double next = nextTimerTime();
        if (!(next <= target)) break;
        virtualNow_ = std::max(virtualNow_, next);
        fireDueTimers();
        drain();
    }
    virtualNow_ = target;
    drain();
}

void RunLoop::runOnWorker(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(workerMutex_);
    // Threads whose work returned are joined here, so that the list holds the running ones.
    std::erase_if(workers_, [](const std::unique_ptr<Worker>& w) {
        if (!w->done) return false;
        w->thread.join();
        return true;
    });
    toStart_.push_back(std::move(work));
    if (!starter_.joinable()) starter_ = std::thread([this] { startWorkers(); });
    workerCv_.notify_all();
}

void RunLoop::startWorkers() {
    // A thread starts at its maker's priority: made here, a worker is below the loop's thread from
    // its first moment, so that even its first turn on the loop's processor does not cut a frame.
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(niceness + kWorkerNice, 19));
    std::unique_lock<std::mutex> lock(workerMutex_);
    for (;;) {
        workerCv_.wait(lock, [this] { return starterStopping_ || !toStart_.empty(); });
        if (toStart_.empty()) return;
        auto worker = std::make_unique<Worker>();
        worker->thread = std::thread([w = worker.get(), work = std::move(toStart_.front())]() mutable {
            try {
                work();
            } catch (const Exception& e) {
                log("worker: Caught " + e.name() + ": " + e.reason());
            } catch (const std::exception& e) {
                log(std::string("worker: Caught std::exception: ") + e.what());
            } catch (...) {
                log("worker: Caught unknown: unknown exception");
            }
            // What the work holds goes before the worker counts as done: nothing of it is let go
            // while the process ends on the strength of that count.
            work = nullptr;
            w->done = true;
        });
        toStart_.pop_front();
        workers_.push_back(std::move(worker));
        workerCv_.notify_all();
    }
}

void RunLoop::joinWorkers() {
    // Work may start more work: join until none is left, nor waits to be started.
    for (;;) {
        std::vector<std::unique_ptr<Worker>> joining;
        {
            std::unique_lock<std::mutex> lock(workerMutex_);
            workerCv_.wait(lock, [this] { return toStart_.empty(); });
            joining.swap(workers_);
        }
        if (joining.empty()) return;
        for (auto& w : joining) w->thread.join();
    }
}

std::size_t RunLoop::runningWorkers() const {
    std::lock_guard<std::mutex> lock(workerMutex_);
    return toStart_.size() +
           static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(),
                                                  [](const std::unique_ptr<Worker>& w) { return !w->done; }));
}

void RunLoop::addSource(IoSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void RunLoop::removeSource(IoSource* source) { std::erase(sources_, source); }

void RunLoop::setUncaughtHandler(UncaughtHandler handler) {
    uncaught_ = handler ? std::move(handler) : [](const std::string& name, const std::string& reason) {
        log("main: Caught " + name + ": " + reason);
    };
}

std::size_t RunLoop::end() {
    std::vector<Posted> queued;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        ended_.store(true, std::memory_order_release);
        queued.swap(posted_);
    }
    std::vector<std::function<void()>> local;
    if (isOwnThread()) local.swap(local_);
    std::vector<std::shared_ptr<Timer>> timers;
    timers.swap(timers_);
    for (auto& t : timers) t->valid_ = false;
    // What they hold goes here, before anything of the process is torn down.
    queued.clear();
    local.clear();
    timers.clear();
    return runningWorkers();
}

void RunLoop::reset() {
    // What a worker of the test before posts is dropped with the rest.
    joinWorkers();
    ended_.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted_.clear();
    }
    if (isOwnThread()) local_.clear();
    for (auto& t : timers_) t->valid_ = false;
    timers_.clear();
    virtualNow_ = 0;
    stopped_ = false;
}

std::size_t RunLoop::pendingTimerCount() const {
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return t->valid_; }));
}

}  // namespace base
