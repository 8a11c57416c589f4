// HTTP round trips of a 1 KB POST on loopback: the bare libcurl easy handle (the baseline),
// then the same exchange through net:: synchronously and asynchronously on the run loop. Every
// variant reuses its connection, so the ratio is the cost of our own layer.
//
// net:: hands a body to libcurl through a read callback that cannot rewind, so a request is never
// sent a second time when a kept-alive connection dies. BM_BareCurlPostOnce is the bare handle
// doing the same; its ratio to BM_BareCurlPost is the cost of that rule by itself.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Base/RunLoop.h"
#include "Platform/Net/Http.h"
#include "bench/WorkDone.h"
#include "testing/FakeServer.h"

namespace {

testing::FakeServer& server() {
    static testing::FakeServer* s = [] {
        auto* srv = new testing::FakeServer;
        srv->reply("bench", testing::FakeServer::Reply::success({{"ok", true}}));
        srv->start();
        return srv;
    }();
    return *s;
}

const std::string& payload() {
    static const std::string body = [] {
        std::string b = R"({"opt":"bench","req":{"pad":")";
        b += std::string(1024 - b.size() - 3, 'x');
        b += "\"}}";
        return b;
    }();
    return body;
}

net::Request benchRequest() {
    net::Request r;
    r.url = server().servletUrl();
    r.method = "POST";
    r.body = payload();
    r.headers = {{"Content-Length", std::to_string(payload().size())},
                 {"Accept", "application/json"},
                 {"Content-Type", "application/x-www-form-urlencoded"}};
    return r;
}

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// A bare libcurl handle posting the payload to the servlet with the client's header fields; the
// reply is collected into `reply`. The body is set by each benchmark.
struct BarePost {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    std::string reply;

    BarePost() {
        server().clearRequests();  // the server's record grows with every request; each run starts empty
        url = server().servletUrl();
        headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(payload().size())).c_str());
        headers = curl_slist_append(headers, "Accept: application/json");
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload().size()));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    }
    ~BarePost() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(h);
    }
    BarePost(const BarePost&) = delete;
    BarePost& operator=(const BarePost&) = delete;

private:
    std::string url;
};

void BM_BareCurlPost(benchmark::State& state) {
    BarePost post;
    curl_easy_setopt(post.h, CURLOPT_POSTFIELDS, payload().data());
    for (auto _ : state) {
        post.reply.clear();
        const bool ok = curl_easy_perform(post.h) == CURLE_OK && !post.reply.empty();
        if (!bench::requireWork(state, ok, "request failed")) break;
    }
}
BENCHMARK(BM_BareCurlPost)->UseRealTime();

struct BodyReader {
    const std::string* body;
    std::size_t sent = 0;
    static size_t read(char* data, size_t size, size_t n, void* p) {
        auto* self = static_cast<BodyReader*>(p);
        std::size_t take = std::min(size * n, self->body->size() - self->sent);
        std::memcpy(data, self->body->data() + self->sent, take);
        self->sent += take;
        return take;
    }
};

void BM_BareCurlPostOnce(benchmark::State& state) {
    BarePost post;
    BodyReader reader{&payload()};
    curl_easy_setopt(post.h, CURLOPT_POST, 1L);
    curl_easy_setopt(post.h, CURLOPT_READFUNCTION, &BodyReader::read);
    curl_easy_setopt(post.h, CURLOPT_READDATA, &reader);
    for (auto _ : state) {
        post.reply.clear();
        reader.sent = 0;
        const bool ok = curl_easy_perform(post.h) == CURLE_OK && !post.reply.empty();
        if (!bench::requireWork(state, ok, "request failed")) break;
    }
}
BENCHMARK(BM_BareCurlPostOnce)->UseRealTime();

void BM_NetSyncPost(benchmark::State& state) {
    server().clearRequests();
    net::Request r = benchRequest();
    for (auto _ : state) {
        net::Result result = net::sendSynchronous(r);
        if (!bench::requireWork(state, result.ok() && !result.body.empty(), "request failed")) break;
    }
}
BENCHMARK(BM_NetSyncPost)->UseRealTime();

void BM_NetAsyncPost(benchmark::State& state) {
    server().clearRequests();
    net::Request r = benchRequest();
    auto& loop = base::RunLoop::main();
    for (auto _ : state) {
        bool done = false;
        bool failed = false;
        std::string reply;
        net::ConnectionHandlers h;
        h.didReceiveData = [&](std::string_view chunk) { reply += chunk; };
        h.didFinishLoading = [&] { done = true; };
        h.didFailWithError = [&](const net::Error&) { done = failed = true; };
        auto c = net::Connection::start(r, std::move(h));
        loop.runUntil([&] { return done; }, 10);
        if (!bench::requireWork(state, done && !failed && !reply.empty(), "request failed")) break;
    }
}
BENCHMARK(BM_NetAsyncPost)->UseRealTime();

}  // namespace
