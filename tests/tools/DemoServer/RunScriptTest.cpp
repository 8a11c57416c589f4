// scripts/run on a port that is taken: it stops before building anything and suggests a port
// that is free, which is neither the taken one, nor the next one when that is taken too, nor the
// port the other server of the run is given.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "testing/BuildPaths.h"

namespace {

// A socket listening on 127.0.0.1:`port` (0: any free port); closed with the object. As a server
// would, it takes a port that only closed connections still name (the shell's probes, and other
// tests', leave such ports behind): a port is free when nothing listens on it.
class Listener {
public:
    explicit Listener(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0) {
            close();
            return;
        }
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listening() const { return fd_ >= 0; }
    int port() const { return port_; }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    int port_ = 0;
};

bool isFree(int port) { return Listener(port).listening(); }

// What scripts/run prints, stdout and stderr together, and its exit status.
std::pair<std::string, int> runScript(int demoPort, int operatorPort) {
    const std::string command = "cd '" + std::string(testing::sourceDir()) + "' && DRAVIK_DEMO_PORT=" +
                                std::to_string(demoPort) + " DRAVIK_OPERATOR_PORT=" + std::to_string(operatorPort) +
                                " bash scripts/run 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {output, -1};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(RunScriptTest, ATakenPortGetsAFreeOneSuggested) {
    // Two taken ports side by side, the second where a plain "port + 1" would point.
    std::vector<std::unique_ptr<Listener>> taken;
    for (int attempt = 0; attempt < 50 && taken.size() < 2; ++attempt) {
        taken.clear();
        taken.push_back(std::make_unique<Listener>(0));
        if (!taken[0]->listening() || taken[0]->port() >= 65000) continue;
        taken.push_back(std::make_unique<Listener>(taken[0]->port() + 1));
        if (!taken[1]->listening()) taken.pop_back();
    }
    ASSERT_EQ(taken.size(), 2u) << "two adjacent ports to take";
    const int first = taken[0]->port();
    // The script finds a taken port as this does; a shell that cannot would go on to set up and
    // build, which is no business of a test.
    const std::string probe = "bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(first) + "' 2>/dev/null";
    ASSERT_EQ(std::system(probe.c_str()), 0) << "the shell cannot tell a taken port";
    int freePort = 0;  // a port nobody listens on
    {
        Listener spare(0);
        freePort = spare.port();
    }

    const struct {
        const char* name;
        int demoPort;
        int operatorPort;
        const char* variable;  // the variable the suggestion sets
        int notSuggested;      // the other server's port
    } cases[] = {
        {"demo port taken", first, freePort, "DRAVIK_DEMO_PORT", freePort},
        {"operator port taken", freePort, first, "DRAVIK_OPERATOR_PORT", freePort},
        {"next free port is the operator's", first, first + 2, "DRAVIK_DEMO_PORT", first + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [output, status] = runScript(c.demoPort, c.operatorPort);
        EXPECT_EQ(status, 1) << output;
        std::smatch suggestion;
        ASSERT_TRUE(std::regex_search(output, suggestion, std::regex(std::string(c.variable) + "=([0-9]+) scripts/run")))
            << output;
        const int suggested = std::stoi(suggestion[1]);
        EXPECT_NE(suggested, first);
        EXPECT_NE(suggested, first + 1) << "taken as well";
        EXPECT_NE(suggested, c.notSuggested) << "the other server's port";
        EXPECT_TRUE(isFree(suggested)) << suggested;
    }
}

}  // namespace
