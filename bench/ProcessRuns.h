#pragma once
// Starting programs for the start-up benchmarks: one run timed from the outside with the peak
// memory the kernel counted for it, the libraries a program loads (from the dynamic loader's own
// log), and the medians the benchmarks report.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
    long peakKb = 0;      // the largest resident set it had
};

// Runs the program and waits for it, its output dropped. `env` replaces the environment when it is
// not empty.
inline Run runOnce(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    if (rc != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.seconds = seconds;
    run.peakKb = usage.ru_maxrss;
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
