#include "Platform/Base/Threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <vector>

namespace {

cpu_set_t affinityOfThisThread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
    return set;
}

// The thread is moved off its starter's core only to begin; once it runs, it may use every core
// its starter may. With a single core to run on there is nowhere else to go, and the thread
// still runs.
TEST(StartThreadElsewhere, RunsTheWorkFreeToUseTheStartersCores) {
    const cpu_set_t original = affinityOfThisThread();
    std::vector<cpu_set_t> cases{original};
    if (CPU_COUNT(&original) > 1) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &original)) {
                CPU_SET(c, &one);
                break;
            }
        cases.push_back(one);
    }
    for (const cpu_set_t& starter : cases) {
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof starter, &starter), 0);
        bool ran = false;
        cpu_set_t seen;
        CPU_ZERO(&seen);
        {
            auto thread = base::startThreadElsewhere([&] {
                ran = true;
                seen = affinityOfThisThread();
            });
        }  // joined here
        EXPECT_TRUE(ran);
        EXPECT_TRUE(CPU_EQUAL(&seen, &starter)) << "cores of the starter: " << CPU_COUNT(&starter)
                                                << ", of the thread: " << CPU_COUNT(&seen);
    }
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof original, &original), 0);
}

}  // namespace
