// A 20 MB attachment uploaded from a file on loopback, in the same run and to the same server: the
// demo server (build/demo-server, started in a process of its own so that what it buffers does
// not count as ours), whose servlet stores an upload's body under its location.
// - the baseline: the curl command-line program posting the file to the servlet with the
//   "File-Action" of an upload (/usr/bin/curl -s -T FILE -X POST, started with posix_spawn, its
//   start-up included; "Expect:" off, as our requests have it);
// - DravikServerStreamDAO uploading the same file the way the attachment screens do.
// Counters: the throughput of each (MB/s), ours/curl, and the growth of this process's resident
// memory while our upload runs (sampled as the run loop turns): the file is streamed, so it stays
// far below the file's size. The time column is ours.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/DataRoot.h"
#include "bench/DoneDelegate.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Base64.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/BuildPaths.h"
#include "testing/ClientApp.h"

extern char** environ;

namespace {

constexpr std::size_t kMB = 1024 * 1024;
constexpr std::size_t kFileBytes = 20 * kMB;
const char* const kCurl = "/usr/bin/curl";
const char* const kLocation = "bench-upload";

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The client's data root, the file to upload and the demo server, set up once and removed at
// exit. Empty servlet URL when the server could not be started.
struct Setup {
    std::string root;
    std::string file;
    std::string servlet;
    pid_t server = -1;
};

const Setup& setUp() {
    static Setup s = [] {
        Setup made;
        made.root = bench::useNewDataRoot("dravik-bench-upload");
        testing::ClientApp::resetClient();
        made.file = base::Files::appendPathComponent(base::Paths::tmpDir(), "upload.bin");
        {
            std::ofstream out(made.file, std::ios::binary);
            std::string block(kMB, '\0');
            std::uint64_t x = 0x9E3779B97F4A7C15ull;
            for (std::size_t m = 0; m < kFileBytes / kMB; ++m) {
                for (std::size_t i = 0; i < block.size(); ++i) {
                    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                    block[i] = static_cast<char>(x);
                }
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        const int port = freePort();
        const std::string binary = std::string(testing::binaryDir()) + "/demo-server";
        made.server = spawn({binary, "--port", std::to_string(port), "--operator-port", std::to_string(freePort()),
                             "--data", std::string(testing::sourceDir()) + "/tools/demo-server/data"});
        for (int i = 0; i < 200 && made.server > 0 && !accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (made.server > 0 && accepts(port))
            made.servlet = "http://127.0.0.1:" + std::to_string(port) + "/tolva/MobileCommunicationServletV4";
        return made;
    }();
    static const bool cleanUp = [] {
        std::atexit([] {
            if (s.server > 0) {
                ::kill(s.server, SIGTERM);
                ::waitpid(s.server, nullptr, 0);
            }
        });
        return true;
    }();
    (void)cleanUp;
    return s;
}

long residentKB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

bool curlUpload(const std::string& url, const std::string& file) {
    const std::string action = base::base64Encode(DravikServerStreamDAO::uploadActionText("upload", kLocation));
    const pid_t pid = spawn({kCurl, "-s", "-f", "-o", "/dev/null", "-H", "File-Action: " + action, "-H",
                             "Connection: Keep-Alive", "-H", "Expect:", "-T", file, "-X", "POST", url});
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using UploadDelegate = DoneDelegate;

// Uploads the file as the attachment screens do; false when it failed. `peakKB` is the highest
// resident size seen while it ran.
bool ourUpload(const std::string& file, long& peakKB) {
    auto delegate = std::make_shared<UploadDelegate>();
    auto dao = DravikServerStreamDAO::create();
    dao->uploadFileAsync_location_data_delegate("upload", kLocation, file, delegate);
    const bool finished = base::RunLoop::main().runUntil(
        [&] {
            peakKB = std::max(peakKB, residentKB());
            return delegate->done;
        },
        60);
    return finished && !delegate->failed;
}

void BM_Upload20MB(benchmark::State& state) {
    const Setup& s = setUp();
    if (s.servlet.empty()) {
        state.SkipWithError("the demo server did not start (build the demo-server target)");
        return;
    }
    base::RunLoop::main().setVirtualClock(false);
    DravikServerJsonDAO::setServerServletUrl(s.servlet);

    double curlTime = 0, oursTime = 0;
    long growthKB = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const bool curlOk = curlUpload(s.servlet, s.file);
        curlTime += seconds(start);

        const long before = residentKB();
        long peak = before;
        start = std::chrono::steady_clock::now();
        const bool oursOk = ourUpload(s.file, peak);
        const double t = seconds(start);
        oursTime += t;
        growthKB = std::max(growthKB, peak - before);
        state.SetIterationTime(t);
        if (!curlOk || !oursOk) {
            state.SkipWithError(curlOk ? "our upload failed" : "curl failed");
            break;
        }
    }
    const double mb = static_cast<double>(kFileBytes) / kMB * static_cast<double>(state.iterations());
    if (curlTime > 0 && oursTime > 0) {
        state.counters["curl_MBps"] = mb / curlTime;
        state.counters["ours_MBps"] = mb / oursTime;
        state.counters["ours/curl"] = curlTime / oursTime;
    }
    state.counters["rssGrowthKB"] = static_cast<double>(growthKB);
}
BENCHMARK(BM_Upload20MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
