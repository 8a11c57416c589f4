// Start-up: `dravik --headless` from the process start to its first screen drawn into a PNG, against
// the start of the same program that returns from main at once (bench/startup-baseline), started
// alternately with it. Before
// timing, both run once under the dynamic loader's log: the baseline must load exactly the
// libraries the client loads up to its first screen, or the comparison means nothing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ProcessRuns.h"

namespace {

using bench::buildDir;
using bench::runOnce;

void runTimed(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        double seconds = runOnce(args).seconds;
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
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
    const auto dir = bench::workDir("dravik-startup");
    std::filesystem::create_directories(dir);
    const auto client = clientRun(dir);
    const std::vector<std::string> baseline = {(buildDir() / "dravik_startup_baseline").string()};
    std::vector<double> clientTimes, baselineTimes;
    bool baselineFirst = true;
    for (auto _ : state) {
        double bare = baselineFirst ? runOnce(baseline).seconds : 0;
        const double seconds = runOnce(client).seconds;
        if (!baselineFirst) bare = runOnce(baseline).seconds;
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
    const double ours = bench::median(clientTimes), bare = bench::median(baselineTimes);
    state.counters["clientMs"] = ours * 1e3;
    state.counters["baselineMs"] = bare * 1e3;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_StartupToFirstDrawnLoginScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartupBaselineSameLibraries(benchmark::State& state) {
    const auto dir = bench::workDir("dravik-startup");
    std::filesystem::create_directories(dir);
    const std::vector<std::string> baseline = {(buildDir() / "dravik_startup_baseline").string()};
    const auto client = bench::librariesLoaded(clientRun(dir), dir);
    const auto bare = bench::librariesLoaded(baseline, dir);
    std::filesystem::remove_all(dir);
    if (client.empty() || client != bare) {
        state.SkipWithError(("the baseline loads other libraries than the client; only the client:" +
                             bench::differences(client, bare) + "; only the baseline:" + bench::differences(bare, client))
                                .c_str());
        return;
    }
    state.counters["libraries"] = static_cast<double>(client.size());
    runTimed(state, baseline);
}
BENCHMARK(BM_StartupBaselineSameLibraries)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
