// The benchmarks' program runs: the peak memory they report is the program's own, however large
// the benchmark process that starts it has grown; where the kernel refuses to trace the program,
// the run says so instead of giving a peak of 0.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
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
    if (run.traceError != 0)
        GTEST_SKIP() << "the kernel refuses to trace the programs this process starts (ptrace: "
                     << std::strerror(run.traceError) << "), so no peak is read";
    EXPECT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, 32 * 1024) << "kB, for a program that allocates nothing";
    EXPECT_EQ(touched[big - 1], 'x');
}

// In a child process whose ptrace calls all fail with EPERM (a seccomp filter, as a container's
// may be): the program still runs and is timed, and the run names the refusal. The child's exit
// status is 0 when it did, 2 when the filter could not be set.
TEST(ProcessRuns, WhereTracingIsRefusedTheProgramRunsAndTheRunSaysWhy) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ptrace, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog filter{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
            ::_exit(2);
        const bench::Run run = bench::runOnce({"/bin/true"});
        ::_exit(run.seconds >= 0 && run.peakKb == 0 && run.traceError == EPERM ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no seccomp filter can be set here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not run, or the run did not name the refusal";
}

}  // namespace
