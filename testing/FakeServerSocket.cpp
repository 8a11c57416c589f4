#include "testing/FakeServerSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace testing::fakeserver {
namespace {

// Caps the request head at 1 MiB. readLine gives up once unparsed bytes pass it, so a peer that
// never sends CRLF cannot grow the buffer without bound.
constexpr std::size_t maxHeadBytes = 1 << 20;

// ASCII case-insensitive match for header names; the unsigned char casts keep tolower defined for
// bytes above 127.
bool iequals(const std::string& a, const char* b) {
    std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Leading spaces and tabs go, and trailing whitespace including CR and LF, so "  a b \r" gives "a
// b" and an all-blank string gives "".
std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

Stream::~Stream() {
    if (ssl_) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
}

// Returns false at end of stream or on any error (n <= 0), which aborts whatever read was in
// progress; EINTR is retried only on plain sockets.
bool Stream::fill() {
    char buf[16384];
    long n;
    if (ssl_) {
        n = SSL_read(ssl_, buf, sizeof buf);
    } else {
        do n = ::recv(fd_, buf, sizeof buf, 0);
        while (n < 0 && errno == EINTR);
    }
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Only CRLF ends a line; a bare LF stays inside it.
bool Stream::readLine(std::string& line) {
    for (;;) {
        auto pos = buffer_.find("\r\n");
        if (pos != std::string::npos) {
            line = buffer_.substr(0, pos);
            buffer_.erase(0, pos + 2);
            return true;
        }
        if (buffer_.size() > maxHeadBytes || !fill()) return false;
    }
}

// Appends to `out` rather than replacing it, so successive chunks of a chunked body accumulate.
bool Stream::readExact(std::size_t n, std::string& out) {
    while (buffer_.size() < n)
        if (!fill()) return false;
    out.append(buffer_, 0, n);
    buffer_.erase(0, n);
    return true;
}

bool Stream::readRequest(RawRequest& out) {
    out = RawRequest{};
    std::string line;
    do {
        if (!readLine(line)) return false;
    } while (line.empty());  // tolerate blank lines between requests
    // The line is split at its first and last space, so a target containing spaces stays whole;
    // "GET /" has one space, giving sp2 == sp1, and is rejected.
    auto sp1 = line.find(' ');
    auto sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return false;
    out.method = line.substr(0, sp1);
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    out.version = line.substr(sp2 + 1);
    // The request line counts without its CRLF, each header line with it, against the same cap.
    std::size_t headBytes = line.size();
    for (;;) {
        if (!readLine(line)) return false;
        headBytes += line.size() + 2;
        if (headBytes > maxHeadBytes) return false;
        if (line.empty()) break;
        // A line starting with blank space continues the previous field, joined with one space.
        if ((line[0] == ' ' || line[0] == '\t') && !out.headers.empty()) {
            out.headers.back().second += " " + trim(line);
            continue;
        }
        auto colon = line.find(':');
        // Lines without a colon are skipped rather than failing the request.
        if (colon == std::string::npos) continue;
        out.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    bool chunked = false;
    long long length = -1;
    bool expectContinue = false;
    for (auto& [name, value] : out.headers) {
        if (iequals(name, "Transfer-Encoding") && value.find("chunked") != std::string::npos) chunked = true;
        // The last Content-Length wins; text atoll cannot parse gives 0, meaning no body. Chunked
        // encoding takes precedence over any length.
        if (iequals(name, "Content-Length")) length = std::atoll(value.c_str());
        if (iequals(name, "Expect") && value.find("100") != std::string::npos) expectContinue = true;
    }
    // Sent before the body is read, since a client waiting for it would otherwise not send the
    // body.
    if (expectContinue && !writeAll("HTTP/1.1 100 Continue\r\n\r\n")) return false;
    if (chunked) {
        for (;;) {
            if (!readLine(line)) return false;
            // Chunk size in hex, e.g. "1a" is 26; strtoull stops at any ";extension", and an
            // unparsable size reads as 0 and ends the body.
            std::size_t size = std::strtoull(line.c_str(), nullptr, 16);
            if (size == 0) {
                do {
                    if (!readLine(line)) return false;
                } while (!line.empty());  // trailers
                break;
            }
            if (!readExact(size, out.body)) return false;
            // Consumes the CRLF that follows each chunk's data.
            if (!readLine(line)) return false;
        }
    } else if (length > 0) {
        if (!readExact(static_cast<std::size_t>(length), out.body)) return false;
    }
    return true;
}

// Loops over partial writes; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on plain
// sockets.
bool Stream::writeAll(const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        long n;
        if (ssl_) {
            n = SSL_write(ssl_, bytes.data() + off, static_cast<int>(bytes.size() - off));
        } else {
            do n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            while (n < 0 && errno == EINTR);
        }
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

void Listener::start(int port, SSL_CTX* tls, Handler handler) {
    // A second start while running is ignored.
    if (running_) return;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("FakeServer: socket failed");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("FakeServer: cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    // Reads back the kernel-chosen port when 0 was requested.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    tls_ = tls;
    handler_ = std::move(handler);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    running_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Listener::acceptLoop() {
    // TLS writes to a peer that went away must fail with EPIPE, not end the process; the
    // connection threads inherit this mask.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The one-second timeout lets finished workers be reaped even without traffic; stop's
        // eventfd write wakes poll at once.
        int rc = ::poll(fds, 2, 1000);
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        // reap finished connection threads
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        if (rc <= 0 || !(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        openFds_.insert(fd);
        // std::list keeps `w` valid while other workers are added or erased; `done` is only
        // touched under the mutex, and a thread is joined only after setting it.
        workers_.emplace_back();
        Worker* w = &workers_.back();
        w->thread = std::thread([this, fd, w] {
            serve(fd);
            std::lock_guard<std::mutex> l(mutex_);
            // The descriptor leaves openFds_ before it is closed, under the lock, so stop never
            // shuts down a reused descriptor number.
            openFds_.erase(fd);
            ::close(fd);
            w->done = true;
        });
    }
}

void Listener::serve(int fd) {
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, fd);
        // On a failed handshake the caller still closes fd; on success the Stream owns ssl and
        // frees it.
        if (SSL_accept(ssl) <= 0) {
            SSL_free(ssl);
            return;
        }
    }
    Stream stream(fd, ssl);
    RawRequest req;
    // running_ is checked before each request, so kept-alive connections end after stop.
    while (running_ && stream.readRequest(req)) {
        if (!handler_(stream, req)) break;
    }
}

// Handlers delay with this, so stop cuts delays short; false means the full wait passed.
bool Listener::sleepUnlessStopped(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return stopCv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

// shutdown, not close: the worker still closes the descriptor, and its pending read sees end of
// stream.
void Listener::closeNow(Stream& s) { ::shutdown(s.fd(), SHUT_RDWR); }

// Order matters: flag and shutdowns under the lock, then wake sleepers and poll, join the accept
// thread so no worker is added after the swap, then join workers outside the lock because each
// takes it before finishing.
void Listener::stop() {
    if (!running_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    running_ = false;
    stopCv_.notify_all();
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers)
        if (w.thread.joinable()) w.thread.join();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

// Uses the first resolved address; SHUT_WR gives the server end of stream, and reading continues
// until the peer closes.
std::string exchangeRaw(const std::string& host, int port, const std::string& bytes) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return {};
    int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && ::connect(fd, res->ai_addr, res->ai_addrlen) == 0;
    ::freeaddrinfo(res);
    std::string out;
    if (ok) {
        Stream s(fd, nullptr);
        if (s.writeAll(bytes)) {
            ::shutdown(fd, SHUT_WR);
            char buf[16384];
            long n;
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (fd >= 0) ::close(fd);
    return out;
}

}  // namespace testing::fakeserver
