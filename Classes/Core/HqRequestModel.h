#pragma once
// HqRequestModel: the client's block-style HTTP helpers. Each operation sends one request and
// answers through a success or a failure callback on the main run loop; callers never see a
// connection object.
//
// get() is the only one that works off the main thread: the exchange runs on a thread of its own
// and only its result is posted to the main loop. The others are started from the main thread and
// run on the main loop's HTTP engine. Success means a 2xx status; anything else, a network error or
// a reply that is not what the operation promises (JSON where JSON is expected) is a failure.
// No proxy is used and certificates are always verified.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "Platform/Net/Http.h"

class HqRequestModel {
public:
    HqRequestModel() = delete;

    using TextSuccess = std::function<void(const std::string& body)>;
    using JsonSuccess = std::function<void(const base::Value& reply)>;
    using Failure = std::function<void(const net::Error& error)>;
    // response, the file the body went into (downloads) and the error (null when none).
    using DownloadCompletion =
        std::function<void(const net::Response& response, const std::string& filePath, const net::Error* error)>;
    // response, the reply decoded as JSON (null when it is not JSON) and the error (null when none).
    using UploadCompletion =
        std::function<void(const net::Response& response, const base::Value& reply, const net::Error* error)>;

    static constexpr double kDefaultTimeout = 60;
    static constexpr double kBodyPostTimeout = 30;

    // GET `url` with the default time-out on a thread of its own; success gets the body as text.
    static void get(const std::string& url, TextSuccess success, Failure failure);

    // POST of `params` form-encoded; the reply must be labelled "text/plain" and be JSON.
    static void post_params(const std::string& url, const base::Value& params, JsonSuccess success, Failure failure);
    // POST of `params` form-encoded; the reply is decoded as JSON when labelled as JSON.
    static void post_parameters(const std::string& url, const base::Value& params, JsonSuccess success,
                                Failure failure);
    // POST whose body is `body` (UTF-8), 30 s time-out; the reply bytes are decoded as JSON.
    static void Post_params(const std::string& url, const std::string& body, JsonSuccess success, Failure failure);
    // Multipart POST of `params` and one JPEG part (`imageData` under field `name`, file `fileName`).
    static void post_params_imageData_name_fileName(const std::string& url, const base::Value& params,
                                                    const std::string& imageData, const std::string& name,
                                                    const std::string& fileName, JsonSuccess success, Failure failure);

    // Downloads `url` into the Documents folder under the reply's suggested file name (the name of
    // the Content-Disposition field, else the last path component of the URL), reduced to a plain
    // file name; "download" when nothing usable is suggested. `progress` (optional) hears
    // (received, expected) bytes.
    static void downloadTaskWithURL_progress_completionHandler(const std::string& url,
                                                               std::function<void(std::int64_t, std::int64_t)> progress,
                                                               DownloadCompletion completion);
    static void downloadTaskWithURL_completionHandler(const std::string& url, DownloadCompletion completion) {
        downloadTaskWithURL_progress_completionHandler(url, nullptr, std::move(completion));
    }
    // POSTs the bytes of the file at `filePath` as the body. `progress` hears (sent, expected).
    static void uploadTaskWithURL_fromFile_progress_completionHandler(
        const std::string& url, const std::string& filePath, std::function<void(std::int64_t, std::int64_t)> progress,
        UploadCompletion completion);
    static void uploadTaskWithURL_fromFile_completionHandler(const std::string& url, const std::string& filePath,
                                                             UploadCompletion completion) {
        uploadTaskWithURL_fromFile_progress_completionHandler(url, filePath, nullptr, std::move(completion));
    }
    // Multipart POST with one part "file" (type image/jpeg, file name `fileName`) read from `filePath`.
    static void uploadTaskWithStreamedURL_filePath_fileName_completionHandler(const std::string& url,
                                                                             const std::string& filePath,
                                                                             const std::string& fileName,
                                                                             UploadCompletion completion);

    // ---- building blocks (exposed for tests) ----
    // A multipart/form-data body: each text field, then the file part when `fileField` is not
    // empty. Names are quoted safely (quotes and line ends escaped).
    static std::string multipartBody(const std::string& boundary, const base::Value& params,
                                     const std::string& fileField, const std::string& fileName,
                                     const std::string& contentType, const std::string& fileBytes);
    // The file name a reply suggests for `url` (see downloadTask), already made plain.
    static std::string suggestedFileName(const net::Response& response, const std::string& url);
    // Waits (real time, running nothing) until every get() thread has posted its result; for tests.
    static bool waitForPendingGets(double seconds);
};
