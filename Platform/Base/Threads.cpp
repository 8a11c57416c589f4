#include "Platform/Base/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <memory>

namespace base {

std::jthread startThreadElsewhere(std::function<void()> work) {
    // The thread waits for its starter to have moved it (or given up) before it takes back the
    // process's cores: in the other order it would keep the narrowed set for good.
    enum Gate : int { Pending, Stayed, Moved };
    auto gate = std::make_shared<std::atomic<int>>(Pending);
    cpu_set_t all;
    CPU_ZERO(&all);
    const bool known = pthread_getaffinity_np(pthread_self(), sizeof all, &all) == 0;
    std::jthread thread([gate, all, work = std::move(work)] {
        gate->wait(Pending);
        if (gate->load() == Moved) pthread_setaffinity_np(pthread_self(), sizeof all, &all);
        work();
    });
    int outcome = Stayed;
    const int here = sched_getcpu();
    if (known && here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &all) && CPU_COUNT(&all) > 1) {
        cpu_set_t elsewhere = all;
        CPU_CLR(here, &elsewhere);
        if (pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere) == 0) outcome = Moved;
    }
    gate->store(outcome);
    gate->notify_one();
    return thread;
}

}  // namespace base
