/*
 * Sends the client's HTTP requests and turns each finished exchange into one call of the caller's
 * success, failure or completion callback. Operations started on the main loop go through send,
 * which keeps each connection in a map until it ends, collects the reply body in memory and passes
 * it to answerJson, uploadAnswer or the download writer. get instead runs a blocking exchange on a
 * run-loop worker and posts only the result; pendingGets counts those calls so that tests can wait
 * for them. Multipart bodies are built in memory, or for the streamed upload in a staged temporary
 * file that is removed when the exchange ends.
 */
#include "Classes/Core/HqRequestModel.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"

namespace {

// Raised in get before the worker starts and lowered on the worker once the result has been
// posted. It counts results not yet posted, not results the main loop has not yet run.
std::atomic<int> pendingGets{0};

bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

net::Error statusError(int status) {
    net::Error e;
    e.kind = net::Error::Kind::BadResponse;
    e.description = "服务器返回状态 " + std::to_string(status);
    return e;
}

net::Error notJsonError() {
    net::Error e;
    e.kind = net::Error::Kind::BadResponse;
    e.description = "服务器返回的数据格式不正确";
    return e;
}

// The Content-Type header, trimmed and lower-cased; empty when the header is missing, so any
// required type then fails.
std::string contentType(const net::Response& r) { return base::toLowerAscii(base::trim(r.header("Content-Type").value_or(""))); }

// Either an exact match or the type followed by ';' or ' '. "text/plain; charset=utf-8" matches
// "text/plain", but "text/plainx" does not.
bool typeIs(const std::string& type, std::string_view mime) {
    return type == mime || (type.size() > mime.size() && type.compare(0, mime.size(), mime) == 0 &&
                            (type[mime.size()] == ';' || type[mime.size()] == ' '));
}

// The "%@" text of each member, form-encoded in the dictionary's order.
base::QueryItems fieldsOf(const base::Value& params) {
    // A params value that is not an object yields no items, so the body is empty rather than the
    // request failing.
    base::QueryItems items;
    if (params.is_object())
        for (auto it = params.begin(); it != params.end(); ++it) items.emplace_back(it.key(), base::description(it.value()));
    return items;
}

using Done = std::function<void(const net::Response&, std::string body, const net::Error* error)>;

// Connections in flight on the main loop, kept until they end.
std::map<std::uint64_t, std::unique_ptr<net::Connection>>& live() {
    // Owns every connection started by send, keyed by id, so that a connection lives exactly as
    // long as its exchange.
    static std::map<std::uint64_t, std::unique_ptr<net::Connection>> connections;
    return connections;
}

// Requires the main loop: the id counter and the live map are used without a lock, and the erase
// is posted there.
void send(net::Request request, Done done, std::function<void(std::int64_t, std::int64_t)> receiveProgress = nullptr,
          std::function<void(std::int64_t, std::int64_t)> sendProgress = nullptr) {
    static std::uint64_t nextId = 1;
    const std::uint64_t id = nextId++;
    struct State {
        net::Response response;
        std::string body;
        std::int64_t received = 0;
        std::int64_t expected = -1;
    };
    // The response, body and byte counts are shared by the handlers through one heap object,
    // because each handler is a separate copy.
    auto state = std::make_shared<State>();
    // The erase is posted rather than run at once, so the connection is not destroyed while its
    // own handler is still running.
    auto finish = [id] { base::RunLoop::main().post([id] { live().erase(id); }); };
    net::ConnectionHandlers h;
    h.didReceiveResponse = [state](const net::Response& r) {
        state->response = r;
        // expected stays -1 when there is no Content-Length, and progress reports it that way.
        if (auto len = r.header("Content-Length")) state->expected = base::longLongValue(std::string_view(*len));
    };
    h.didReceiveData = [state, receiveProgress](std::string_view chunk) {
        // Data arriving before any response (status still 0) is dropped and not reported as
        // progress.
        if (state->response.status == 0) return;
        state->received += static_cast<std::int64_t>(chunk.size());
        state->body.append(chunk);
        if (receiveProgress) receiveProgress(state->received, state->expected);
    };
    // didSendBodyData is installed only when upload progress is wanted; its first argument, the
    // bytes of the last chunk, is not passed on.
    if (sendProgress)
        h.didSendBodyData = [sendProgress](std::int64_t, std::int64_t total, std::int64_t expected) {
            sendProgress(total, expected);
        };
    h.didFinishLoading = [state, done, finish] {
        done(state->response, std::move(state->body), nullptr);
        finish();
    };
    // On failure, the callback gets whatever response had arrived and an empty body; any body
    // gathered so far is discarded.
    h.didFailWithError = [state, done, finish](const net::Error& e) {
        done(state->response, {}, &e);
        finish();
    };
    live()[id] = net::Connection::start(std::move(request), std::move(h));
}

// Hands a finished JSON exchange to the caller's callbacks.
void answerJson(const net::Response& r, const std::string& body, const net::Error* error, bool requirePlainText,
                bool requireJsonType, const HqRequestModel::JsonSuccess& success, const HqRequestModel::Failure& failure) {
    // Checks run in a fixed order: network error, non-2xx status, required content type, then JSON
    // parsing. The first that fails is the only failure reported, and a missing failure callback
    // silences it.
    if (error) {
        if (failure) failure(*error);
        return;
    }
    if (!isSuccessStatus(r.status)) {
        if (failure) failure(statusError(r.status));
        return;
    }
    const std::string type = contentType(r);
    if (requirePlainText && !typeIs(type, "text/plain")) {
        if (failure) failure(notJsonError());
        return;
    }
    if (requireJsonType && !(typeIs(type, "application/json") || typeIs(type, "text/json") ||
                             typeIs(type, "text/javascript"))) {
        if (failure) failure(notJsonError());
        return;
    }
    // The reply is decoded only after every check has passed; a body that is not JSON is reported
    // through the same error as a wrong content type.
    base::Value reply = base::parseJson(body);
    if (base::isDiscarded(reply)) {
        if (failure) failure(notJsonError());
        return;
    }
    if (success) success(reply);
}

std::string newBoundary() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    char buf[40];
    // One 64-bit random number as 16 hex digits, for example "Boundary+00000000000000FF"; 26 bytes
    // with the terminator, well within buf.
    std::snprintf(buf, sizeof buf, "Boundary+%016llX", static_cast<unsigned long long>(gen()));
    return buf;
}

// A name inside a quoted header parameter: quotes and line ends escaped as browsers do.
std::string quotedName(std::string_view name) {
    // For example, a"b becomes "a%22b". A CR or LF cannot end the header line, and a quote cannot
    // close the parameter early.
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out + "\"";
}

std::string filePartHead(const std::string& boundary, const std::string& field, const std::string& fileName,
                         const std::string& type) {
    // The part's head only; the caller appends the file bytes, then "\r\n" and the closing
    // boundary.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedName(field) + "; filename=" +
           quotedName(fileName) + "\r\nContent-Type: " + type + "\r\n\r\n";
}

void uploadAnswer(const net::Response& r, const std::string& body, const net::Error* error,
                  const HqRequestModel::UploadCompletion& completion) {
    // With no completion there is nothing to report, so the reply is not even parsed.
    if (!completion) return;
    if (error) {
        completion(r, nullptr, error);
        return;
    }
    base::Value reply = base::parseJson(body);
    // A body that is not JSON becomes a null reply rather than an error; only the network error
    // and the status decide failure.
    if (base::isDiscarded(reply)) reply = nullptr;
    // A non-2xx reply still hands over its parsed body together with the status error, so the
    // caller can read the server's message.
    if (!isSuccessStatus(r.status)) {
        const net::Error e = statusError(r.status);
        completion(r, reply, &e);
        return;
    }
    completion(r, reply, nullptr);
}

}  // namespace

// ---- GET on a thread of its own ----

void HqRequestModel::get(const std::string& url, TextSuccess success, Failure failure) {
    net::Request request;
    request.url = url;
    request.timeout = kDefaultTimeout;
    // Counted before the worker is queued, so waitForPendingGets started right after get already
    // sees this call.
    ++pendingGets;
    // On a worker of the run loop, which joins it: it is not left running when the program ends.
    base::RunLoop::main().runOnWorker([request = std::move(request), success = std::move(success),
                                       failure = std::move(failure)]() mutable {
        // Blocks this worker thread only; the main loop keeps running.
        net::Result result = net::sendSynchronous(request);
        // The callbacks travel with the result and are run (and released) on the main loop.
        base::RunLoop::main().post([result = std::move(result), success = std::move(success),
                                    failure = std::move(failure)] {
            if (!result.ok()) {
                if (failure) failure(*result.error);
            } else if (!isSuccessStatus(result.response.status)) {
                if (failure) failure(statusError(result.response.status));
            } else if (success) {
                success(result.body);
            }
        });
        // Lowered only after the post, so a zero count means every result is already queued on the
        // main loop.
        --pendingGets;
    });
}

bool HqRequestModel::waitForPendingGets(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Polls every 2 ms in real time. It runs nothing, so the posted callbacks are still waiting
    // when it returns true, and it returns false once the deadline passes.
    while (pendingGets.load() > 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// ---- POSTs with JSON replies ----

namespace {
// A URL-encoded UTF-8 form post of `params`.
net::Request formPost(const std::string& url, const base::Value& params, double timeout) {
    net::Request request;
    request.method = "POST";
    request.url = url;
    request.timeout = timeout;
    request.headers.push_back(net::Header{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"});
    // The body holds the members in the dictionary's order, each value as its description text.
    request.body = base::formUrlEncode(fieldsOf(params));
    return request;
}
}  // namespace

void HqRequestModel::post_params(const std::string& url, const base::Value& params, JsonSuccess success,
                                 Failure failure) {
    send(formPost(url, params, kDefaultTimeout),
         [success, failure](const net::Response& r, std::string body, const net::Error* e) {
             // Accepted only when the reply is labelled text/plain and its body parses as JSON.
             answerJson(r, body, e, true, false, success, failure);
         });
}

void HqRequestModel::post_parameters(const std::string& url, const base::Value& params, JsonSuccess success,
                                     Failure failure) {
    send(formPost(url, params, kDefaultTimeout),
         [success, failure](const net::Response& r, std::string body, const net::Error* e) {
             // Accepted only when the reply is labelled application/json, text/json or
             // text/javascript.
             answerJson(r, body, e, false, true, success, failure);
         });
}

void HqRequestModel::Post_params(const std::string& url, const std::string& body, JsonSuccess success,
                                 Failure failure) {
    net::Request request;
    request.method = "POST";
    request.url = url;
    request.timeout = kBodyPostTimeout;
    request.body = body;
    send(std::move(request), [success, failure](const net::Response& r, std::string reply, const net::Error* e) {
        // No content type is required and none is sent; only the status and the JSON parse decide
        // the outcome.
        answerJson(r, reply, e, false, false, success, failure);
    });
}

std::string HqRequestModel::multipartBody(const std::string& boundary, const base::Value& params,
                                          const std::string& fileField, const std::string& fileName,
                                          const std::string& contentType, const std::string& fileBytes) {
    std::string body;
    // With boundary B and params {"a": "x"}, each text part is "--B\r\nContent-Disposition:
    // form-data; name=\"a\"\r\n\r\nx\r\n".
    for (const auto& [name, value] : fieldsOf(params))
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedName(name) + "\r\n\r\n" + value + "\r\n";
    // An empty fileField leaves out the file part; fileName and fileBytes are then ignored.
    if (!fileField.empty()) body += filePartHead(boundary, fileField, fileName, contentType) + fileBytes + "\r\n";
    // The closing delimiter, "--B--\r\n", is always written, even when there are no parts.
    body += "--" + boundary + "--\r\n";
    return body;
}

void HqRequestModel::post_params_imageData_name_fileName(const std::string& url, const base::Value& params,
                                                         const std::string& imageData, const std::string& name,
                                                         const std::string& fileName, JsonSuccess success,
                                                         Failure failure) {
    const std::string boundary = newBoundary();
    net::Request request;
    request.method = "POST";
    request.url = url;
    request.timeout = kDefaultTimeout;
    // A fresh boundary for each request, given both in the header and in the body built from it.
    request.headers.push_back(net::Header{"Content-Type", "multipart/form-data; boundary=" + boundary});
    request.body = multipartBody(boundary, params, name, fileName, "image/jpeg", imageData);
    send(std::move(request), [success, failure](const net::Response& r, std::string reply, const net::Error* e) {
        answerJson(r, reply, e, false, false, success, failure);
    });
}

// ---- transfers ----

std::string HqRequestModel::suggestedFileName(const net::Response& response, const std::string& url) {
    std::string candidate;
    if (auto disposition = response.header("Content-Disposition")) {
        // The search runs on a lower-cased copy; ASCII lower-casing keeps the length, so the
        // offset also points into the original text, and 9 is the length of "filename=".
        const std::string lower = base::toLowerAscii(*disposition);
        const auto at = lower.find("filename=");
        if (at != std::string::npos) {
            // Cut at the first ';', trimmed, and one pair of surrounding quotes removed:
            // attachment; filename="a b.pdf" gives a b.pdf.
            std::string value = base::trim(std::string_view(*disposition).substr(at + 9));
            if (const auto semi = value.find(';'); semi != std::string::npos) value.resize(semi);
            value = base::trim(value);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            candidate = value;
        }
    }
    if (candidate.empty()) {
        // With no usable header name, the URL path's last component is percent-decoded;
        // "/f/r%C3%A9sum%C3%A9.pdf" gives "résumé.pdf".
        if (auto parsed = base::parseUrl(url)) candidate = base::percentDecode(base::Files::lastPathComponent(parsed->path)).value_or("");
    }
    // The candidate, from either source, must pass plainFileName; if it does not, or nothing was
    // found, the result is "download".
    if (auto plain = base::Files::plainFileName(candidate)) return *plain;
    return "download";
}

void HqRequestModel::downloadTaskWithURL_progress_completionHandler(
    const std::string& url, std::function<void(std::int64_t, std::int64_t)> progress, DownloadCompletion completion) {
    // The body is kept in memory and written once its name is known from the reply.
    net::Request request;
    request.url = url;
    request.timeout = kDefaultTimeout;
    send(
        std::move(request),
        [url, completion](const net::Response& r, std::string body, const net::Error* e) {
            if (!completion) return;
            if (e) {
                completion(r, {}, e);
                return;
            }
            if (!isSuccessStatus(r.status)) {
                const net::Error err = statusError(r.status);
                completion(r, {}, &err);
                return;
            }
            // The name is known only from the reply, so the whole body is held in memory until
            // now.
            const std::string path =
                base::Files::appendPathComponent(base::Paths::documentsDir(), suggestedFileName(r, url));
            std::string why;
            // why carries the write error's text into the FileError.
            if (!base::Files::writeFileAtomically(path, body, &why)) {
                net::Error err;
                err.kind = net::Error::Kind::FileError;
                err.description = why;
                completion(r, {}, &err);
                return;
            }
            completion(r, path, nullptr);
        },
        std::move(progress));
}

void HqRequestModel::uploadTaskWithURL_fromFile_progress_completionHandler(
    const std::string& url, const std::string& filePath, std::function<void(std::int64_t, std::int64_t)> progress,
    UploadCompletion completion) {
    net::Request request;
    request.method = "POST";
    request.url = url;
    request.timeout = kDefaultTimeout;
    // The body is streamed from the file; progress is passed as send's fourth argument, upload
    // progress, with no download progress.
    request.bodyFile = filePath;
    send(
        std::move(request),
        [completion](const net::Response& r, std::string body, const net::Error* e) { uploadAnswer(r, body, e, completion); },
        nullptr, std::move(progress));
}

void HqRequestModel::uploadTaskWithStreamedURL_filePath_fileName_completionHandler(const std::string& url,
                                                                                  const std::string& filePath,
                                                                                  const std::string& fileName,
                                                                                  UploadCompletion completion) {
    // Failures found before sending are posted to the main loop, so the completion is called
    // later, as it is for sent requests, with an empty response.
    auto fail = [&](net::Error::Kind kind, std::string why) {
        net::Error err;
        err.kind = kind;
        err.description = std::move(why);
        base::RunLoop::main().post([completion, err] {
            if (completion) completion(net::Response{}, nullptr, &err);
        });
    };
    std::string why;
    // A missing path and a directory both give the same failure.
    if (!base::Files::exists(filePath) || base::Files::isDirectory(filePath))
        return fail(net::Error::Kind::FileError, "文件不存在");
    // The multipart framing around the file goes into a private temporary file that is streamed;
    // the file is copied into it piece by piece.
    const std::string boundary = newBoundary();
    // The random boundary also names the staged file, so uploads running at the same time do not
    // share a file.
    const std::string staged = base::Files::appendPathComponent(base::Paths::tmpDir(), boundary + ".part");
    // Exclusive creation with mode 0600 fails if the name already exists; the file starts with the
    // part's head.
    if (!base::Files::createExclusive(staged, 0600, filePartHead(boundary, "file", fileName, "image/jpeg"), &why))
        return fail(net::Error::Kind::FileError, why);
    {
        std::ifstream in(filePath, std::ios::binary);
        std::ofstream out(staged, std::ios::binary | std::ios::app);
        char buffer[64 * 1024];
        // false when the source file could not be opened, so nothing is copied and the staged file
        // is removed below.
        bool readOk = static_cast<bool>(in);
        while (readOk && out) {
            in.read(buffer, sizeof buffer);
            out.write(buffer, in.gcount());
            // A short final read sets eof; its gcount bytes were already written, so the loop ends
            // without treating eof as a read error.
            if (in.eof()) break;
            readOk = static_cast<bool>(in);
        }
        // The trailer is written before the check; on failure the whole staged file is deleted
        // anyway.
        out << "\r\n--" << boundary << "--\r\n";
        out.flush();
        // Either a read error or a write error removes the staged file and reports one and the
        // same read failure.
        if (!readOk || !out) {
            base::Files::removeItem(staged);
            return fail(net::Error::Kind::FileError, "文件读取失败");
        }
    }
    net::Request request;
    request.method = "POST";
    request.url = url;
    request.timeout = kDefaultTimeout;
    request.headers.push_back(net::Header{"Content-Type", "multipart/form-data; boundary=" + boundary});
    request.bodyFile = staged;
    send(std::move(request), [completion, staged](const net::Response& r, std::string reply, const net::Error* e) {
        // The staged file is removed before the caller is answered, for failures as well as
        // successes.
        base::Files::removeItem(staged);
        uploadAnswer(r, reply, e, completion);
    });
}
