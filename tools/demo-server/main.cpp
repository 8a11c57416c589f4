// The demo server: the fake server web application on 127.0.0.1 with a sample data set, for
// manual runs of the client and for scripted headless runs.
//
//   demo-server [--port N] [--data DIR] [--operator-port N] [--slow-transfers ACTION]
//               [--endless-transfers ACTION]
//
// The port defaults to 8090 (the constants' "serverUrl"), the data folder to
// tools/demo-server/data beside the build folder, else under the working folder. The base URL
// is printed once the server listens; SIGINT or SIGTERM stop it. "/_dravik/requests" answers
// how many requests of each command arrived so far ({"login": 2, ...}), which headless scripts
// wait on; "/_dravik/requests?last=OPT" the "req" of the last request of command OPT (null for
// none), which they check.
//
// How replies are chosen (DemoData.h; the data folder's README lists the files):
// - "login" checks member, user and password against accounts.json; a member with "acode"
//   first answers {"nck": "1"} and then wants that code; success answers
//   login/<member>.<user>.json (else login/<member>.json, else login.json) and sets the
//   session cookie;
// - the customers and orders (records/) are kept in memory for the run: their list pages, forms,
//   saves, deletes and formula are answered from there, as are upload locations;
// - every other command needs the session (else code "4"); its reply is
//   <opt>/<key>.json, the key made of the request members that the command is looked up by
//   (e.g. getMenuOfApp/<id>.json, getListSize/<dto>.<layout>.json), tried from the whole key
//   down to its first member, then <opt>.json; "getApps" and "getContacts" are keyed by the
//   session's member and user;
// - plain paths: the picture code "/tolva/tpcode?pid=<member>" (captcha/<member>.png), the
//   skin package "/common/mobile/iphone/<member>/skins.zip", advertisement images
//   "/demo/ads/<name>" and the files under pages/ at their own paths.
//
// --operator-port (default 4128, the client's "operatorProxyPort"; 0 turns it off) listens as
// the operator's proxy: it answers the operator service's advertisement list
// ("http://127.0.0.1:8088/qvnl/servlet/qvnlImg?method=getImg", ads/ads.json with the image
// addresses made absolute) and the demo server's own paths above, which the client fetches
// through that proxy. When the port is taken the demo server runs without it.
//
// --slow-transfers ACTION answers every file transfer of ACTION ("download", "preview") with a body
// that brings one byte a second and never ends; --endless-transfers ACTION with one that never
// ends and comes as fast as it goes. They are for trying the client's limits on transfers by hand;
// each may be given more than once.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Base/Value.h"
#include "testing/FakeServer.h"
#include "tools/demo-server/DemoData.h"

namespace {

constexpr const char* kUsage =
    "usage: demo-server [--port N] [--data DIR] [--operator-port N] [--slow-transfers ACTION]\n"
    "                   [--endless-transfers ACTION]\n";

std::string defaultDataDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path().parent_path() / "tools" / "demo-server" / "data";
        if (std::filesystem::is_directory(beside, ec)) return beside.lexically_normal().string();
    }
    return "tools/demo-server/data";
}

bool parsePort(const std::string& text, int& port, long lowest = 1) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lowest || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8090;
    int operatorPort = 4128;
    std::string data = defaultDataDir();
    std::vector<std::pair<std::string, bool>> transferFaults;  // action, slow (else endless)
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], port)) {
                std::cerr << "demo-server: --port is a number from 1 to 65535\n" << kUsage;
                return 2;
            }
        } else if (arg == "--operator-port" && i + 1 < argc) {
            if (!parsePort(argv[++i], operatorPort, 0)) {
                std::cerr << "demo-server: --operator-port is a number from 0 to 65535\n" << kUsage;
                return 2;
            }
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if ((arg == "--slow-transfers" || arg == "--endless-transfers") && i + 1 < argc) {
            transferFaults.emplace_back(argv[++i], arg == "--slow-transfers");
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

    std::unique_ptr<demo::DemoData> dataSet;
    try {
        dataSet = std::make_unique<demo::DemoData>(data);
    } catch (const std::exception& e) {
        std::cerr << "demo-server: " << e.what() << "\n";
        return 1;
    }
    testing::FakeServer server(testing::FakeServer::Options{port, false});
    dataSet->install(server);
    for (const auto& [action, slow] : transferFaults)
        server.injectFault(action, slow ? testing::FakeServer::Faults::trickle("", "x", 1.0)
                                        : testing::FakeServer::Faults::endless("", std::string(64 * 1024, 'x')));
    testing::FakeServer* record = &server;
    server.route("/_dravik/requests", [record](const testing::FakeServer::RecordedRequest& asked) {
        // ?last=OPT: the "req" of the last request of that command, for scripts that check what
        // the client sent.
        const auto query = asked.queryItems();
        if (auto last = query.find("last"); last != query.end()) {
            base::Value req;
            for (const auto& r : record->requests())
                if (r.isEnvelope && r.opt == last->second) req = r.req;
            return testing::FakeServer::Reply::text(base::toJson(req), "application/json;charset=UTF-8");
        }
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

    testing::FakeServer operatorProxy(testing::FakeServer::Options{operatorPort, false});
    if (operatorPort != 0) {
        dataSet->installOperator(operatorProxy, server);
        try {
            operatorProxy.start();
        } catch (const std::exception& e) {
            std::cerr << "demo-server: no operator proxy on port " << operatorPort << " (" << e.what()
                      << "); advertisements and proxied pages are not served\n";
        }
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    operatorProxy.stop();
    server.stop();
    return 0;
}
