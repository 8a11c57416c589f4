// Start-up: `dravik --headless` from the process start to its first screen drawn into a PNG, against
// the start of a program that links the same libraries and does nothing (bench/startup-baseline).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path buildDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Runs the program and waits for it; the wall time in seconds, or a negative number on failure.
double runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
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

void BM_StartupToFirstDrawnLoginScreen(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("dravik-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "first-screen.script";
    std::ofstream(script) << "screenshot " << (dir / "first-screen.png").string() << "\n";
    // The server is never reached: the login screen draws before anyone logs in.
    runTimed(state, {(buildDir() / "dravik").string(), "--headless", "--data-root", (dir / "data").string(),
                     "--server", "http://127.0.0.1:9", "--script", script.string()});
    if (!std::filesystem::exists(dir / "first-screen.png")) state.SkipWithError("no screen was drawn");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstDrawnLoginScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartupBaselineSameLibraries(benchmark::State& state) {
    runTimed(state, {(buildDir() / "dravik_startup_baseline").string()});
}
BENCHMARK(BM_StartupBaselineSameLibraries)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
