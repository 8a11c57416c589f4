// Server access figures, each beside a bare baseline measured in the same run:
// - a cached layout request answered within the call, against a bare unordered_map look-up of
//   the same key;
// - saving and loading a layout cache of 500 layouts of about 5 KB, against writing (reading)
//   the same number of bytes with one call. A save is measured against one atomic write of the
//   same bytes (the safe write it goes through); a plain write is shown beside it. A load reads the files and keeps each layout as its
//   JSON text; a layout is decoded when first asked for. BM_ServerLoadCache500LayoutsTextsOnly is
//   the load with one layout decoded (what a login costs), BM_ServerLoadCache500LayoutsAllDecoded
//   the load with all 500 decoded;
// - "getListData" with a 1,000-row reply through the facade (envelope, send, reply decode,
//   counters), against a bare libcurl POST of the same bytes, and against that POST with the reply
//   decoded into a value.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/ClientApp.h"
#include "bench/DataRoot.h"
#include "bench/WorkDone.h"
#include "testing/FakeServer.h"

namespace {

// One data root for the whole run, made on first use and removed at exit.
const std::string& dataRoot() {
    static const std::string root = [] {
        std::string made = bench::useNewDataRoot("dravik-bench-server");
        testing::ClientApp::resetClient();
        return made;
    }();
    return root;
}

class CountingDelegate : public DKServer2ViewDelegate {
public:
    bool getDataFromServerSuccess(const base::Value& result) override {
        ++successes;
        benchmark::DoNotOptimize(&result);
        return true;
    }
    bool getServerError_returnMessage(const std::string&, const std::string&) override {
        ++errors;
        return true;
    }
    int successes = 0;
    int errors = 0;
};

// A list layout of about 5 KB: 40 columns with their styles.
base::Value listLayout(int n) {
    base::Value cols = base::Value::array();
    for (int i = 0; i < 40; ++i) {
        cols.push_back(
            {{"fld", {{"name", "field" + std::to_string(i)}, {"type", "A"}, {"lbl", "字段名称" + std::to_string(i)}}},
             {"v", true},
             {"rqd", nullptr},
             {"style", {{"width", "20"}, {"font_color", "333333"}, {"font_align", "left"}}}});
    }
    return {{"lytn", "L" + std::to_string(n)}, {"cols", cols}, {"csty", {{"scroll2page", 0}}}};
}

// ---- a cached layout request ----

void BM_ServerCachedLayoutRequest(benchmark::State& state) {
    dataRoot();
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "http://127.0.0.1:1", "P", "U");
    cache.addListLayout_forKey(listLayout(1), DravikServerConfigCache::listConfigKey("Order", "L1"));
    auto delegate = std::make_shared<CountingDelegate>();
    auto& facade = DravikServerDAO::sharedInstance();
    const base::Value dto = "Order", layout = "L1", none;
    for (auto _ : state) facade.getListConfigAsync_layoutName_otherParams_delegate(dto, layout, none, delegate);
    if (delegate->successes != static_cast<int>(state.iterations())) state.SkipWithError("not answered from the cache");
    cache.saveCacheToStore();
}
BENCHMARK(BM_ServerCachedLayoutRequest);

void BM_ServerCachedLayoutBaselineMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, std::shared_ptr<const base::Value>> map;
    map.emplace("ListConfig::Order:L1", std::make_shared<const base::Value>(listLayout(1)));
    const std::string key = "ListConfig::Order:L1";
    for (auto _ : state) {
        auto it = map.find(key);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_ServerCachedLayoutBaselineMapLookup);

// ---- saving and loading 500 layouts ----

void fillCache() {
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "http://127.0.0.1:1", "P", "U");
    static const base::Value layout = listLayout(0);
    for (int i = 0; i < 500; ++i)
        cache.addListLayout_forKey(layout, DravikServerConfigCache::listConfigKey("Order", "L" + std::to_string(i)));
}

void BM_ServerSaveCache500Layouts(benchmark::State& state) {
    dataRoot();
    for (auto _ : state) {
        state.PauseTiming();
        fillCache();
        state.ResumeTiming();
        DravikServerConfigCache::sharedInstance().saveCacheToStore();
    }
    auto size =
        base::Files::fileSize(base::Files::appendPathComponent(base::Paths::documentsDir(), "ListLayout.plist"));
    bench::requireWork(state, size.value_or(0) > 0, "the cache was not written");
    state.counters["fileBytes"] = static_cast<double>(size.value_or(0));
}
BENCHMARK(BM_ServerSaveCache500Layouts)->Unit(benchmark::kMillisecond);

// Loads the saved cache and decodes `decoded` of its 500 layouts.
void loadCache(benchmark::State& state, int decoded) {
    dataRoot();
    fillCache();
    DravikServerConfigCache::sharedInstance().saveCacheToStore();
    auto& cache = DravikServerConfigCache::sharedInstance();
    for (auto _ : state) {
        cache.loadCacheFromStore_server_party_user("t1", "http://127.0.0.1:1", "P", "U");
        for (int i = 500 - decoded; i < 500; ++i)
            if (!cache.findListConfig("Order", "L" + std::to_string(i))) state.SkipWithError("cache not loaded");
    }
    state.counters["decoded"] = decoded;
}

void BM_ServerLoadCache500LayoutsTextsOnly(benchmark::State& state) { loadCache(state, 1); }
BENCHMARK(BM_ServerLoadCache500LayoutsTextsOnly)->Unit(benchmark::kMillisecond);

void BM_ServerLoadCache500LayoutsAllDecoded(benchmark::State& state) { loadCache(state, 500); }
BENCHMARK(BM_ServerLoadCache500LayoutsAllDecoded)->Unit(benchmark::kMillisecond);

// The same number of bytes as the saved list layouts, written (read) with one call.
void BM_ServerCacheBaselineOneWrite(benchmark::State& state) {
    dataRoot();
    fillCache();
    DravikServerConfigCache::sharedInstance().saveCacheToStore();
    const std::string path = base::Files::appendPathComponent(base::Paths::documentsDir(), "ListLayout.plist");
    const std::string bytes(base::Files::fileSize(path).value_or(0), 'x');
    const std::string target = dataRoot() + "/baseline.bin";
    if (!bench::requireWork(state, !bytes.empty(), "the cache was not written")) return;
    for (auto _ : state) {
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write failed");
        ::close(fd);
    }
}
BENCHMARK(BM_ServerCacheBaselineOneWrite)->Unit(benchmark::kMillisecond);

// The like-for-like baseline of a save: the same bytes written once through the same safe write
// (temporary file, fsync, rename, fsync of the folder) that every record save goes through. The
// plain write above is kept as a reference: it leaves the bytes in the page cache only.
void BM_ServerCacheBaselineOneAtomicWrite(benchmark::State& state) {
    dataRoot();
    fillCache();
    DravikServerConfigCache::sharedInstance().saveCacheToStore();
    const std::string path = base::Files::appendPathComponent(base::Paths::documentsDir(), "ListLayout.plist");
    const std::string bytes(base::Files::fileSize(path).value_or(0), 'x');
    const std::string target = dataRoot() + "/baseline.bin";
    if (!bench::requireWork(state, !bytes.empty(), "the cache was not written")) return;
    for (auto _ : state)
        if (!bench::requireWork(state, base::Files::writeFileAtomically(target, bytes), "write failed")) break;
}
BENCHMARK(BM_ServerCacheBaselineOneAtomicWrite)->Unit(benchmark::kMillisecond);

void BM_ServerCacheBaselineOneRead(benchmark::State& state) {
    dataRoot();
    const std::string path = base::Files::appendPathComponent(base::Paths::documentsDir(), "ListLayout.plist");
    std::string buffer(base::Files::fileSize(path).value_or(0), '\0');
    if (!bench::requireWork(state, !buffer.empty(), "the cache was not written")) return;
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0 || ::read(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()))
            state.SkipWithError("read failed");
        ::close(fd);
    }
}
BENCHMARK(BM_ServerCacheBaselineOneRead)->Unit(benchmark::kMillisecond);

// ---- a list page of 1,000 rows ----

testing::FakeServer& listServer() {
    static testing::FakeServer* s = [] {
        auto* srv = new testing::FakeServer;
        base::Value rows = base::Value::array();
        for (int i = 0; i < 1000; ++i) {
            rows.push_back({{"key", "k" + std::to_string(i)},
                            {"data",
                             {{"name", {{"value", "名称" + std::to_string(i)}, {"lbl", "名称" + std::to_string(i)}}},
                              {"qty", {{"value", std::to_string(i)}, {"lbl", std::to_string(i)}}}}}});
        }
        srv->reply("getListData", testing::FakeServer::Reply::success({{"rows", rows}, {"total", 1000}}));
        srv->start();
        return srv;
    }();
    return *s;
}

const base::Value& listFilter() {
    static const base::Value filter = {{{"fld", "name"}, {"type", "2"}, {"value", "名"}}};
    return filter;
}

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

void BM_ServerListDataBaselineBareCurl(benchmark::State& state) {
    listServer().clearRequests();
    base::Value envelope = {{"opt", "getListData"},
                            {"req", {{"dto", "Order"}, {"layout", "L1"}, {"ft", listFilter()}, {"p", "1"}}}};
    const std::string body = base::toJson(envelope);
    const std::string url = listServer().servletUrl();
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(body.size())).c_str());
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    for (auto _ : state) {
        reply.clear();
        if (!bench::requireWork(state, curl_easy_perform(h) == CURLE_OK && !reply.empty(), "request failed")) break;
    }
    state.counters["replyBytes"] = static_cast<double>(reply.size());
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
}
BENCHMARK(BM_ServerListDataBaselineBareCurl)->UseRealTime();

// The same POST with the reply decoded into a value: the library work any client does.
void BM_ServerListDataBaselineBareCurlAndDecode(benchmark::State& state) {
    listServer().clearRequests();
    base::Value envelope = {{"opt", "getListData"},
                            {"req", {{"dto", "Order"}, {"layout", "L1"}, {"ft", listFilter()}, {"p", "1"}}}};
    const std::string body = base::toJson(envelope);
    const std::string url = listServer().servletUrl();
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(body.size())).c_str());
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    for (auto _ : state) {
        reply.clear();
        if (!bench::requireWork(state, curl_easy_perform(h) == CURLE_OK, "request failed")) break;
        base::Value decoded = base::parseJson(reply);
        if (!bench::requireWork(state, base::dictAt(decoded, "res") != nullptr, "the reply was not read")) break;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
}
BENCHMARK(BM_ServerListDataBaselineBareCurlAndDecode)->UseRealTime();

void BM_ServerListDataThroughTheFacade(benchmark::State& state) {
    dataRoot();
    listServer().clearRequests();
    auto& loop = base::RunLoop::main();
    loop.setVirtualClock(false);
    DravikServerJsonDAO::setServerServletUrl(listServer().servletUrl());
    auto& facade = DravikServerDAO::sharedInstance();
    const base::Value dto = "Order", layout = "L1";
    for (auto _ : state) {
        auto delegate = std::make_shared<CountingDelegate>();
        facade.getListDataAsync_layoutName_queryFilter_page_delegate(dto, layout, listFilter(), 1, delegate);
        if (!loop.runUntil([&] { return delegate->successes + delegate->errors > 0; }, 10) || delegate->errors)
            state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_ServerListDataThroughTheFacade)->UseRealTime();

}  // namespace
