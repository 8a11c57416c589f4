#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"

using base::RunLoop;

namespace {

struct VirtualLoop : ::testing::Test {
    RunLoop loop;
    void SetUp() override { loop.setVirtualClock(true); }
};

TEST_F(VirtualLoop, TimersFireInTimeOrderThenSchedulingOrder) {
    std::vector<std::string> order;
    loop.callLater(2.0, [&] { order.push_back("b@2"); });
    loop.callLater(1.0, [&] { order.push_back("a@1"); });
    loop.callLater(2.0, [&] { order.push_back("c@2"); });
    loop.post([&] { order.push_back("posted"); });
    loop.advance(1.5);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "a@1"}));
    loop.advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "a@1", "b@2", "c@2"}));
    EXPECT_DOUBLE_EQ(loop.now(), 2.0);
}

TEST_F(VirtualLoop, CallsPostedByATimerRunBeforeTheNextTimer) {
    std::vector<std::string> order;
    loop.callLater(1.0, [&] {
        order.push_back("t1");
        loop.post([&] { order.push_back("from-t1"); });
    });
    loop.callLater(1.0, [&] { order.push_back("t2"); });
    loop.callLater(3.0, [&] { order.push_back("t3"); });
    loop.advance(5);
    // t1 and t2 fall due together; t1's post runs before the later timer t3.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), "t3");
    EXPECT_LT(std::find(order.begin(), order.end(), "from-t1") - order.begin(), 3);
}

TEST_F(VirtualLoop, RepeatingTimerFiresEachIntervalUntilInvalidated) {
    int fired = 0;
    auto t = loop.scheduleRepeating(5.0, [&] { ++fired; });
    loop.advance(4.9);
    EXPECT_EQ(fired, 0);
    loop.advance(10.1);  // t = 15
    EXPECT_EQ(fired, 3);
    t->invalidate();
    loop.advance(100);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(VirtualLoop, InvalidatedOneShotNeverFiresAndReleasesItsCapture) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> weak = token;
    bool fired = false;
    auto t = loop.callLater(1000, [&fired, token] { fired = true; });
    token.reset();
    t->invalidate();
    loop.advance(2000);
    EXPECT_FALSE(fired);
    EXPECT_FALSE(t->isValid());
    t.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(VirtualLoop, ExceptionInAHandlerIsReportedAndTheLoopGoesOn) {
    std::vector<std::string> caught;
    loop.setUncaughtHandler([&](const std::string& n, const std::string& r) { caught.push_back(n + ":" + r); });
    bool after = false;
    loop.post([] { throw base::Exception("NSRangeException", "index 3 beyond bounds"); });
    loop.post([&] { after = true; });
    loop.drain();
    EXPECT_TRUE(after);
    EXPECT_EQ(caught, (std::vector<std::string>{"NSRangeException:index 3 beyond bounds"}));
}

// Waits end on their event; the deadline is only a backstop against a hang.
constexpr double kBackstop = 60;

TEST(RunLoopThreads, PostFromAnotherThreadWakesTheLoop) {
    RunLoop loop;
    bool got = false;
    std::thread th([&] { loop.post([&] { got = true; }); });
    EXPECT_TRUE(loop.runUntil([&] { return got; }, kBackstop));
    th.join();
}

// A worker held until the test lets it go, so that it is surely running when the loop is asked
// to join it; it posts `mark` to the loop once it ends.
struct HeldWorker {
    std::atomic<bool> released{false};
    std::atomic<bool> ended{false};
    void start(RunLoop& loop, std::vector<std::string>& marks, std::string mark) {
        loop.runOnWorker([this, &loop, &marks, mark] {
            while (!released) std::this_thread::yield();
            loop.post([&marks, mark] { marks.push_back(mark); });
            ended = true;
        });
    }
};

TEST(RunLoopThreads, WorkersAreJoinedNotLeftRunning) {
    std::vector<std::string> marks;
    HeldWorker a, b, c, d;  // they outlive the loop that joins them
    {
        RunLoop loop;
        a.start(loop, marks, "a");
        b.start(loop, marks, "b");
        EXPECT_EQ(loop.runningWorkers(), 2u);
        a.released = true;
        EXPECT_TRUE(loop.runUntil([&] { return !marks.empty(); }, kBackstop)) << "its result comes through the loop";
        EXPECT_EQ(marks, std::vector<std::string>{"a"});

        b.released = true;
        loop.joinWorkers();
        EXPECT_TRUE(b.ended);
        EXPECT_EQ(loop.runningWorkers(), 0u);
        loop.drain();
        EXPECT_EQ(marks, (std::vector<std::string>{"a", "b"}));

        // reset() joins too, and drops what the worker posted (a test's leftovers).
        c.start(loop, marks, "c");
        c.released = true;
        loop.reset();
        EXPECT_TRUE(c.ended);
        loop.drain();
        EXPECT_EQ(marks.size(), 2u);

        // So does the loop's end: the worker still posts to it while it goes.
        d.start(loop, marks, "d");
        d.released = true;
    }
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(marks.size(), 2u);

    // What escapes a worker's work is logged; the process goes on.
    base::LogCapture log;
    RunLoop loop;
    loop.runOnWorker([] { throw base::Exception("NSInvalidArgumentException", "bad page"); });
    loop.joinWorkers();
    EXPECT_TRUE(log.contains("worker: Caught NSInvalidArgumentException: bad page"));
}

// The end of the process: what the loop still holds is let go at once, a result a worker posts
// afterwards is let go on the worker's own thread as it posts it (never kept for the loop's
// destructor, which runs after the libraries' own state is gone), and a worker still at work is
// counted, not waited for.
TEST(RunLoopThreads, AnEndedLoopLetsGoOfWhatItHoldsAndOfLateResultsAtOnce) {
    struct Held {
        std::atomic<bool>* gone;
        std::atomic<std::thread::id>* on;
        ~Held() {
            *on = std::this_thread::get_id();
            *gone = true;
        }
    };
    std::atomic<bool> queuedGone{false}, timerGone{false}, lateGone{false}, lateRan{false};
    std::atomic<std::thread::id> queuedOn, timerOn, lateOn;
    std::vector<std::string> marks;
    HeldWorker worker;
    RunLoop loop;
    loop.setVirtualClock(true);
    loop.drain();  // the test's thread is the loop's own
    loop.post([held = std::shared_ptr<Held>(new Held{&queuedGone, &queuedOn})] {});
    loop.callLater(5, [held = std::shared_ptr<Held>(new Held{&timerGone, &timerOn})] {});
    loop.runOnWorker([&] {
        while (!worker.released) std::this_thread::yield();
        loop.post([&lateRan, held = std::shared_ptr<Held>(new Held{&lateGone, &lateOn})] { lateRan = true; });
        worker.ended = true;
    });

    EXPECT_EQ(loop.end(), 1u) << "the worker is still held";
    EXPECT_TRUE(queuedGone);
    EXPECT_TRUE(timerGone);
    worker.released = true;
    loop.joinWorkers();
    EXPECT_TRUE(lateGone) << "dropped as it was posted";
    EXPECT_NE(lateOn.load(), std::this_thread::get_id());
    loop.advance(10);
    EXPECT_FALSE(lateRan);

    // A loop used again (a test's) takes calls once more.
    loop.reset();
    loop.post([&marks] { marks.push_back("after"); });
    loop.drain();
    EXPECT_EQ(marks, std::vector<std::string>{"after"});
}

// A worker never competes with the loop's thread as an equal: it runs below it from its start.
TEST(RunLoopThreads, WorkersRunBelowTheLoopsThread) {
    auto niceness = [] {
        errno = 0;
        const int n = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        return errno == 0 ? n : -100;
    };
    const int loopNiceness = niceness();
    ASSERT_NE(loopNiceness, -100);
    std::atomic<int> first{-100}, second{-100};
    RunLoop loop;
    loop.runOnWorker([&] { first = niceness(); });
    loop.runOnWorker([&] { second = niceness(); });
    loop.joinWorkers();
    EXPECT_EQ(first, std::min(loopNiceness + RunLoop::kWorkerNice, 19));
    EXPECT_EQ(second, first);
    EXPECT_EQ(niceness(), loopNiceness) << "the loop's thread keeps its own";
}

TEST(RunLoopThreads, EveryPostOfABurstFromAnotherThreadRuns) {
    RunLoop loop;
    std::atomic<int> ran{0};
    std::thread th([&] {
        for (int i = 0; i < 1000; ++i) loop.post([&] { ++ran; });
    });
    EXPECT_TRUE(loop.runUntil([&] { return ran == 1000; }, kBackstop));
    th.join();
    // the queue is empty again: a later single post still wakes a waiting loop
    std::thread late([&] { loop.post([&] { ++ran; }); });
    EXPECT_TRUE(loop.runUntil([&] { return ran == 1001; }, kBackstop));
    late.join();
}

// Calls posted on the loop's thread take no lock and wait in a queue of their own; calls of other
// threads still run in the order they were posted among them.
TEST(RunLoopThreads, CallsOfTheLoopsThreadAndOfOthersRunInTheOrderPosted) {
    RunLoop loop;
    loop.drain();  // the loop has run on this thread: it is the loop's own
    std::vector<std::string> order;
    auto fromOtherThread = [&](std::string mark) {
        std::thread th([&loop, &order, mark] { loop.post([&order, mark] { order.push_back(mark); }); });
        th.join();
    };
    auto here = [&](std::string mark) { loop.post([&order, mark] { order.push_back(mark); }); };
    fromOtherThread("a");
    here("b");
    here("c");
    fromOtherThread("d");
    fromOtherThread("e");
    here("f");
    loop.drain();
    here("g");
    fromOtherThread("h");
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));

    // reset() drops what waits in both queues
    here("x");
    fromOtherThread("y");
    loop.reset();
    loop.drain();
    EXPECT_EQ(order.size(), 8u);
}

TEST_F(VirtualLoop, PostedCallsKeepTheirOrderAcrossNestedDrains) {
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
        loop.drain();  // a handler that runs the loop itself (a blocking request)
        order.push_back(4);
    });
    loop.post([&] { order.push_back(2); });
    loop.drain();
    loop.post([&] { order.push_back(5); });
    loop.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 2, 5}));
}

TEST(Notifications, RemovalStopsDeliveryEvenDuringAPost) {
    base::NotificationCenter nc;
    int a = 0, b = 0, anyObject = 0;
    int observerA, observerB, sender;
    nc.addObserver(&observerA, "viewControllerDealloc", nullptr, [&](const base::Notification&) {
        ++a;
        nc.removeObserver(&observerB);  // B must not be called by this same post
    });
    nc.addObserver(&observerB, "viewControllerDealloc", &sender, [&](const base::Notification&) { ++b; });
    nc.addObserver(&observerB, "", nullptr, [&](const base::Notification&) { ++anyObject; });
    nc.post("viewControllerDealloc", &sender);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(anyObject, 0);
    nc.removeObserver(&observerA, "viewControllerDealloc");
    nc.post("viewControllerDealloc", &sender);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(nc.observerCount(), 0u);
}

TEST(Notifications, ObjectFilterMatchesByIdentity) {
    base::NotificationCenter nc;
    int obs, x, y;
    std::vector<base::Value> seen;
    nc.addObserver(&obs, "PageViewTitle", &x, [&](const base::Notification& n) { seen.push_back(n.userInfo); });
    nc.post("PageViewTitle", &y, base::Value{{"page", 1}});
    nc.post("PageViewTitle", &x, base::Value{{"page", 2}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["page"], 2);
}

}  // namespace
