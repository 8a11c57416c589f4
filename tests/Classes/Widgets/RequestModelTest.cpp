/*
 * Drives HqRequestModel against a FakeServer that is started before each test and stopped after
 * it. Callers pass success and failure callbacks; each test pumps the main loop with waitFor until
 * one of them runs. The cases check several things: delivery on the main thread, which reply
 * content types each post variant accepts, escaping of multipart headers, naming of downloaded
 * files, and upload bodies. They also check that the staged upload file is cleaned up. TearDown
 * settles outstanding gets and queued callbacks before the server goes away.
 */
#include "WidgetsFixture.h"

#include <thread>

#include "Classes/Core/HqRequestModel.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "testing/FakeServer.h"

using Reply = testing::FakeServer::Reply;

class RequestModelTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        server_.start();
    }
    void TearDown() override {
        // Waits for pending gets, bounded by the backstop, then drains the main loop so no
        // callback from this test runs after the server stops or during a later test.
        HqRequestModel::waitForPendingGets(testing::Robot::kWaitBackstop);
        base::RunLoop::main().drain();
        server_.stop();
        WidgetsTest::TearDown();
    }
    testing::FakeServer server_;
};

TEST_F(RequestModelTest, GetAnswersOnTheMainThread) {
    server_.route("/ok", [](const auto&) { return Reply::text("5#http://127.0.0.1/x"); });
    // This route sends the same body as /ok, so the case shows that a 404 goes to the failure path
    // even when a body arrives.
    server_.route("/missing", [](const auto&) { return Reply::withStatus(404, "5#http://127.0.0.1/x"); });
    struct Case {
        std::string url;
        bool success;
        std::string body;
    };
    const Case cases[] = {
        {server_.baseUrl() + "/ok", true, "5#http://127.0.0.1/x"},
        {server_.baseUrl() + "/missing", false, ""},
        {"http://127.0.0.1:1/refused", false, ""},
    };
    const auto mainThread = std::this_thread::get_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        int calls = 0;
        bool ok = false;
        std::string body;
        bool onMain = false;
        HqRequestModel::get(
            c.url,
            [&](const std::string& b) {
                // The comma operator only sequences the three updates.
                ++calls, ok = true, body = b;
                onMain = std::this_thread::get_id() == mainThread;
            },
            [&](const net::Error&) {
                ++calls;
                onMain = std::this_thread::get_id() == mainThread;
            });
        // calls == 1 then shows that no second callback had run by the time the first one was
        // seen.
        robot().waitFor([&] { return calls > 0; }, "the answer");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ok, c.success);
        EXPECT_EQ(body, c.body);
        // Both callbacks record their thread, so either path must be delivered on the main thread.
        EXPECT_TRUE(onMain);
    }
}

TEST_F(RequestModelTest, JsonPostsAcceptOnlyWhatTheyPromise) {
    const std::string json = R"({"code":"0","res":[1,2]})";
    server_.route("/plain", [json](const auto&) { return Reply::text(json); });
    server_.route("/json", [json](const auto&) { return Reply::text(json, "application/json;charset=UTF-8"); });
    // The reply is labelled text/plain but is not JSON, so the body variant must fail when it
    // parses it.
    server_.route("/html", [](const auto&) { return Reply::text("<html>", "text/plain"); });
    // The body is valid JSON but the status is 500; the status alone must send it to failure.
    server_.route("/error", [json](const auto&) {
        Reply r = Reply::text(json);
        r.status = 500;
        return r;
    });
    // The space and the non-ASCII characters exercise the form encoding checked after the loop.
    const base::Value params = {{"name", "张 三"}, {"n", 3}};
    using Op = std::function<void(const std::string&, HqRequestModel::JsonSuccess, HqRequestModel::Failure)>;
    const Op formPlain = [&](auto url, auto s, auto f) { HqRequestModel::post_params(url, params, s, f); };
    const Op formDefault = [&](auto url, auto s, auto f) { HqRequestModel::post_parameters(url, params, s, f); };
    const Op body = [&](auto url, auto s, auto f) { HqRequestModel::Post_params(url, "{\"a\":1}", s, f); };
    const Op image = [&](auto url, auto s, auto f) {
        HqRequestModel::post_params_imageData_name_fileName(url, params, "JPEG", "pic", "a.jpg", s, f);
    };
    struct Case {
        const char* name;
        Op op;
        const char* path;
        bool success;
    };
    // Taken together, post_params accepts only a reply not labelled JSON, and post_parameters only
    // one labelled JSON. Post_params ignores the label but needs a 2xx status and a body that
    // parses.
    const Case cases[] = {
        {"form, text/plain reply", formPlain, "/plain", true},
        {"form, JSON-labelled reply", formPlain, "/json", false},
        {"form default, JSON reply", formDefault, "/json", true},
        {"form default, text reply", formDefault, "/plain", false},
        {"body, any label", body, "/plain", true},
        {"body, not JSON", body, "/html", false},
        {"body, status 500", body, "/error", false},
        {"image, JSON", image, "/json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool ok = false;
        base::Value reply;
        c.op(server_.baseUrl() + c.path, [&](const base::Value& v) { ++calls, ok = true, reply = v; },
             [&](const net::Error&) { ++calls; });
        robot().waitFor([&] { return calls > 0; }, "the answer");
        EXPECT_EQ(ok, c.success);
        if (ok) {
            EXPECT_EQ(reply["res"], base::Value::array({1, 2}));
        }
    }
    // The first recorded request is the form post from the first case.
    const auto forms = server_.requests();
    ASSERT_GE(forms.size(), 1u);
    EXPECT_EQ(forms[0].method, "POST");
    // The keys come out sorted (n before name), the space becomes '+', and the UTF-8 bytes are
    // percent-encoded.
    EXPECT_EQ(forms[0].body, "n=3&name=%E5%BC%A0+%E4%B8%89");
}

TEST_F(RequestModelTest, MultipartNamesCannotBreakOutOfTheirHeader) {
    // A name holding a quote and CRLF must not start a new header line. The expected output
    // escapes " as %22 and CR LF as %0D%0A in both name and filename.
    const std::string body = HqRequestModel::multipartBody("B", base::Value{{"a\"\r\nX-Evil: 1", "v"}}, "file",
                                                           "x\".jpg", "image/jpeg", "BYTES");
    EXPECT_EQ(body,
              "--B\r\nContent-Disposition: form-data; name=\"a%22%0D%0AX-Evil: 1\"\r\n\r\nv\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x%22.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\nBYTES\r\n--B--\r\n");
}

TEST_F(RequestModelTest, DownloadsLandInDocumentsUnderAPlainName) {
    server_.route("/files/report.txt", [](const auto&) { return Reply::text("report"); });
    server_.route("/files/named", [](const auto&) {
        return Reply::text("named").header("Content-Disposition", "attachment; filename=\"合同.pdf\"");
    });
    server_.route("/files/escape", [](const auto&) {
        // A filename holding ../ must not leave the documents directory; the expected name falls
        // back to "download".
        return Reply::text("evil").header("Content-Disposition", "attachment; filename=\"../../evil.sh\"");
    });
    server_.route("/files/gone", [](const auto&) { return Reply::withStatus(404, "nothing"); });
    struct Case {
        const char* path;
        std::string file;  // empty: a failure
        std::string content;
    };
    const Case cases[] = {
        {"/files/report.txt", "report.txt", "report"},
        {"/files/named", "合同.pdf", "named"},
        {"/files/escape", "download", "evil"},
        {"/files/gone", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool done = false;
        std::string path;
        bool failed = false;
        HqRequestModel::downloadTaskWithURL_completionHandler(
            server_.baseUrl() + c.path, [&](const net::Response&, const std::string& p, const net::Error* e) {
                done = true, path = p, failed = e != nullptr;
            });
        robot().waitFor([&] { return done; }, "the download");
        EXPECT_EQ(failed, c.file.empty());
        if (!c.file.empty()) {
            EXPECT_EQ(path, base::Files::appendPathComponent(base::Paths::documentsDir(), c.file));
            EXPECT_EQ(base::Files::readFile(path).value_or(""), c.content);
        }
    }
    // A failed download leaves no file named after the last component of its URL.
    EXPECT_FALSE(base::Files::exists(base::Files::appendPathComponent(base::Paths::documentsDir(), "gone")));
}

TEST_F(RequestModelTest, UploadsSendTheFile) {
    const std::string local = base::Files::appendPathComponent(base::Paths::documentsDir(), "photo.bin");
    // The explicit length of 7 keeps the embedded NUL, so the body comparisons cover binary
    // content.
    ASSERT_TRUE(base::Files::writeFileAtomically(local, std::string("\xFF\xD8\x00jpeg", 7)));
    server_.route("/up", [](const auto&) { return Reply::text(R"({"ok":true})", "application/json"); });

    base::Value reply;
    bool done = false;
    HqRequestModel::uploadTaskWithStreamedURL_filePath_fileName_completionHandler(
        server_.baseUrl() + "/up", local, "photo.jpg", [&](const net::Response& r, const base::Value& v, const net::Error* e) {
            done = true;
            EXPECT_EQ(e, nullptr);
            EXPECT_EQ(r.status, 200);
            reply = v;
        });
    robot().waitFor([&] { return done; }, "the streamed upload");
    EXPECT_EQ(reply, (base::Value{{"ok", true}}));
    auto rq = server_.lastRequest();
    const std::string type = rq.header("Content-Type").value_or("");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
    // The boundary is read back from the header because the test does not choose it.
    const std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_EQ(rq.body, "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"photo.jpg\"\r\n"
                           "Content-Type: image/jpeg\r\n\r\n" +
                           std::string("\xFF\xD8\x00jpeg", 7) + "\r\n--" + boundary + "--\r\n");
    // value_or with one placeholder entry turns a failed listing into a size of 1, so only an
    // empty tmp directory passes.
    EXPECT_EQ(base::Files::listDirectory(base::Paths::tmpDir()).value_or(std::vector<std::string>{"?"}).size(), 0u)
        << "the staged body is removed";

    done = false;
    HqRequestModel::uploadTaskWithURL_fromFile_completionHandler(
        server_.baseUrl() + "/up", local, [&](const net::Response&, const base::Value&, const net::Error* e) {
            done = true;
            EXPECT_EQ(e, nullptr);
        });
    robot().waitFor([&] { return done; }, "the plain upload");
    // The plain upload sends the file bytes as the body with no multipart wrapping.
    EXPECT_EQ(server_.lastRequest().body, std::string("\xFF\xD8\x00jpeg", 7));

    done = false;
    bool failed = false;
    // A missing local file must still reach the completion handler, carrying an error.
    HqRequestModel::uploadTaskWithStreamedURL_filePath_fileName_completionHandler(
        server_.baseUrl() + "/up", local + ".missing", "x.jpg",
        [&](const net::Response&, const base::Value&, const net::Error* e) { done = true, failed = e != nullptr; });
    robot().waitFor([&] { return done; }, "the failed upload");
    EXPECT_TRUE(failed);
}
