// File transfers against the fake server over HTTP on 127.0.0.1: what goes on the wire, what
// lands in the local file, what the caller hears, and the time limits on the loop's clock.
#include <gtest/gtest.h>

#include "../Server/ServerFixture.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Base64.h"
#include "Platform/Base/Exception.h"

namespace {

using testing::FakeServer;
using base::Value;
using Errors = std::vector<std::pair<std::string, std::string>>;

// Bytes that are not text, so byte counts and character counts differ.
std::string binary(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return s;
}

std::string readAll(const std::string& path) { return base::Files::readFile(path).value_or("<missing>"); }

Value pageReply(const char* text) { return Value{{"Content-Page", text}}; }

}  // namespace

class TransferTest : public ServerTest {
protected:
    std::string tmpFile(const std::string& name) { return base::Files::appendPathComponent(base::Paths::tmpDir(), name); }

    // Runs the loop until `dao` has ended its transfer.
    static bool finish(const std::shared_ptr<DravikServerStreamDAO>& dao) {
        return runUntil([&] { return !dao->isRunning(); });
    }

    struct Started {
        std::shared_ptr<DravikServerStreamDAO> dao;
        std::shared_ptr<RecordingDelegate> delegate;
        std::string file;
    };
    // Starts a transfer of `action` into a fresh file named after `name`, the server answering it
    // with `fault` when there is one: "get" fetches the server's address `location`, "download" the
    // file at `location`, "preview" its first page. `setUp` adjusts the transfer before it starts.
    Started startTransfer(const std::string& name, const std::string& action, const std::string& location,
                          const std::optional<FakeServer::Fault>& fault,
                          const std::function<void(DravikServerStreamDAO&)>& setUp = {}) {
        server_.clearFaults();
        if (fault) server_.injectFault(action, *fault);
        Started t{DravikServerStreamDAO::create(), recorder(), tmpFile(name + ".bin")};
        if (setUp) setUp(*t.dao);
        if (action == "get") {
            t.dao->downloadFileWithUrlAsync_saveLocation_delegate(server_.baseUrl() + location, t.file, t.delegate);
        } else {
            t.dao->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
                action, "Att", location, base::Files::lastPathComponent(location), action == "preview" ? 1 : 0, "",
                t.file, t.delegate);
        }
        return t;
    }
};

// The "File-Action" field, the page and the type, and what lands in the file; through the facade,
// which hands every call to a transfer of its own that nobody else holds.
TEST_F(TransferTest, DownloadsDescribeTheFileAndFillTheLocalFilePageByPage) {
    const std::vector<std::string> pages = {binary(3000, 1), binary(5000, 2), binary(7000, 3), binary(10, 4)};
    server_.addPagedFile("srv/a.pdf", pages);
    std::string whole;
    for (const auto& p : pages) whole += p;

    struct Row {
        const char* name;
        const char* action;
        int page;
        const char* type;
        const char* fileAction;
        std::string content;
        Value result;
    };
    const std::vector<Row> rows = {
        {"page and type", "preview", 3, "pdf",
         "action=preview;location=srv/a.pdf;fileName=a.pdf;dataFrom=Att;page=3;type=pdf", pages[2], pageReply("3/4")},
        {"first page without type", "preview", 1, "",
         "action=preview;location=srv/a.pdf;fileName=a.pdf;dataFrom=Att;page=1", pages[0], pageReply("1/4")},
        {"no page, no type", "download", 0, "", "action=download;location=srv/a.pdf;fileName=a.pdf;dataFrom=Att",
         whole, nullptr},
        {"negative page is none", "download", -2, "doc",
         "action=download;location=srv/a.pdf;fileName=a.pdf;dataFrom=Att;type=doc", whole, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.clearRequests();
        const std::string file = tmpFile(std::string(row.name) + ".pdf");
        ASSERT_TRUE(base::Files::writeFileAtomically(file, std::string(20000, 'x')));  // stale, longer
        auto delegate = recorder();
        DravikServerDAO::sharedInstance().downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
            row.action, "Att", "srv/a.pdf", "a.pdf", row.page, row.type, file, delegate);
        EXPECT_TRUE(activityShown());
        ASSERT_TRUE(waitForCalls(*delegate));
        EXPECT_FALSE(activityShown());
        EXPECT_EQ(delegate->errors, Errors{});
        ASSERT_EQ(delegate->successes.size(), 1u);
        EXPECT_EQ(delegate->successes[0], row.result);
        EXPECT_TRUE(readAll(file) == row.content) << "file of " << base::Files::fileSize(file).value_or(0) << " bytes";

        ASSERT_EQ(server_.requestCount(), 1u);
        auto rq = server_.lastRequest();
        EXPECT_EQ(rq.method, "POST");
        EXPECT_EQ(rq.path, FakeServer::servletPath);
        EXPECT_EQ(rq.fileActionText, row.fileAction);
        EXPECT_EQ(rq.header("File-Action"), base::base64Encode(row.fileAction));
        EXPECT_EQ(rq.header("Connection"), "Keep-Alive");
        EXPECT_EQ(rq.body, "");
    }
}

// An upload streams the file's bytes; the reply's status decides what the caller hears.
TEST_F(TransferTest, UploadsStreamTheFileAndReportByStatus) {
    const std::string bytes = binary(300000, 9);
    const std::string file = tmpFile("1.jpg");
    ASSERT_TRUE(base::Files::writeFileAtomically(file, bytes));

    struct Row {
        const char* name;
        int status;
        std::string body;  // of the reply; empty: the server's own
        bool answersErrors;
        std::size_t successes;
        Errors errors;
        std::vector<std::string> alerts;
    };
    const std::string refusal = R"({"code":"1","msg":"上传失败"})";
    const std::vector<Row> rows = {
        {"accepted", 200, "", true, 1, {}, {}},
        {"refused", 500, "", true, 0, {{"1", "文件上传失败！"}}, {}},
        {"refused, the caller leaves it to the presenter", 500, "", false, 0, {}, {"文件上传失败！"}},
        // The status says 200, the servlet's answer says no.
        {"an answer of refusal", 200, refusal, true, 0, {{"1", "上传失败"}}, {}},
        {"an answer of refusal, the caller leaves it to the presenter", 200, refusal, false, 0, {}, {"上传失败"}},
        {"an answer of refusal without a message", 200, R"({"code":7})", true, 0, {{"1", "文件上传失败！"}}, {}},
        {"an answer of success", 200, R"({"code":"0","msg":"","res":null})", true, 1, {}, {}},
        {"a body that is no answer", 200, "OK", true, 1, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.clearRequests();
        server_.clearFaults();
        if (row.status != 200) server_.injectFault("upload", FakeServer::Faults::status(row.status));
        if (!row.body.empty()) server_.injectFault("upload", FakeServer::Faults::body(row.body, "application/json"));
        auto& settings = DKUserDefaults::instance();
        settings.setTotalReq(1000);
        settings.setCurrentReq(0);
        settings.setCurrentDayReq(0);
        settings.setCurrentMonthReq(0);
        auto delegate = recorder();
        delegate->answersErrors = row.answersErrors;
        auto dao = DravikServerStreamDAO::create();
        dao->uploadFileAsync_location_data_delegate("upload", "u-20240101.jpg", file, delegate);
        ASSERT_TRUE(finish(dao));

        EXPECT_EQ(delegate->successes, std::vector<Value>(row.successes, Value()));
        EXPECT_EQ(delegate->errors, row.errors);
        EXPECT_EQ(alertMessages(), row.alerts);
        EXPECT_FALSE(activityShown());
        auto rq = server_.lastRequest();
        EXPECT_EQ(rq.method, "POST");
        EXPECT_EQ(rq.fileActionText, "action=upload;location=u-20240101.jpg");
        EXPECT_EQ(rq.header("Connection"), "Keep-Alive");
        EXPECT_EQ(rq.header("Content-Length"), std::to_string(bytes.size()));
        EXPECT_TRUE(rq.body == bytes);
        // bytes, not characters
        const auto sent = static_cast<long long>(bytes.size());
        EXPECT_EQ(settings.currentReq(), sent);
        EXPECT_EQ(settings.currentDayReq(), sent);
        EXPECT_EQ(settings.currentMonthReq(), sent);
        EXPECT_EQ(settings.totalReq(), 1000 + sent);
        for (const auto& a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    }
    EXPECT_TRUE(server_.uploaded("u-20240101.jpg") == bytes);
}

// A download that cannot succeed never reports success, and the file never holds an error page.
TEST_F(TransferTest, FailedDownloadsAreReportedAndLeaveNoReplyInTheFile) {
    server_.addFile("srv/b.txt", "contents");
    struct Row {
        const char* name;
        std::string location;
        std::optional<FakeServer::Fault> fault;
        std::string saveLocation;  // empty: a fresh file in tmp
        bool answersErrors;
        Errors errors;
        std::vector<std::string> alerts;
    };
    const std::vector<Row> rows = {
        {"no such file (404)", "srv/none.txt", std::nullopt, "", true, {{"99", "文件下载失败！"}}, {}},
        {"server error (500)", "srv/b.txt", FakeServer::Faults::status(500, "<html>Internal error</html>"), "", true,
         {{"99", "文件下载失败！"}}, {}},
        {"server error, presenter", "srv/b.txt", FakeServer::Faults::status(500, "oops"), "", false, {},
         {"文件下载失败！"}},
        {"connection dropped", "srv/b.txt", FakeServer::Faults::drop(), "", true,
         {{"99", "网络连接已中断。"}}, {}},
        {"disk full", "srv/b.txt", std::nullopt, "/dev/full", true, {{"100", "cannot write file: No space left on device"}},
         {}},
    };
    auto& settings = DKUserDefaults::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.clearFaults();
        if (row.fault) server_.injectFault("download", *row.fault);
        const std::string file = row.saveLocation.empty() ? tmpFile(std::string(row.name) + ".txt") : row.saveLocation;
        if (row.saveLocation.empty()) {
            ASSERT_TRUE(base::Files::writeFileAtomically(file, "stale bytes"));
        }
        auto delegate = recorder();
        delegate->answersErrors = row.answersErrors;
        auto dao = DravikServerStreamDAO::create();
        dao->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
            "download", "Att", row.location, "b.txt", 0, "", file, delegate);
        ASSERT_TRUE(finish(dao));

        EXPECT_TRUE(delegate->successes.empty());
        EXPECT_EQ(delegate->errors, row.errors);
        EXPECT_EQ(alertMessages(), row.alerts);
        if (row.saveLocation.empty()) {
            EXPECT_EQ(readAll(file), "");
        }
        for (const auto& a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    }
    // Received bytes count also when they were refused.
    EXPECT_GT(settings.totalRes(), 0);
}

TEST_F(TransferTest, ASaveLocationThatCannotBeOpenedEndsTheTransferBeforeItStarts) {
    server_.addFile("srv/b.txt", "contents");
    auto delegate = recorder();
    auto dao = DravikServerStreamDAO::create();
    dao->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        "download", "Att", "srv/b.txt", "b.txt", 0, "", tmpFile("no-such-folder/b.txt"), delegate);
    EXPECT_FALSE(dao->isRunning());
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].first, "100");
    EXPECT_NE(delegate->errors[0].second.find("cannot open"), std::string::npos);
    base::RunLoop::main().drain();
    EXPECT_EQ(server_.requestCount(), 0u);
    EXPECT_TRUE(delegate->successes.empty());
}

// A plain GET of an address into a file: no "File-Action", the body in the file, a missing file
// on the server reported; a file that did not exist yet is created.
TEST_F(TransferTest, AddressesAreFetchedIntoAFile) {
    const std::string package = binary(70000, 5);
    server_.addPage("/skins/skins.dat", package, "application/octet-stream");
    struct Row {
        const char* name;
        const char* path;
        bool ok;
    };
    for (const Row row : {Row{"found", "/skins/skins.dat", true}, Row{"not found", "/skins/none.dat", false}}) {
        SCOPED_TRACE(row.name);
        server_.clearRequests();
        const std::string file = tmpFile(std::string(row.name) + ".dat");  // not created beforehand
        auto delegate = recorder();
        auto dao = DravikServerStreamDAO::create();
        dao->downloadFileWithUrlAsync_saveLocation_delegate(server_.baseUrl() + row.path, file, delegate);
        ASSERT_TRUE(finish(dao));
        auto rq = server_.lastRequest();
        EXPECT_EQ(rq.method, "GET");
        EXPECT_EQ(rq.target, row.path);
        EXPECT_FALSE(rq.header("File-Action"));
        EXPECT_EQ(rq.header("Connection"), "Keep-Alive");
        if (row.ok) {
            EXPECT_EQ(delegate->successes, std::vector<Value>{Value()});
            EXPECT_TRUE(readAll(file) == package);
            EXPECT_EQ(DKUserDefaults::instance().currentRes(), static_cast<long long>(package.size()));
        } else {
            EXPECT_EQ(delegate->errors, (Errors{{"99", "文件下载失败！"}}));
            EXPECT_EQ(readAll(file), "");
        }
    }
}

// A server that takes the request and never answers: 60 s of silence fail the transfer; with
// no limit on silence the watchdog ends it after 1000 s. The loop's clock is virtual.
TEST_F(TransferTest, SilentServersAreGivenUpOnTheLoopClock) {
    server_.addFile("srv/b.txt", "contents");
    server_.injectFault("download", FakeServer::Faults::delay(30));
    struct Row {
        const char* name;
        double silenceLimit;
        double quietUntil;  // nothing is heard before
        Errors errors;
    };
    const std::vector<Row> rows = {
        {"silence", DravikServerStreamDAO::kRequestTimeout, 59.5, {{"99", "请求超时。"}}},
        {"watchdog", 0, 999.5, {{"100", "网络链接超时！"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.clearRequests();
        const std::string file = tmpFile(std::string(row.name) + ".txt");
        auto delegate = recorder();
        auto dao = DravikServerStreamDAO::create();
        dao->setRequestTimeout(row.silenceLimit);
        dao->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
            "download", "Att", "srv/b.txt", "b.txt", 0, "", file, delegate);
        ASSERT_TRUE(server_.runLoopUntilRequests(1));
        base::RunLoop::main().advance(row.quietUntil);
        EXPECT_EQ(delegate->calls(), 0u);
        EXPECT_TRUE(dao->isRunning());
        base::RunLoop::main().advance(1);
        EXPECT_EQ(delegate->errors, row.errors);
        EXPECT_FALSE(dao->isRunning());
        EXPECT_EQ(readAll(file), "");
    }
    // The watchdog hides the label itself even when the caller handles the error.
    EXPECT_FALSE(activityShown());
}

// A screen that goes away drops out of its transfer, which still fills and closes its file; any
// screen going away hides the shared activity label.
TEST_F(TransferTest, ClosingScreensHideTheLabelAndOnlyTheirOwnTransferGoesQuiet) {
    const std::string bytes = binary(200000, 3);
    server_.addFile("srv/c.bin", bytes);
    struct Row {
        const char* name;
        bool ownScreen;      // else another screen closes
        bool screenDestroyed;
    };
    for (const Row row : {Row{"own screen", true, false}, Row{"own screen destroyed", true, true},
                          Row{"another screen", false, false}}) {
        SCOPED_TRACE(row.name);
        const std::string file = tmpFile(std::string(row.name) + ".bin");
        auto screen = recorder();
        auto other = recorder();
        auto dao = DravikServerStreamDAO::create();
        dao->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
            "download", "Att", "srv/c.bin", "c.bin", 0, "", file, screen);
        EXPECT_TRUE(activityShown());
        const void* closing = row.ownScreen ? static_cast<const void*>(screen.get()) : other.get();
        if (row.screenDestroyed) screen.reset();
        base::NotificationCenter::defaultCenter().post("viewControllerDealloc", closing);
        EXPECT_FALSE(activityShown());
        EXPECT_TRUE(dao->isRunning());
        ASSERT_TRUE(finish(dao));

        EXPECT_TRUE(readAll(file) == bytes);
        if (screen) {
            EXPECT_EQ(screen->successes.size(), row.ownScreen ? 0u : 1u);
        }
        EXPECT_EQ(dao->delegate() != nullptr, !row.ownScreen);
    }
}

// The delegate's own failure while it takes the result comes back to it as code "100".
TEST_F(TransferTest, AnExceptionInTheCallersSuccessHandlerComesBackAsCode100) {
    server_.addPagedFile("srv/d.pdf", {"one", "two"});
    auto delegate = recorder();
    delegate->onSuccess = [](const Value&) { throw base::Exception("NSRangeException", "page 9 beyond bounds"); };
    auto dao = DravikServerStreamDAO::create();
    dao->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        "preview", "Att", "srv/d.pdf", "d.pdf", 2, "pdf", tmpFile("d.pdf"), delegate);
    ASSERT_TRUE(waitForCalls(*delegate, 2));
    EXPECT_EQ(delegate->successes, std::vector<Value>{pageReply("2/2")});
    EXPECT_EQ(delegate->errors, (Errors{{"100", "page 9 beyond bounds"}}));
    EXPECT_EQ(readAll(tmpFile("d.pdf")), "two");
}

// Two texts travel in a transfer's description, each with its own rule. A location is the
// server's own text, sent back as it came: it may look like a path, and only what would splice
// fields into the description (";", "=", a control character), overrun it, or is no longer the
// text the server sent (bytes that were not UTF-8, read as U+FFFD) is refused. An attachment's
// file name is that of a local file handed in for upload, so it must also be a plain file name.
TEST(TransferTexts, LocationsAndLocalFileNamesHaveTheirOwnRules) {
    const std::size_t most = DravikServerStreamDAO::kMaxNameBytes;
    struct Row {
        std::string text;
        bool location;
        bool name;
    };
    const std::vector<Row> rows = {
        {"7.jpg", true, true},
        {"upload-12", true, true},
        {"签名 2026.png", true, true},
        {".hidden", true, true},
        {"upload/2026/12/0001", true, false},
        {"doc/2024/shop.jpg", true, false},
        {"/srv/up", true, false},
        {"..", true, false},
        {".", true, false},
        {"../up", true, false},
        {"a\\b", true, false},
        {"", false, false},
        {"x;action=download;location=y", false, false},
        {"up/x=1", false, false},
        {"line\r\nFile-Action: x", false, false},
        {"a\nb", false, false},
        {"tab\there", false, false},
        {std::string("nul\0x", 5), false, false},
        {"del\x7f", false, false},
        {"上传/2026", true, false},
        {"up/\xFF" "01", false, false},
        {"up/\xE4\xB8", false, false},
        {"up/\xEF\xBF\xBD" "01", false, false},
        {std::string(most, 'a'), true, true},
        {std::string(most + 1, 'a'), false, false},
        {"up/" + std::string(most - 3, 'a'), true, false},
        {"up/" + std::string(most - 2, 'a'), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        EXPECT_EQ(DravikServerStreamDAO::isTransferLocation(row.text), row.location);
        EXPECT_EQ(DravikServerStreamDAO::isAttachmentFileName(row.text), row.name);
    }
}

// An upload goes to the location the server issued, path-like or not, and downloads again from it;
// a location that would change what the "File-Action" text says is not sent at all.
TEST_F(TransferTest, AnUploadLocationThatCouldDescribeAnotherTransferIsNotSent) {
    const std::string file = tmpFile("2.jpg");
    const std::string bytes = binary(5000, 3);
    ASSERT_TRUE(base::Files::writeFileAtomically(file, bytes));
    struct Row {
        std::string location;
        bool sent;
    };
    const std::vector<Row> rows = {
        {"7.jpg", true},
        {"upload/2026/12/0001", true},
        {"doc/2024/shop.jpg", true},
        {"/etc/passwd", true},
        {"..", true},
        {"upload-12", true},
        {"x;action=download;location=../../etc/passwd", false},
        {"x=1", false},
        {std::string("a\0b", 3), false},
        {"a\nb", false},
        {"", false},
        {std::string(DravikServerStreamDAO::kMaxNameBytes + 1, 'a'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location.substr(0, 40));
        server_.clearRequests();
        auto delegate = recorder();
        auto dao = DravikServerStreamDAO::create();
        dao->uploadFileAsync_location_data_delegate("upload", row.location, file, delegate);
        ASSERT_TRUE(finish(dao));
        if (row.sent) {
            EXPECT_EQ(delegate->successes.size(), 1u);
            EXPECT_EQ(delegate->errors, Errors{});
            EXPECT_EQ(server_.lastRequest().fileActionText, "action=upload;location=" + row.location);
            EXPECT_TRUE(server_.uploaded(row.location) == bytes);
            // What went up comes down again from the same location.
            auto back = recorder();
            auto down = DravikServerStreamDAO::create();
            const std::string copy = tmpFile("back.jpg");
            down->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
                "download", "Att", row.location, "2.jpg", 0, "", copy, back);
            ASSERT_TRUE(finish(down));
            EXPECT_EQ(back->errors, Errors{});
            EXPECT_TRUE(readAll(copy) == bytes);
            EXPECT_EQ(server_.lastRequest().fileActionText,
                      "action=download;location=" + row.location + ";fileName=2.jpg;dataFrom=Att");
        } else {
            EXPECT_EQ(delegate->errors, (Errors{{"1", "文件上传失败！"}}));
            base::RunLoop::main().drain();
            EXPECT_EQ(server_.requestCount(), 0u);
        }
        EXPECT_FALSE(activityShown());
    }
}

// A download that the servlet answers with its envelope of a failure at status 200 says the
// server's message and keeps nothing of it; a file that merely is JSON is a file.
TEST_F(TransferTest, AFailureTheServletAnswersInPlaceOfTheFileIsSaid) {
    struct Row {
        const char* name;
        const char* action;  // "download", "preview"
        std::string body;
        Errors errors;       // none: a success, the body in the file
    };
    const std::vector<Row> rows = {
        {"download", "download", R"({"code":"1","msg":"文件不存在或已被删除"})", {{"99", "文件不存在或已被删除"}}},
        {"page of a document", "preview", R"( {"code":"2","msg":"文档转换失败","res":null} )",
         {{"99", "文档转换失败"}}},
        {"without a message", "download", R"({"code":"1","msg":""})", {{"99", "文件下载失败！"}}},
        {"a numeric code", "download", R"({"code":3,"msg":"无权下载"})", {{"99", "无权下载"}}},
        {"a JSON file with other members", "download", R"({"code":"1","msg":"x","name":"config"})", {}},
        {"a JSON file with a code of success", "download", R"({"code":"0","msg":"ok"})", {}},
        {"a JSON file without a code", "download", R"({"msg":"hello"})", {}},
        {"a JSON list", "download", R"([{"code":"1","msg":"x"}])", {}},
    };
    server_.addPagedFile("srv/e.doc", {"page one", "page two"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto t = startTransfer(row.name, row.action, "srv/e.doc",
                               FakeServer::Faults::body(row.body, "application/json;charset=UTF-8"));
        ASSERT_TRUE(finish(t.dao));
        EXPECT_EQ(t.delegate->errors, row.errors);
        EXPECT_EQ(t.delegate->successes.size(), row.errors.empty() ? 1u : 0u);
        EXPECT_EQ(readAll(t.file), row.errors.empty() ? row.body : "<missing>");
    }
}

// A reply body past the cap ends the transfer while it arrives, whether its length was announced
// or not, with the platform's text; nothing of it stays on disk.
TEST_F(TransferTest, ABodyPastTheCapEndsTheTransferAndLeavesNoPart) {
    const std::size_t cap = 256 * 1024;
    server_.addFile("srv/big.bin", binary(cap + 1, 6));
    server_.addFile("srv/fits.bin", binary(cap, 7));
    server_.addPage("/skins/big.dat", binary(cap + 1, 8), "application/octet-stream");
    server_.addPagedFile("srv/paged.bin", {std::string(DravikServerStreamDAO::kMaxFileBytes + 1, 'p'), "end"});
    struct Row {
        const char* name;
        const char* action;       // "download", "preview", or "get" (a plain address)
        const char* location;
        std::optional<FakeServer::Fault> fault;
        std::size_t cap;          // 0: the default
        bool fails;
    };
    const std::vector<Row> rows = {
        {"an announced length past the cap", "download", "srv/big.bin", std::nullopt, cap, true},
        {"a file of exactly the cap", "download", "srv/fits.bin", std::nullopt, cap, false},
        {"a body without an end, the default cap", "download", "srv/fits.bin",
         FakeServer::Faults::endless("", std::string(4096, 'x')), 0, true},
        {"a page without an end", "preview", "srv/fits.bin", FakeServer::Faults::endless("", std::string(4096, 'y')),
         cap, true},
        {"a page past the default cap, its length announced", "preview", "srv/paged.bin", std::nullopt, 0, true},
        {"an address without an end", "get", "/skins/endless.dat", std::nullopt, cap, true},
        {"an address past the cap", "get", "/skins/big.dat", std::nullopt, cap, true},
    };
    server_.route("/skins/endless.dat", [](const FakeServer::RecordedRequest&) {
        FakeServer::Reply r;
        FakeServer::Faults::endless("PK", std::string(4096, 'z'))(r);
        return r;
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto t = startTransfer(row.name, row.action, row.location, row.fault, [&](DravikServerStreamDAO& dao) {
            if (row.cap) dao.setMaxFileBytes(row.cap);
        });
        const std::size_t limit = row.cap ? row.cap : DravikServerStreamDAO::kMaxFileBytes;
        ASSERT_TRUE(finish(t.dao));
        EXPECT_LE(static_cast<std::size_t>(t.dao->dataLength()), limit);
        if (row.fails) {
            EXPECT_EQ(t.delegate->errors, (Errors{{"99", "资源超过了最大大小。"}}));
            EXPECT_TRUE(t.delegate->successes.empty());
            const std::string left = readAll(t.file);
            EXPECT_TRUE(left == "<missing>" || left.empty()) << left.size() << " bytes left";
        } else {
            EXPECT_EQ(t.delegate->errors, Errors{});
            EXPECT_EQ(base::Files::fileSize(t.file), std::optional<std::uint64_t>(row.cap));
            EXPECT_FALSE(activityShown());
        }
    }
}

// A reply body that trickles in is given up once a window of the loop's clock brings less than the
// least rate, with the time-out text, and leaves no part; one that keeps the rate goes on.
TEST_F(TransferTest, ATrickleIsGivenUpAfterAWindowOnTheLoopClock) {
    server_.addFile("srv/f.bin", "contents");
    server_.route("/skins/slow.dat", [](const FakeServer::RecordedRequest&) {
        FakeServer::Reply r;
        FakeServer::Faults::trickle("PK", "z", 0.02)(r);
        return r;
    });
    struct Row {
        const char* name;
        const char* action;
        std::optional<FakeServer::Fault> fault;
        bool keepsUp;
    };
    const std::vector<Row> rows = {
        {"a byte at a time", "download", FakeServer::Faults::trickle("%PDF", "x", 0.02), false},
        {"a page a byte at a time", "preview", FakeServer::Faults::trickle("", "y", 0.02), false},
        {"an address a byte at a time", "get", std::nullopt, false},
        {"4 KB at a time keeps the rate", "download", FakeServer::Faults::trickle("", std::string(4096, 'k'), 0.005),
         true},
    };
    const double window = DravikServerStreamDAO::kRateWindow;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto t = startTransfer(row.name, row.action, std::string(row.action) == "get" ? "/skins/slow.dat" : "srv/f.bin",
                               row.fault, [](DravikServerStreamDAO& dao) { dao.setMaxFileBytes(0); });
        auto& dao = t.dao;
        auto& delegate = t.delegate;
        // Two windows: the second starts with what the first ended with.
        for (int w = 0; w < 2 && row.keepsUp; ++w) {
            const std::int64_t before = dao->dataLength();
            ASSERT_TRUE(runUntil([&] { return dao->dataLength() >= before + 64 * 1024; }));
            base::RunLoop::main().advance(window + 0.5);
            EXPECT_TRUE(dao->isRunning());
            EXPECT_EQ(delegate->calls(), 0u);
        }
        if (row.keepsUp) continue;  // the transfer is cancelled with its object
        ASSERT_TRUE(runUntil([&] { return dao->dataLength() > 4; }));
        base::RunLoop::main().advance(window - 1);
        EXPECT_TRUE(dao->isRunning());
        EXPECT_EQ(delegate->calls(), 0u);
        base::RunLoop::main().advance(1.5);
        EXPECT_FALSE(dao->isRunning());
        EXPECT_EQ(delegate->errors, (Errors{{"99", "请求超时。"}}));
        EXPECT_EQ(readAll(t.file), "<missing>");
    }
}

// The rate is that of the last window, not of the transfer so far: a reply that brings 512 KB at
// once and then a byte a second is given up about a window after the burst, not once the burst's
// share of the time since the start has run out.
TEST_F(TransferTest, AStallAfterAFastStartIsGivenUpAWindowAfterTheBurst) {
    server_.addFile("srv/f.bin", "contents");
    const std::string burst(512 * 1024, 'b');
    server_.route("/skins/stall.dat", [burst](const FakeServer::RecordedRequest&) {
        FakeServer::Reply r;
        FakeServer::Faults::trickle(burst, "z", 0.01)(r);
        return r;
    });
    struct Row {
        const char* name;
        const char* action;
        std::optional<FakeServer::Fault> fault;
    };
    const std::vector<Row> rows = {
        {"a file", "download", FakeServer::Faults::trickle(burst, "x", 0.01)},
        {"an address", "get", std::nullopt},
    };
    const double window = DravikServerStreamDAO::kRateWindow;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto t = startTransfer(row.name, row.action, std::string(row.action) == "get" ? "/skins/stall.dat" : "srv/f.bin",
                               row.fault, [](DravikServerStreamDAO& dao) { dao.setMaxFileBytes(0); });
        auto& dao = t.dao;
        ASSERT_TRUE(runUntil([&] { return dao->dataLength() >= static_cast<std::int64_t>(burst.size()); }));
        // A byte a second on the loop's clock.
        auto second = [&] {
            const std::int64_t before = dao->dataLength();
            EXPECT_TRUE(runUntil([&] { return !dao->isRunning() || dao->dataLength() > before; }));
            base::RunLoop::main().advance(1);
        };
        for (int s = 1; s < window; ++s) second();
        EXPECT_TRUE(dao->isRunning()) << "the burst is still in the window";
        EXPECT_EQ(t.delegate->calls(), 0u);
        second();
        second();
        EXPECT_FALSE(dao->isRunning()) << "a window after the burst, a byte a second is too slow";
        EXPECT_EQ(t.delegate->errors, (Errors{{"99", "请求超时。"}}));
        EXPECT_FALSE(base::Files::exists(t.file)) << "no part of the file is left";
    }
}
