// The first frame in a window: `dravik` in its desktop window on a private X server (Xvfb, started
// here) from the process start until its first frame is shown (a script with nothing to do ends
// the run there), against the same program whose entry only opens a window of the same size and
// shows one picture of that size there the same way (bench/window-baseline), started alternately
// with it. The counters give the medians of both programs' wall time and peak memory (each
// program's own peak resident set, read as it ends; see bench::runOnce) and the ratios. Before
// timing, both run once under the dynamic loader's log: in the window the client loads exactly
// the libraries the baseline loads (no GL stack brought up for a picture that Cairo draws).
// Without Xvfb the benchmarks are skipped with a message.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ProcessRuns.h"
#include "testing/BuildPaths.h"

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kWidth = 320, kHeight = 568;  // the phone at scale 1, the client's default window

// A private X server on a display number it picks itself; stopped with this object.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (access(kXvfb, X_OK) != 0 || pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {kXvfb, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, kXvfb, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it takes connections.
        pollfd ready{fds[0], POLLIN, 0};
        std::string number;
        char c;
        while (pid_ > 0 && poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty when no server could be started.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// This process's environment pointed at `display` alone (no other display or video driver).
std::vector<std::string> onDisplay(const std::string& display) {
    std::vector<std::string> env;
    for (const auto& e : bench::environmentWith({})) {
        if (e.rfind("DISPLAY=", 0) == 0 || e.rfind("WAYLAND_DISPLAY=", 0) == 0 || e.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        env.push_back(e);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

// The client in its window: the login screen drawn, then a script with nothing to do ends the run.
// The server is never reached.
std::vector<std::string> clientRun(const std::filesystem::path& dir) {
    const auto script = dir / "first-frame.script";
    std::ofstream(script) << "# the first frame is shown when the script starts\n";
    return {(bench::buildDir() / "dravik").string(), "--data-root", (dir / "data").string(), "--server",
            "http://127.0.0.1:9", "--script", script.string()};
}

// The picture the baseline shows: the bundle's launch picture, the size of the window.
std::vector<std::string> baselineRun() {
    const auto picture = std::filesystem::path(testing::sourceDir()) / "Resources" / "Default.png";
    return {(bench::buildDir() / "dravik_window_baseline").string(), std::to_string(kWidth), std::to_string(kHeight),
            picture.string()};
}

// Each iteration also starts the baseline, before the client and after it in turn, and the
// counters come from those pairs (see bench_startup.cpp).
// A private X server for one benchmark, the environment pointed at it and a scratch folder; the
// benchmark is skipped with a message when no server can be started.
struct Desktop {
    explicit Desktop(benchmark::State& state) {
        if (display.name().empty())
            state.SkipWithError("no private X server: Xvfb (package xvfb) is needed for the window benchmarks");
        else
            std::filesystem::create_directories(dir);
    }
    ~Desktop() { std::filesystem::remove_all(dir); }
    bool ready() const { return !display.name().empty(); }

    PrivateDisplay display;
    std::vector<std::string> env = onDisplay(display.name());
    std::filesystem::path dir = bench::workDir("dravik-window");
};

void BM_WindowFirstFrame(benchmark::State& state) {
    Desktop desktop(state);
    if (!desktop.ready()) return;
    const auto& env = desktop.env;
    const auto& dir = desktop.dir;
    const auto client = clientRun(dir);
    const auto baseline = baselineRun();
    // Once each untimed: the client's first run also sets up its data root.
    if (bench::runOnce(client, env).seconds < 0 || bench::runOnce(baseline, env).seconds < 0) {
        state.SkipWithError("the client or the baseline failed in the window");
        return;
    }
    std::vector<double> clientTimes, baselineTimes;
    std::vector<long> clientPeaks, baselinePeaks;
    bool baselineFirst = true;
    for (auto _ : state) {
        bench::Run bare = baselineFirst ? bench::runOnce(baseline, env) : bench::Run{};
        const bench::Run ours = bench::runOnce(client, env);
        if (!baselineFirst) bare = bench::runOnce(baseline, env);
        baselineFirst = !baselineFirst;
        if (ours.seconds < 0 || bare.seconds < 0) {
            state.SkipWithError("the program failed");
            break;
        }
        if (ours.peakKb <= 0 || bare.peakKb <= 0) {
            const int refused = ours.traceError ? ours.traceError : bare.traceError;
            const std::string why =
                refused ? "no peak memory: the kernel refuses to trace the programs started here (ptrace: " +
                              std::string(std::strerror(refused)) + "), and a program's own peak is read as it ends"
                        : "no peak memory was read: the programs could not be traced as they ended";
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(ours.seconds);
        clientTimes.push_back(ours.seconds);
        baselineTimes.push_back(bare.seconds);
        clientPeaks.push_back(ours.peakKb);
        baselinePeaks.push_back(bare.peakKb);
    }
    const double ours = bench::median(clientTimes), bare = bench::median(baselineTimes);
    const double oursKb = static_cast<double>(bench::median(clientPeaks));
    const double bareKb = static_cast<double>(bench::median(baselinePeaks));
    state.counters["clientMs"] = ours * 1e3;
    state.counters["baselineMs"] = bare * 1e3;
    state.counters["timeRatio"] = bare > 0 ? ours / bare : 0;
    state.counters["clientMB"] = oursKb / 1024;
    state.counters["baselineMB"] = bareKb / 1024;
    state.counters["memoryRatio"] = bareKb > 0 ? oursKb / bareKb : 0;
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WindowBaselineSameLibraries(benchmark::State& state) {
    Desktop desktop(state);
    if (!desktop.ready()) return;
    const auto client = bench::librariesLoaded(clientRun(desktop.dir), desktop.dir, desktop.env);
    const auto bare = bench::librariesLoaded(baselineRun(), desktop.dir, desktop.env);
    if (client.empty() || client != bare) {
        state.SkipWithError(("the client loads other libraries in the window than the baseline; only the client:" +
                             bench::differences(client, bare) + "; only the baseline:" + bench::differences(bare, client))
                                .c_str());
        return;
    }
    state.counters["libraries"] = static_cast<double>(client.size());
    for (auto _ : state) {
        const bench::Run run = bench::runOnce(baselineRun(), desktop.env);
        if (run.seconds < 0) {
            state.SkipWithError("the baseline failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_WindowBaselineSameLibraries)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
