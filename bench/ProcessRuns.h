#pragma once
// Starting programs for the start-up benchmarks: one run timed from the outside with the peak
// memory of the program itself, the libraries a program loads (from the dynamic loader's own
// log), and the medians the benchmarks report.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline std::filesystem::path buildDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

struct Run {
    double seconds = -1;  // wall time; negative when the program failed
    long peakKb = 0;      // the largest resident set it had; 0 when it could not be read
    int traceError = 0;   // why the program could not be traced (an errno of ptrace), 0 when it was
};

// The peak resident set ("VmHWM") of the running process `pid`, in kB; 0 when there is none.
inline long residentPeakKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string mark = "VmHWM:";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(mark, 0) == 0) return std::atol(line.c_str() + mark.size());
    return 0;
}

// Runs the program and waits for it, its output dropped. `env` replaces the environment when it is
// not empty.
//
// The peak is read from the program's own memory as it ends. The kernel's count for the child
// (wait4's ru_maxrss) will not do: it also holds the peak of the memory the child had before its
// exec, which is this process's own peak when the child is started by vfork (as posix_spawn
// does) and this process's resident set when it is forked, so once a benchmark process has grown
// every program it starts looks as large as it. The child is traced for that alone: it stops once
// after its exec and once as it exits, while its memory is still there to be read; signals pass
// on as they came. Where tracing is refused (a seccomp filter, Yama's ptrace_scope 3, a tracer
// already following this process's children), the program runs untraced, its peak is 0 and
// `traceError` says why.
inline Run runOnce(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // No handler of this process may run in the child, which shares its memory until the exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    volatile int traceError = 0;  // written by the child, which runs in this memory until its exec
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = vfork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        if (null > 2) close(null);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) traceError = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        execve(argv[0], argv.data(), env.empty() ? environ : envp.data());
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    Run run;
    if (pid < 0) return run;
    run.traceError = traceError;
    const auto data = [](long value) { return reinterpret_cast<void*>(value); };
    bool execed = false;
    long peakKb = 0;
    int status = 0;
    for (;;) {
        if (const pid_t waited = waitpid(pid, &status, 0); waited != pid) {
            if (waited < 0 && errno == EINTR) continue;
            return run;
        }
        if (!WIFSTOPPED(status)) break;
        int signal = WSTOPSIG(status);
        if (signal == SIGTRAP && !execed) {
            // The stop after the exec: from now on the child stops as it exits, and dies with
            // this process.
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, data(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
            execed = true;
            signal = 0;
        } else if (signal == SIGTRAP && status >> 16 == PTRACE_EVENT_EXIT) {
            peakKb = residentPeakKb(pid);
            signal = 0;
        } else if (siginfo_t info; ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) != 0) {
            signal = 0;  // the stop of a stopped group, no signal to pass on
        }
        ptrace(PTRACE_CONT, pid, nullptr, data(signal));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.seconds = seconds;
    run.peakKb = peakKb;
    return run;
}

// The environment of this process with `extra` ("NAME=value") added.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The shared libraries the program loads in the environment `env`, linked or opened later (their
// paths as the dynamic loader's log gives them); the log is written into `dir`.
inline std::set<std::string> librariesLoaded(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                             std::vector<std::string> env = environmentWith({})) {
    const auto log = dir / "loader";
    env.push_back("LD_DEBUG=libs");
    env.push_back("LD_DEBUG_OUTPUT=" + log.string());
    std::set<std::string> found;
    if (runOnce(args, env).seconds < 0) return found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string line;
        const std::string mark = "calling init: ";  // once per library, when it is set up
        while (std::getline(in, line))
            if (auto at = line.find(mark); at != std::string::npos) found.insert(line.substr(at + mark.size()));
        std::filesystem::remove(entry.path());
    }
    return found;
}

// The members of `a` that `b` lacks, each after a blank.
inline std::string differences(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string out;
    for (const auto& x : a)
        if (!b.count(x)) out += " " + x;
    return out;
}

template <class T>
T median(std::vector<T> v) {
    if (v.empty()) return T{};
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// In memory where there is such a folder: the programs' files are written as they always are,
// but the disk's flush time, which varies with what else the machine writes, stays out of the
// figure.
inline std::filesystem::path workDir(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    const auto base = std::filesystem::is_directory(memory, ec) ? memory : std::filesystem::temp_directory_path();
    return base / (name + "-" + std::to_string(::getpid()));
}

}  // namespace bench
