#pragma once
// The small HTTP/1.1 server under FakeServer: a listening socket on 127.0.0.1, one thread per
// connection, requests read with their header fields in order, plain or over TLS. stop() ends
// every connection (also one waiting in a handler's delay) and joins every thread.
#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing::fakeserver {

struct RawRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// One accepted connection.
class Stream {
public:
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Stream();
    // Reads one request; false at the end of the connection or on a malformed request.
    bool readRequest(RawRequest& out);
    bool writeAll(const std::string& bytes);
    int fd() const { return fd_; }

private:
    bool fill();  // reads more bytes into the buffer
    bool readLine(std::string& line);
    bool readExact(std::size_t n, std::string& out);
    int fd_;
    SSL* ssl_;
    std::string buffer_;
};

class Listener {
public:
    // Called on the connection's thread for every request; returns false to close it.
    using Handler = std::function<bool(Stream&, const RawRequest&)>;

    Listener() = default;
    ~Listener() { stop(); }
    // Listens on 127.0.0.1:`port` (0 = ephemeral); `tls` may be null.
    void start(int port, SSL_CTX* tls, Handler handler);
    void stop();
    int port() const { return port_; }
    bool running() const { return running_; }
    // Waits up to `seconds` unless the listener stops first; true when it stopped.
    bool sleepUnlessStopped(double seconds);
    // Closes the connection (both directions) at once.
    static void closeNow(Stream& s);

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    SSL_CTX* tls_ = nullptr;
    Handler handler_;
    std::atomic<bool> running_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::set<int> openFds_;
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    std::list<Worker> workers_;
};

// Connects to 127.0.0.1-style `host`:`port`, sends `bytes`, returns everything read until the
// peer closes (empty on failure).
std::string exchangeRaw(const std::string& host, int port, const std::string& bytes);

}  // namespace testing::fakeserver
