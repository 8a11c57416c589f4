// The demo server: the fake server web application on 127.0.0.1, answering each command from
// "<data>/<opt>.json", for manual runs of the client and for scripted headless runs.
//
//   demo-server [--port N] [--data DIR]
//
// The port defaults to 8090 (the constants' "serverUrl"), the data folder to
// tools/demo-server/data beside the build folder, else under the working folder. The base URL
// is printed once the server listens; SIGINT or SIGTERM stop it. "/_dravik/requests" answers
// how many requests of each command arrived so far ({"login": 2, ...}), which headless scripts
// wait on.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "Platform/Base/Value.h"
#include "testing/FakeServer.h"

namespace {

constexpr const char* kUsage = "usage: demo-server [--port N] [--data DIR]\n";

std::string defaultDataDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path().parent_path() / "tools" / "demo-server" / "data";
        if (std::filesystem::is_directory(beside, ec)) return beside.lexically_normal().string();
    }
    return "tools/demo-server/data";
}

bool parsePort(const std::string& text, int& port) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8090;
    std::string data = defaultDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], port)) {
                std::cerr << "demo-server: --port is a number from 1 to 65535\n" << kUsage;
                return 2;
            }
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else {
            std::cerr << "demo-server: unknown option \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    if (!std::filesystem::is_directory(data)) {
        std::cerr << "demo-server: no data folder " << data << "\n";
        return 1;
    }

    // The server's threads must not take the stop signals: block them here (threads inherit the
    // mask) and wait for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    testing::FakeServer server(testing::FakeServer::Options{port, false});
    server.setFixtureDir(data);
    testing::FakeServer* record = &server;
    server.route("/_dravik/requests", [record](const testing::FakeServer::RecordedRequest&) {
        base::Value counts = base::Value::object();
        for (const auto& r : record->requests())
            if (r.isEnvelope) counts[r.opt] = counts.value(r.opt, 0) + 1;
        return testing::FakeServer::Reply::text(base::toJson(counts), "application/json;charset=UTF-8");
    });
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "demo-server: " << e.what() << "\n";
        return 1;
    }
    std::cout << server.baseUrl() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
