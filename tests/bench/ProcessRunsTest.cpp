// The benchmarks' program runs: the peak memory they report is the program's own, however large
// the benchmark process that starts it has grown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>

#include "bench/ProcessRuns.h"

namespace {

TEST(ProcessRuns, APeakIsTheProgramsOwnNotThatOfTheProcessStartingIt) {
    const std::size_t big = 128u << 20;
    const std::unique_ptr<char[]> touched(new char[big]);
    std::memset(touched.get(), 'x', big);  // every page of it resident
    ASSERT_GE(bench::residentPeakKb(::getpid()), static_cast<long>(big / 1024));

    const bench::Run run = bench::runOnce({"/bin/true"});
    ASSERT_GE(run.seconds, 0);
    EXPECT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, 32 * 1024) << "kB, for a program that allocates nothing";
    EXPECT_EQ(touched[big - 1], 'x');
}

}  // namespace
