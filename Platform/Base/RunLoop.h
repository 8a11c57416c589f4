#pragma once
// The one run loop of the client. Timers, delayed calls, posted calls, network callbacks and UI
// events are delivered on the thread that runs it, one at a time, in order. Its clock is either
// the real monotonic clock or a virtual clock that only moves when a test calls advance().
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace base {

class RunLoop;

// A scheduled call. The run loop keeps a timer alive until it is invalidated or (one-shot) fired;
// whoever scheduled it holds only a handle. Invalidate from the loop's thread.
class Timer {
public:
    void invalidate();
    bool isValid() const { return valid_; }
    double fireTime() const { return fireTime_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    std::uint64_t sequence() const { return seq_; }

private:
    friend class RunLoop;
    std::function<void()> fn_;
    double fireTime_ = 0;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    std::uint64_t seq_ = 0;
    RunLoop* loop_ = nullptr;
};

// A source of I/O events (the HTTP layer). Before each wait the loop asks every source for the
// descriptors to poll and the longest real time it may wait; after the wait it hands back the
// same descriptors with their results.
class IoSource {
public:
    virtual ~IoSource() = default;
    // Append descriptors to `fds`; lower `timeoutMs` (real milliseconds, -1 = no limit) if needed.
    virtual void prepare(std::vector<pollfd>& fds, int& timeoutMs) = 0;
    // `fds` points at the descriptors this source appended, `count` of them.
    virtual void dispatch(const pollfd* fds, std::size_t count) = 0;
};

class RunLoop {
public:
    // The loop of the client's main thread.
    static RunLoop& main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // ---- clock ----
    // Seconds on the loop's clock (monotonic; virtual when the virtual clock is on).
    double now() const;
    // Switches the virtual clock on (tests) or off. The virtual clock starts at 0.
    void setVirtualClock(bool on);
    bool isVirtualClock() const { return virtual_; }
    // Virtual clock: moves time forward by `seconds`, firing every timer and delayed call that
    // falls due on the way in time order (posted calls they make run before the next timer).
    // Real clock: runs the loop for that long.
    void advance(double seconds);

    // ---- scheduling ----
    // Thread-safe: queues `fn` to run on the loop, after the calls already queued. A call posted
    // on the loop's own thread (the first thread that runs it) takes no lock, and is made in its
    // place in the queue.
    template <class F>
    void post(F&& fn) {
        if (ended_.load(std::memory_order_acquire)) return;  // dropped: see end()
        if (isOwnThread()) {
            // The loop is not waiting (its thread is here), and runs this queue before it waits again.
            local_.emplace_back(std::forward<F>(fn));
            localPosted_.store(localPosted_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
        postFromOtherThread(std::function<void()>(std::forward<F>(fn)));
    }
    // Runs `fn` once after `delaySeconds`.
    std::shared_ptr<Timer> callLater(double delaySeconds, std::function<void()> fn);
    // A timer firing every `intervalSeconds` (first after one interval) while valid.
    std::shared_ptr<Timer> scheduleRepeating(double intervalSeconds, std::function<void()> fn);

    // ---- running ----
    // Runs what is due; then waits at most `maxWaitMs` real milliseconds for I/O or a post
    // (0 = do not wait) and runs what arrived. Returns after one round.
    void runOnce(int maxWaitMs = 0);
    // Runs until stop() is called.
    void run();
    void stop();
    // Runs until `done()` is true or `realTimeoutSeconds` of real time have passed. With the
    // virtual clock, time does not move by itself here. Returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
    // Runs what is ready now (posted calls, due timers, ready I/O) until nothing is left.
    void drain();

    // ---- work away from the loop ----
    // Runs `work` on a thread of its own; it hands its result back with post(). The loop owns
    // these threads and joins them, so that none is left running while what it uses goes away:
    // joinWorkers() waits for every one that is running, and reset() and the loop's end do too.
    // What escapes `work` is reported through the uncaught handler's log line. The thread runs
    // kWorkerNice steps of niceness below the thread that first handed work over (the loop's), so
    // that it never takes the processor from a frame; it is made by a starter thread of the loop
    // at that priority, as a thread starts at its maker's.
    void runOnWorker(std::function<void()> work);
    static constexpr int kWorkerNice = 10;
    void joinWorkers();
    // Workers whose work has not returned yet.
    std::size_t runningWorkers() const;

    // ---- I/O sources ----
    void addSource(IoSource* source);
    void removeSource(IoSource* source);

    // ---- failures escaping a handler ----
    // Called with (name, reason) when a posted call, timer or I/O callback throws; the default
    // logs "main: Caught <name>: <reason>". The loop itself keeps running.
    using UncaughtHandler = std::function<void(const std::string& name, const std::string& reason)>;
    void setUncaughtHandler(UncaughtHandler handler);

    // ---- the end of the process ----
    // Ends the loop for good, on its own thread, when the process is about to end: the calls and
    // timers still queued are dropped now, while what they hold can still be let go, and a call
    // posted later is dropped where it is posted (a worker's late result goes with the worker).
    // Workers are not waited for: returns how many are still running. Those may be inside a
    // library (the PDF reader can search a damaged document for minutes), so a process with any
    // must end without its static destructors, which would take the libraries' state from under
    // them.
    std::size_t end();

    // Joins the workers, drops every pending call and timer and returns the virtual clock to 0
    // (test isolation). A loop that was ended takes calls again.
    void reset();

    std::size_t pendingTimerCount() const;

private:
    friend class Timer;
    struct Entry;
    void invoke(const std::function<void()>& fn);
    void postFromOtherThread(std::function<void()> fn);
    bool runPosted();
    bool fireDueTimers();
    std::shared_ptr<Timer> schedule(double delay, bool repeats, double interval, std::function<void()> fn);
    double nextTimerTime() const;
    void wake();
    // A token of the calling thread: the address of a thread-local object (cheaper to get than
    // the thread's id).
    static const void* threadToken() { return &threadMarker_; }
    static inline thread_local char threadMarker_ = 0;
    bool isOwnThread() const { return threadToken() == owner_.load(std::memory_order_relaxed); }
    // Runs `calls[from...]` in order, each call's failure reported as invoke() does.
    void invokeAll(std::vector<std::function<void()>>& calls, std::size_t from, std::size_t to);
    bool hasPosted() const;

    bool virtual_ = false;
    double virtualNow_ = 0;
    bool stopped_ = false;
    std::atomic<bool> ended_{false};
    std::uint64_t seq_ = 0;
    std::vector<std::shared_ptr<Timer>> timers_;  // kept as a heap ordered by (fireTime, seq)
    // Posted calls. Those of the loop's own thread go to `local_` without a lock; those of other
    // threads to `posted_` under the lock, each with the number of local posts made before it, so
    // that the two queues run in the order the calls were posted.
    struct Posted {
        std::uint64_t localBefore;
        std::function<void()> fn;
    };
    std::atomic<const void*> owner_{nullptr};  // the loop's thread's token; none until the loop first runs
    std::vector<std::function<void()>> local_;
    std::vector<std::function<void()>> localSpare_;  // empty; storage reused by the next batch
    std::atomic<std::uint64_t> localPosted_{0};      // local posts so far (written by the loop's thread)
    std::uint64_t localTaken_ = 0;                   // of which taken into batches
    mutable std::mutex postMutex_;
    std::vector<Posted> posted_;
    std::vector<Posted> spare_;  // empty; storage reused by the next batch
    int wakeFd_ = -1;
    std::vector<IoSource*> sources_;
    struct Worker;
    void startWorkers();
    mutable std::mutex workerMutex_;
    std::condition_variable workerCv_;  // work to start, a worker made, or the starter to stop
    std::vector<std::unique_ptr<Worker>> workers_;
    std::deque<std::function<void()>> toStart_;  // work the starter has not made a thread for yet
    std::thread starter_;
    bool starterStopping_ = false;
    UncaughtHandler uncaught_;
};

}  // namespace base
