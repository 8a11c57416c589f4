// Start-up: `dravik --headless` from the process start to its first screen drawn into a PNG, against
// the start of the same program that returns from main at once (bench/startup-baseline), started
// alternately with it. Before
// timing, both run once under the dynamic loader's log: the baseline must load exactly the
// libraries the client loads up to its first screen, or the comparison means nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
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

namespace {

std::filesystem::path buildDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Runs the program and waits for it; the wall time in seconds, or a negative number on failure.
// `env` replaces the environment when it is not empty.
double runOnce(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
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
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The shared libraries the program loads, linked or opened later (their paths as the dynamic
// loader's log gives them).
std::set<std::string> librariesLoaded(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    const auto log = dir / "loader";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("LD_DEBUG=libs");
    env.push_back("LD_DEBUG_OUTPUT=" + log.string());
    std::set<std::string> found;
    if (runOnce(args, env) < 0) return found;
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

std::string differences(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string out;
    for (const auto& x : a)
        if (!b.count(x)) out += " " + x;
    return out;
}

void runTimed(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        double seconds = runOnce(args);
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// In memory where there is such a folder: the client's files (its settings at the end, the
// screenshot) are written as they always are, but the disk's flush time, which varies with what
// else the machine writes, stays out of the figure.
std::filesystem::path workDir() {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    const auto base = std::filesystem::is_directory(memory, ec) ? memory : std::filesystem::temp_directory_path();
    return base / ("dravik-startup-" + std::to_string(::getpid()));
}

std::vector<std::string> clientRun(const std::filesystem::path& dir) {
    const auto script = dir / "first-screen.script";
    std::ofstream(script) << "screenshot " << (dir / "first-screen.png").string() << "\n";
    // The server is never reached: the login screen draws before anyone logs in.
    return {(buildDir() / "dravik").string(), "--headless", "--data-root", (dir / "data").string(),
            "--server", "http://127.0.0.1:9", "--script", script.string()};
}

// Each iteration also starts the baseline, before the client and after it in turn (a start runs
// a little slower right after another program ends), and the counters give the two medians and
// their ratio: on a shared machine the speed drifts between one benchmark and the next, and only
// starts made side by side compare like with like.
void BM_StartupToFirstDrawnLoginScreen(benchmark::State& state) {
    const auto dir = workDir();
    std::filesystem::create_directories(dir);
    const auto client = clientRun(dir);
    const std::vector<std::string> baseline = {(buildDir() / "dravik_startup_baseline").string()};
    std::vector<double> clientTimes, baselineTimes;
    bool baselineFirst = true;
    for (auto _ : state) {
        double bare = baselineFirst ? runOnce(baseline) : 0;
        const double seconds = runOnce(client);
        if (!baselineFirst) bare = runOnce(baseline);
        baselineFirst = !baselineFirst;
        if (seconds < 0 || bare < 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(seconds);
        clientTimes.push_back(seconds);
        baselineTimes.push_back(bare);
    }
    if (!std::filesystem::exists(dir / "first-screen.png")) state.SkipWithError("no screen was drawn");
    std::filesystem::remove_all(dir);
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double ours = median(clientTimes), bare = median(baselineTimes);
    state.counters["clientMs"] = ours * 1e3;
    state.counters["baselineMs"] = bare * 1e3;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_StartupToFirstDrawnLoginScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartupBaselineSameLibraries(benchmark::State& state) {
    const auto dir = workDir();
    std::filesystem::create_directories(dir);
    const std::vector<std::string> baseline = {(buildDir() / "dravik_startup_baseline").string()};
    const auto client = librariesLoaded(clientRun(dir), dir);
    const auto bare = librariesLoaded(baseline, dir);
    std::filesystem::remove_all(dir);
    if (client.empty() || client != bare) {
        state.SkipWithError(("the baseline loads other libraries than the client; only the client:" +
                             differences(client, bare) + "; only the baseline:" + differences(bare, client))
                                .c_str());
        return;
    }
    state.counters["libraries"] = static_cast<double>(client.size());
    runTimed(state, baseline);
}
BENCHMARK(BM_StartupBaselineSameLibraries)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
