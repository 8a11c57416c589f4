#pragma once
// Threads that start at once. Linux queues a new thread on the core of the thread that starts it,
// and on some machines (virtual ones among them) it waits there until its starter blocks or
// uses up its time slice, milliseconds later, while other cores stand idle. A thread started
// here begins on another core than its starter's, where the process may run on more than one;
// once running it may go wherever the process may.
#include <functional>
#include <thread>

namespace base {

std::jthread startThreadElsewhere(std::function<void()> work);

}  // namespace base
