#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "testing/FakeServer.h"
#include "testing/PdfBytes.h"
#include "testing/BuildPaths.h"
#include "testing/HeldPort.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Runs the built dravik executable with `args` (already quoted for the shell), with the
// environment's `variables` ("NAME=value ...") added.
Outcome dravik(const std::string& args, const std::string& variables = "") {
    // Without a display, so that runs without --headless fall back the same way everywhere.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + variables + " '" +
                          testing::binaryDir() + "/dravik' " + args + " 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

struct Shell : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("dravik-shell-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string root() const { return "--data-root '" + (dir / "data").string() + "' "; }
    std::string script(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
        return "--script '" + (dir / name).string() + "' ";
    }
};

// The script lines that log in to the server as demo / demo / demo123 from the login box.
const std::string kLoginAsDemo = R"(tap-path "DKAppLoginView/TableViewCell[2]/TextField"
type "demo"
tap-path "DKAppLoginView/TableViewCell[1]/TextField"
type "demo"
tap-path "DKAppLoginView/TableViewCell[0]/TextField"
type "demo123"
return
tap-path "DKAppLoginView/Button[0]"
)";

TEST_F(Shell, HeadlessDumpPrintsTheStartScreenWithTheDisplayName) {
    Outcome r = dravik(root() + "--headless --dump");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Window (0,0,320,568)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"松溪工坊\""), std::string::npos) << r.out;

    Outcome pad = dravik(root() + "--headless --dump --device ipad");
    EXPECT_NE(pad.out.find("Window (0,0,768,1024)"), std::string::npos) << pad.out;
}

// Files a run leaves in the private temporary folder when it ends abruptly are gone at the next start.
TEST_F(Shell, TheStartRemovesWhatAnEarlierRunLeftInThePrivateTemporaryFolder) {
    fs::create_directories(dir / "data/tmp/tree");
    std::ofstream(dir / "data/tmp/1.jpeg") << "x";
    std::ofstream(dir / "data/tmp/tree/nodes.db") << "x";
    Outcome r = dravik(root() + "--headless --dump");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_directory(dir / "data/tmp"));
    EXPECT_TRUE(fs::is_empty(dir / "data/tmp"));
}

TEST_F(Shell, ScriptDecidesTheExitStatusAndFailuresNameTheLine) {
    struct Case {
        const char* text;
        int status;
        const char* says;
    } cases[] = {
        {"expect-no-text 不存在\nadvance 0.01\n", 0, ""},
        {"# the wrong title\nexpect-text 不存在\n", 1, "line 2: expected text \"不存在\" is not on screen"},
        {"tap 登录\n", 1, "line 1: Robot: no visible button, view or segment with text \"登录\""},
        {"tap\n", 1, "line 1: tap takes 1 argument, got 0"},
    };
    for (const auto& c : cases) {
        Outcome r = dravik(root() + "--headless " + script("run.script", c.text));
        EXPECT_EQ(r.status, c.status) << c.text << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.text << r.out;
    }
}

TEST_F(Shell, ScriptScreenshotsAreDrawnAtScaleTwo) {
    Outcome r = dravik(root() + "--headless " + script("shot.script", "screenshot shot.png\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream png(dir / "shot.png", std::ios::binary);
    std::string header(24, '\0');
    ASSERT_TRUE(png.read(header.data(), 24)) << "no screenshot written";
    EXPECT_EQ(header.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (unsigned char)header[at] << 24 | (unsigned char)header[at + 1] << 16 | (unsigned char)header[at + 2] << 8 |
               (unsigned char)header[at + 3];
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 1136u);
}

// The window's library and the PDF reader's are opened when a window or a PDF document first needs
// them: a headless run to its first drawn screen maps neither (the dynamic loader's own log says
// what it loaded).
TEST_F(Shell, AHeadlessRunMapsNeitherTheWindowNorThePdfLibrary) {
    const fs::path log = dir / "loader";
    Outcome r = dravik(root() + "--headless " + script("shot.script", "screenshot shot.png\n"),
                       "LD_DEBUG=libs LD_DEBUG_OUTPUT='" + log.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(dir / "shot.png"));
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("loader.", 0) == 0) {
            std::ifstream in(entry.path());
            loaded.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ASSERT_NE(loaded.find("libcairo"), std::string::npos) << "no loader log: " << loaded.substr(0, 500);
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos);
    EXPECT_EQ(loaded.find("libpoppler"), std::string::npos);
}

// A whole session in the real executable: log in, see the menu, end. What the client keeps to the
// end of the process (the facade's latest request, observers of the notification centre) must go
// cleanly at exit; under the address sanitizer a use after free there fails this run.
TEST_F(Shell, ALoginToTheMenuAndTheEndOfTheProcessRunClean) {
    testing::FakeServer server;
    const base::Value app = {{"id", "a1"}, {"label", "客户管理"}, {"app", true}, {"url", {{"actionType", "empty_url"}}}};
    server.reply("login", testing::FakeServer::Reply::success({{"ldt", "t1"}, {"app", base::Value::array({app})}}));
    server.start();
    const std::string text = kLoginAsDemo + R"(wait-text "   客户管理" 10
)";
    Outcome r = dravik(root() + "--server " + server.baseUrl() + " --headless " + script("login.script", text));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(server.requestsFor("login").size(), 1u);
}

// A valid PDF of `pages` blank pages whose page list is an array in an object of its own, which
// the PDF library reads again for every page it looks for: measuring every page costs it time
// that grows with the square of the page count.
std::string pdfWithPageListOfItsOwn(int pages) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /MediaBox [0 0 200 300] /Count " + std::to_string(pages) + " /Kids 3 0 R >>"};
    std::string kids = "[";
    for (int i = 0; i < pages; ++i) kids += std::to_string(i + 4) + " 0 R ";
    objects.push_back(kids + "]");
    objects.resize(objects.size() + pages, "<< /Type /Page /Parent 2 0 R >>");
    return testing::pdfOfObjects(objects);
}

// A large PDF opened in a web screen and left there, or left, and the client ends: at once and
// with status 0. Reading every page's size kept a reader busy for seconds; the exit
// waited for it and then crashed freeing its document after the PDF library's state was gone.
TEST_F(Shell, TheClientEndsCleanlyAtOnceWithALargePdfJustOpened) {
    testing::FakeServer server;
    auto app = [](const char* id, const char* label, base::Value url) {
        return base::Value{{"id", id}, {"label", label}, {"app", true}, {"url", std::move(url)}};
    };
    const base::Value menu = {{"actionType", "empty_url"}};
    // The third: the first places of the list are the partners' pages.
    const base::Value apps = base::Value::array(
        {app("a1", "客户管理", menu), app("a2", "移动办公", menu),
         app("d1", "文档", {{"actionType", "html"}, {"url", "http://docs.invalid/big.pdf"}})});
    server.reply("login", testing::FakeServer::Reply::success({{"ldt", "t1"}, {"app", apps}}));
    server.start();
    const int proxy = server.startProxy();
    server.addProxyRoute("http://docs.invalid/big.pdf",
                         testing::FakeServer::Reply::text(pdfWithPageListOfItsOwn(5000), "application/pdf"));
    // The web screen's pages come through the operator's proxy, which the constants name.
    fs::copy(fs::path(testing::sourceDir()) / "Resources", dir / "res", fs::copy_options::recursive);
    {
        std::ifstream in(dir / "res/DravikConstant.plist");
        std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string key = "<key>operatorProxyPort</key>";
        const std::size_t at = plist.find("<integer>", plist.find(key));
        ASSERT_NE(at, std::string::npos);
        plist.replace(at, plist.find("</integer>", at) - at, "<integer>" + std::to_string(proxy));
        std::ofstream(dir / "res/DravikConstant.plist", std::ios::trunc) << plist;
    }
    const std::string open = kLoginAsDemo + R"(wait-text "   文档" 10
advance 2.5
tap "   文档"
advance 1
)";
    auto fetched = [&server] {
        const auto requests = server.proxyRequests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& r) { return r.absoluteUri == "http://docs.invalid/big.pdf"; });
    };
    // The web screen's way back is the image over the title bar's left corner.
    for (const std::string& leave : {std::string(), std::string("tap-at 24 42\n")}) {
        SCOPED_TRACE(leave.empty() ? "left open" : "left with the way back");
        const auto before = fetched();
        const std::string dataRoot = (dir / (leave.empty() ? "open" : "left")).string();
        Outcome r = dravik("--data-root '" + dataRoot + "' --resources '" + (dir / "res").string() + "' --server " +
                           server.baseUrl() + " --headless " + script("pdf.script", open + leave));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(fetched(), before + 1) << "the document was fetched";
    }
}

// The program's camera is a stand-in fed with files, like its photo library: a file field's
// "拍摄照片" offers pictures to choose, its "录制视频" movies, the attachment list's "拍摄照片"
// pictures too, and what is chosen is uploaded.
TEST_F(Shell, TheCameraOffersFilesToChooseAndWhatIsChosenIsUploaded) {
    using Reply = testing::FakeServer::Reply;
    std::atomic<int> uploads{0};
    testing::FakeServer server;
    const base::Value app = {{"id", "a1"},
                             {"label", "订单"},
                             {"app", true},
                             {"url", {{"actionType", "forward_edit"}, {"dto", "Order"}, {"lytn", "F1"}}}};
    server.reply("login", Reply::success({{"ldt", "t1"}, {"app", base::Value::array({app})}}));
    server.reply("getFormConfig",
                 Reply::success({{"lbl", "订单"},
                                 {"stn", {{{"lbl", "基本"},
                                           {"item", {{{"fld", {{"name", "file"}, {"type", "J"}, {"lbl", "附件"}}}},
                                                     {{"fld", {{"name", "files"}, {"type", "Y"}, {"lbl", "附件列表"}}}}}}}}},
                                 {"btn", base::Value::array()}}));
    server.reply("getFormData", Reply::success({{"data", {{"file", {{"fi", base::Value::array()}}},
                                                         {"files", {{"fi", base::Value::array()}}}}},
                                               {"btn", base::Value::array()}}));
    server.on("getUploadFileName", [&uploads](const base::Value&, const testing::FakeServer::RecordedRequest&) {
        return Reply::success("up-000" + std::to_string(++uploads));
    });
    server.start();
    fs::copy_file(fs::path(testing::sourceDir()) / "Resources/PhotoLibrary/茶园.png", dir / "photo.png");
    std::ofstream(dir / "clip.mov") << "movie bytes";
    const std::string text = kLoginAsDemo + R"(wait-text "   订单" 10
advance 2.5
tap "   订单"
wait-text "附件" 10
advance 1
tap "附件"
alert "拍摄照片"
pick-file photo.png
wait-text "上传成功!" 10
alert "确定"
advance 1
tap "附件"
alert "录制视频"
pick-file clip.mov
wait-text "上传成功!" 10
alert "确定"
advance 1
tap "附件列表"
advance 1
tap "拍摄照片"
advance 1
pick-file photo.png
wait-text "上传成功!" 10
alert "确定"
)";
    Outcome r = dravik(root() + "--server " + server.baseUrl() + " --headless " + script("camera.script", text));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(server.requestsFor("getUploadFileName").size(), 3u);
    const auto photo = server.uploaded("up-0001");
    ASSERT_TRUE(photo) << "the photo was not uploaded";
    EXPECT_EQ(photo->substr(0, 3), "\xFF\xD8\xFF") << "sent as JPEG";
    EXPECT_EQ(server.uploaded("up-0002"), std::optional<std::string>("movie bytes"));
    const auto listed = server.uploaded("up-0003");
    ASSERT_TRUE(listed) << "the attachment list's photo was not uploaded";
    EXPECT_EQ(listed->substr(0, 3), "\xFF\xD8\xFF");
}

TEST_F(Shell, HelpPrintsTheUsageAndSucceeds) {
    for (const char* ask : {"--help", "-h"}) {
        Outcome r = dravik(ask);
        EXPECT_EQ(r.status, 0) << ask << ": " << r.out;
        EXPECT_EQ(r.out.rfind("usage: dravik", 0), 0u) << r.out;
        for (const char* option : {"--data-root", "--device", "--headless", "--script", "--dump"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        EXPECT_EQ(r.out.find("unknown option"), std::string::npos);
    }
}

// A port held by something else stops the demo run at once, naming the setting that moves it,
// before anything is set up or built.
TEST_F(Shell, TheDemoRunStopsAtOnceWhenItsPortIsTaken) {
    testing::HeldPort listener;
    ASSERT_NE(listener.port(), 0);
    const std::string taken = std::to_string(listener.port());
    const std::string run = "'" + std::string(testing::sourceDir()) + "/scripts/run'";
    struct Case {
        const char* setting;
        std::string environment;
    };
    const Case cases[] = {
        {"DRAVIK_DEMO_PORT", "DRAVIK_DEMO_PORT=" + taken},
        {"DRAVIK_OPERATOR_PORT", "DRAVIK_DEMO_PORT=9 DRAVIK_OPERATOR_PORT=" + taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Outcome r;
        FILE* pipe = popen(("env " + c.environment + " timeout 20 " + run + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
        const int raw = pclose(pipe);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.setting), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(taken), std::string::npos) << r.out;
        EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 4) << "a short message, nothing else ran: " << r.out;
    }
}

TEST_F(Shell, RejectsBadOptionsAndFallsBackToHeadlessWithoutADisplay) {
    for (const char* bad : {"--device phone", "--colour red", "--script", "--headless", "--scale 3", "--scale"})
        EXPECT_EQ(dravik(root() + bad).status, 2) << bad;

    Outcome r = dravik(root() + "--scale 2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("running headless"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"松溪工坊\""), std::string::npos) << r.out;
}

}  // namespace
