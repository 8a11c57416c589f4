// A 100 MB file downloaded on loopback from the fake server, in the same run and from the same
// server path (the servlet's file download, "File-Action"), which hands out the stored bytes
// without copying them for any request:
// - the baseline: the curl command-line program asking that path for the whole file and writing
//   it into a file (/usr/bin/curl -s -o FILE, started with posix_spawn, its start-up included);
// - DravikServerStreamDAO fetching the same bytes page by page, one transfer per page as the
//   document viewers do, each page into a file of its own.
// The argument is the page size in MB, the last page holding what is left: 1, 4, 10, and the
// largest page the client takes, its cap on a reply body (kMaxFileBytes, 32 MB: four pages, the
// last of 4 MB); a larger page is refused as it is announced. Counters: the throughput of each
// (MB/s) and ours/curl. The time column is ours. Files live in the private tmp folder and are
// deleted.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/DataRoot.h"
#include "bench/DoneDelegate.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Base64.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/ClientApp.h"
#include "testing/FakeServer.h"

extern char** environ;

namespace {

constexpr std::size_t kMB = 1024 * 1024;
constexpr std::size_t kFileBytes = 100 * kMB;
const char* const kCurl = "/usr/bin/curl";
const char* const kLocation = "bench/paged.bin";

// The data root of these benchmarks, removed at exit.
void setUpClient() {
    static const bool done = [] {
        bench::useNewDataRoot("dravik-bench-transfer");
        testing::ClientApp::resetClient();
        return true;
    }();
    (void)done;
}

const std::string& fileBytes() {
    static const std::string bytes = [] {
        std::string b(kFileBytes, '\0');
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (std::size_t i = 0; i < b.size(); i += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            for (std::size_t k = 0; k < 8 && i + k < b.size(); ++k) b[i + k] = static_cast<char>(x >> (8 * k));
        }
        return b;
    }();
    return bytes;
}

testing::FakeServer& server() {
    static testing::FakeServer* s = [] {
        auto* srv = new testing::FakeServer;
        srv->start();
        return srv;
    }();
    return *s;
}

using PageDelegate = DoneDelegate;

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Runs the curl program on the servlet's download of the whole file, as the client asks for it;
// false when it did not fetch the whole file.
bool curlDownload(const std::string& url, const std::string& path) {
    const std::string action = base::base64Encode(
        DravikServerStreamDAO::downloadActionText("preview", "Att", kLocation, "paged.bin", 0, ""));
    std::vector<std::string> args = {kCurl, "-s", "-o", path, "-H", "File-Action: " + action,
                                     "-H", "Connection: Keep-Alive", "--data-binary", "", url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, kCurl, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return base::Files::fileSize(path).value_or(0) == kFileBytes;
}

// Fetches every page in turn; false when a page failed.
bool pagedDownload(std::size_t pageCount, std::vector<std::string>& files) {
    auto& loop = base::RunLoop::main();
    for (std::size_t page = 1; page <= pageCount; ++page) {
        const std::string path = base::Files::appendPathComponent(base::Paths::tmpDir(), std::to_string(page) + ".bin");
        files.push_back(path);
        auto delegate = std::make_shared<PageDelegate>();
        DravikServerStreamDAO::create()->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
            "preview", "Att", kLocation, "paged.bin", static_cast<int>(page), "", path, delegate);
        if (!loop.runUntil([&] { return delegate->done; }, 60) || delegate->failed) return false;
    }
    std::uint64_t total = 0;
    for (auto& f : files) total += base::Files::fileSize(f).value_or(0);
    return total == kFileBytes;
}

void BM_Download100MB(benchmark::State& state) {
    setUpClient();
    const std::size_t pageBytes = static_cast<std::size_t>(state.range(0)) * kMB;
    const std::size_t pageCount = (kFileBytes + pageBytes - 1) / pageBytes;
    {
        std::vector<std::string> pages;
        for (std::size_t i = 0; i < pageCount; ++i) pages.push_back(fileBytes().substr(i * pageBytes, pageBytes));
        server().addPagedFile(kLocation, std::move(pages));
    }
    server().clearRequests();
    base::RunLoop::main().setVirtualClock(false);
    DravikServerJsonDAO::setServerServletUrl(server().servletUrl());
    const std::string curlFile = base::Files::appendPathComponent(base::Paths::tmpDir(), "curl.bin");

    double curlTime = 0, oursTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const bool curlOk = curlDownload(server().servletUrl(), curlFile);
        curlTime += seconds(start);
        base::Files::removeItem(curlFile);

        std::vector<std::string> files;
        start = std::chrono::steady_clock::now();
        const bool oursOk = pagedDownload(pageCount, files);
        const double t = seconds(start);
        oursTime += t;
        for (auto& f : files) base::Files::removeItem(f);
        state.SetIterationTime(t);
        server().clearRequests();
        if (!curlOk || !oursOk) {
            state.SkipWithError(curlOk ? "paged download failed" : "curl failed");
            break;
        }
    }
    const double mb = static_cast<double>(kFileBytes) / kMB * static_cast<double>(state.iterations());
    if (curlTime > 0 && oursTime > 0) {
        state.counters["curl_MBps"] = mb / curlTime;
        state.counters["ours_MBps"] = mb / oursTime;
        state.counters["ours/curl"] = curlTime / oursTime;
    }
    state.counters["pages"] = static_cast<double>(pageCount);
}
BENCHMARK(BM_Download100MB)
    ->Arg(1)
    ->Arg(4)
    ->Arg(10)
    ->Arg(DravikServerStreamDAO::kMaxFileBytes / kMB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
