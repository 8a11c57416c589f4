// The file viewer against the fake server over HTTP: pages fetched by number and kept by number,
// a failed page asked for again, the kinds of file and how each is shown, the image page, bad
// replies, and the private files gone with the screen.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/Animation.h"
#include "Platform/Services/MoviePlayer.h"
#include "Platform/Services/WebPageView.h"
#include "Platform/Services/WebView.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/ClientScreenTest.h"

namespace viewer_test {

namespace {

using base::Value;
using testing::FakeServer;

std::string jpeg(int w, int h) {
    auto bytes = gfx::encodeJpeg(gfx::Bitmap(w, h, {30, 90, 200, 255}), 0.8);
    return std::string(bytes.begin(), bytes.end());
}

std::string png(int w, int h) {
    auto bytes = gfx::encodePng(gfx::Bitmap(w, h, {200, 30, 30, 255}));
    return std::string(bytes.begin(), bytes.end());
}

// The width attribute the image page gives a picture of `w` points that fits.
std::string widthOf(int w) { return "width=\"" + std::to_string(w) + ".000000\""; }

// What lies below `dir`, the private temporary folder itself aside (it is made on first use), once
// the settings' delayed write (made off the loop) has reached its file.
std::set<std::string> filesIn(const std::string& dir) {
    base::UserDefaults::synchronizeStandard();
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) out.insert(e.path().string());
    out.erase(base::Paths::tmpDir());
    return out;
}

// The reply's "Content-Page" said as `value`.
FakeServer::Fault contentPage(std::string value) {
    return [value](FakeServer::Reply& r) {
        std::erase_if(r.headers, [](const auto& h) { return h.first == "Content-Page"; });
        r.headers.emplace_back("Content-Page", value);
    };
}

}  // namespace

class ViewerTest : public testing::ClientScreenTest {
protected:
    void TearDown() override {
        viewer_.reset();
        ClientScreenTest::TearDown();
    }

    // Opens the viewer as the field taps do and waits for its first page.
    void open(const std::string& fileName, const std::string& location, const std::string& actionType = "download",
              const std::string& type = "") {
        DKFieldEditorContext context;
        context.kind = DKFieldEditorKind::FileViewer;
        context.nav = nav_;
        context.title = FileViewController::kDownloadingTitle;
        context.fileAttribute = Value{{"fileName", fileName},
                                      {"fileLocation", location},
                                      {"actionType", actionType},
                                      {"dataFrom", "DF"}};
        if (!type.empty()) context.fileAttribute["type"] = type;
        ASSERT_TRUE(DKFieldEditors::open(context));
        viewer_ = std::dynamic_pointer_cast<FileViewController>(nav_->topViewController());
        ASSERT_TRUE(viewer_);
        settle();
    }

    // Lets the running page arrive and be shown.
    void settle() {
        robot().waitFor([&] { return !viewer_->isDownloading(); }, "the page");
        base::RunLoop::main().drain();
        robot().advance(0.5);
    }

    void turnTo(int index) {
        auto pc = viewer_->pageControl();
        ASSERT_TRUE(pc);
        pc->setCurrentPage(index);
        pc->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
        settle();
    }

    std::vector<FakeServer::RecordedRequest> transfers() {
        std::vector<FakeServer::RecordedRequest> out;
        for (auto& rq : server_.requests())
            if (!rq.fileActionText.empty()) out.push_back(rq);
        return out;
    }

    std::string shown() { return viewer_->webViewCtrl()->pageData(); }
    std::string barTitle() { return viewer_->navigationBar()->tilteLabel()->text(); }

    static void closeAlerts() {
        for (const auto& a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    }

    std::shared_ptr<FileViewController> viewer_;
};

// Pages come by number, each once, and are kept by number; a page that failed leaves nothing and
// is asked for again; replies that cross are shown under their own page; closing the viewer takes
// every file it wrote.
TEST_F(ViewerTest, PagesAreFetchedOnceKeptByNumberAndAFailedPageIsFetchedAgain) {
    server_.addPagedFile("srv/doc", {jpeg(100, 50), jpeg(60, 40), jpeg(30, 20), jpeg(20, 10)});
    const auto tmpBefore = filesIn(base::Paths::tmpDir());
    open("dir/plan.doc", "srv/doc", "preview");

    auto rq = transfers();
    ASSERT_EQ(rq.size(), 1u);
    EXPECT_EQ(rq[0].fileActionText, "action=preview;location=srv/doc;fileName=dir/plan.doc;dataFrom=DF;page=1");
    // A page image is a JPEG file of the viewer's own in the private folder.
    EXPECT_EQ(base::Files::pathExtension(viewer_->cacheFileName()), "jpg");
    EXPECT_EQ(base::Files::deletingLastPathComponent(viewer_->cacheFileName()), base::Paths::tmpDir());
    EXPECT_EQ(barTitle(), "plan.doc");
    EXPECT_NE(shown().find(widthOf(100)), std::string::npos);

    // The control of four pages sits under the page, which gave up its height.
    ASSERT_TRUE(viewer_->hasPages());
    EXPECT_EQ(viewer_->totalPage(), 4);
    auto pc = viewer_->pageControl();
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->numberOfPages(), 4);
    const ui::Rect web = viewer_->webViewCtrl()->frame();
    EXPECT_EQ(pc->frame(), (ui::Rect{0, web.maxY(), viewer_->width(), FileViewController::kPageControlHeight}));

    // Page 2 fails: the first page stays, nothing of page 2 is kept, the failure is said.
    server_.injectFault("preview", FakeServer::Faults::status(500), 1);
    turnTo(1);
    EXPECT_EQ(alertMessage(), DravikServerStreamDAO::kDownloadFailedMessage);
    closeAlerts();
    EXPECT_NE(shown().find(widthOf(100)), std::string::npos);
    EXPECT_EQ(viewer_->pageTexts().count(2), 0u);
    EXPECT_EQ(viewer_->temporaryFiles().size(), 1u);

    // Back to page 1 asks nothing; page 2 again asks again and shows it.
    turnTo(0);
    EXPECT_EQ(transfers().size(), 2u);
    turnTo(1);
    EXPECT_NE(shown().find(widthOf(60)), std::string::npos);

    // Page 3 is slow; the user goes on to page 4, which comes first and is shown; page 3 comes
    // later and is kept under its own number without replacing what is shown.
    server_.injectFault("preview", FakeServer::Faults::delay(0.5), 1);
    auto pcNow = viewer_->pageControl();
    pcNow->setCurrentPage(2);
    pcNow->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
    robot().waitForRequests([&] { return transfers().size(); }, 4, "page 3");
    turnTo(3);
    EXPECT_NE(shown().find(widthOf(20)), std::string::npos);
    ASSERT_EQ(viewer_->pageTexts().count(3), 1u);
    EXPECT_NE(viewer_->pageTexts().at(3).find(widthOf(30)), std::string::npos);
    turnTo(2);
    EXPECT_NE(shown().find(widthOf(30)), std::string::npos);

    std::vector<std::string> pages;
    for (const auto& r : transfers()) pages.push_back(r.fileAction.at("page"));
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "2", "3", "4"}));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // Leaving: the screen goes, says so, and its files go with it.
    int finished = 0;
    int token = 0;
    base::NotificationCenter::defaultCenter().addObserver(&token, FileViewController::kDidFinishNotification, nullptr,
                                                          [&](const base::Notification&) { ++finished; });
    const auto files = viewer_->temporaryFiles();
    EXPECT_EQ(files.size(), 4u);
    robot().tap("返回");
    robot().advance(1);
    base::NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_EQ(finished, 1);
    EXPECT_NE(nav_->topViewController(), viewer_);
    std::weak_ptr<FileViewController> gone = viewer_;
    viewer_.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(filesIn(base::Paths::tmpDir()), tmpBefore);
}

// A page turn reveals the page from the side it lies on: a later page from the right, an earlier
// one from the left.
TEST_F(ViewerTest, APageTurnComesFromTheSideOfThePageTurnedTo) {
    server_.addPagedFile("srv/sides", {jpeg(40, 30), jpeg(30, 20), jpeg(20, 10)});
    open("plan.doc", "srv/sides", "preview");
    const struct {
        int to;
        ui::TransitionDirection from;
    } turns[] = {{1, ui::TransitionDirection::FromRight},
                 {2, ui::TransitionDirection::FromRight},
                 {0, ui::TransitionDirection::FromLeft},
                 {1, ui::TransitionDirection::FromRight},
                 {0, ui::TransitionDirection::FromLeft}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.to);
        ui::clearAnimationRecords();
        turnTo(turn.to);
        const ui::View* web = viewer_->webViewCtrl().get();
        const auto& records = ui::animationRecords();
        auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.view == web; });
        ASSERT_NE(it, records.end());
        EXPECT_EQ(it->transition, ui::TransitionKind::Reveal);
        EXPECT_EQ(it->direction, turn.from);
        EXPECT_EQ(it->duration, 1.0);
    }
}

// After a turn the page lies between the title bar and the page control, the control above the
// toolbar, across the new width, on a phone and on a tablet, also after a turn made while another
// screen covered the viewer; "返回" is not covered and leaves.
TEST_F(ViewerTest, AfterATurnThePagesStayBetweenTheBarsAndTheViewerCanBeLeft) {
    const struct Step {
        ui::DeviceOrientation orientation;
        bool covered;
    } steps[] = {
        {ui::DeviceOrientation::LandscapeLeft, false},
        {ui::DeviceOrientation::Portrait, false},
        {ui::DeviceOrientation::LandscapeRight, false},
        {ui::DeviceOrientation::Portrait, true},
        {ui::DeviceOrientation::LandscapeLeft, true},
    };
    server_.addPagedFile("srv/turn", {jpeg(100, 50), jpeg(60, 40)});
    for (auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
        SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        viewer_.reset();
        startClient(testing::ClientApp::Options{.repositoryResources = true, .idiom = idiom});
        open("plan.doc", "srv/turn", "preview");
        ASSERT_TRUE(viewer_->pageControl());
        for (const auto& step : steps) {
            if (step.covered) push(DKViewController::create());
            robot().rotate(step.orientation);
            robot().advance(1);
            if (step.covered) {
                nav_->popViewController(false);
                robot().advance(1);
                ASSERT_EQ(nav_->topViewController(), viewer_);
            }
            const double w = viewer_->width(), h = viewer_->height();
            SCOPED_TRACE(w);
            const double foot = h - BrowserView::kHeight;
            const double control = FileViewController::kPageControlHeight;
            EXPECT_EQ(viewer_->webViewCtrl()->frame(), (ui::Rect{0, 64, w, foot - control - 64}));
            EXPECT_EQ(viewer_->pageControl()->frame(), (ui::Rect{0, foot - control, w, control}));
            EXPECT_EQ(viewer_->browserView()->frame(), (ui::Rect{0, foot, w, BrowserView::kHeight}));
        }
        robot().tap("返回");
        robot().advance(1);
        EXPECT_NE(nav_->topViewController(), viewer_);
    }
}

// Each kind of file is shown as what it is: text and HTML read as GBK (text keeps its lines, HTML
// gets no site's origin), a picture in the image page, anything else by its file's address; the
// title is the file's name without its folders, or the page's own title.
TEST_F(ViewerTest, EachKindOfFileIsShownAsWhatItIs) {
    const std::string gbkText = "\xd6\xd0\xce\xc4\n<b>\xb5\xda\xb6\xfe\xd0\xd0</b>";  // "中文\n<b>第二行</b>"
    const std::string gbkPage =
        "<html><head><title>\xb1\xea\xcc\xe2</title></head><body>\xc4\xe3\xba\xc3</body></html>";  // 标题, 你好
    struct Case {
        const char* name;
        std::string bytes;
        const char* mime;
        const char* contains;  // in the page the web view holds (UTF-8)
        const char* title;
        const char* base;  // the page's address
    } cases[] = {
        {"notes/readme.txt", gbkText, "text/plain", "中文\n<b>第二行</b>", "readme.txt", FileViewController::kAttachmentBaseUrl},
        {"page.HTML", gbkPage, "text/html", "你好", "标题", FileViewController::kAttachmentBaseUrl},
        {"a/b/photo.png", png(40, 30), "text/html", "width=\"40.000000\" height=\"30.000000\"", "photo.png", "about:blank"},
        {"report.pdf", "%PDF-1.4 not really", "application/pdf", "%PDF", "report.pdf",
         "http://attachment.invalid/report.pdf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string location = "srv/k" + std::to_string(++n);
        server_.addFile(location, c.bytes);
        open(c.name, location, "download", "x1");
        EXPECT_EQ(transfers().back().fileAction.at("type"), "x1");
        auto web = viewer_->webViewCtrl();
        EXPECT_EQ(web->mimeType(), c.mime);
        EXPECT_NE(web->pageData().find(c.contains), std::string::npos) << web->pageData();
        EXPECT_EQ(barTitle(), c.title);
        EXPECT_TRUE(web->scalesPageToFit());
        EXPECT_FALSE(viewer_->hasPages());
        EXPECT_EQ(web->currentURL(), c.base);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << alertMessage();
        nav_->popViewController(false);
        robot().advance(1);
    }
}

// A file the web view does not draw is named by its own name in the line shown in its place, not by
// the number it was downloaded under.
TEST_F(ViewerTest, AFileThatCannotBeShownIsNamedByItsOwnName) {
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"资料/报价单.doc", "无法显示“报价单.doc”（application/msword）"},
        {"样品 资料.zip", "无法显示“样品 资料.zip”（application/zip）"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string location = "srv/own" + std::to_string(++n);
        server_.addFile(location, "PK\x03\x04 not really");
        open(c.name, location);
        EXPECT_EQ(viewer_->webViewCtrl()->pageView()->line(), c.line);
        EXPECT_EQ(barTitle(), base::Files::lastPathComponent(c.name));
        nav_->popViewController(false);
        robot().advance(1);
    }
}

// The image page's size rule against a screen of 320 x 480, and every text in it escaped.
TEST_F(ViewerTest, TheImagePageSizesThePictureAndEscapesItsTexts) {
    struct Case {
        int w, h;
        const char* expected;
    } cases[] = {
        {320, 480, "width=\"320.000000\" height=\"480.000000\""},  // exactly the screen: as it is
        {2000, 1000, ".customImg { height: 480.000000px; }"},       // both too large, wider
        {1000, 2000, ".customImg { width: 320.000000px; }"},        // both too large, taller
        {1000, 300, ".customImg { height: 300.000000px; }"},        // only too wide
        {300, 1000, ".customImg { width: 300.000000px; }"},         // only too tall
        {0, 0, "width=\"0.000000\" height=\"0.000000\""},           // does not decode
    };
    const std::filesystem::path dir = client_->dataRoot() / "a b'\"<c>&";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string path = (dir / "p.png").string();
        ASSERT_TRUE(base::Files::writeFileAtomically(path, c.w ? png(c.w, c.h) : std::string("not a picture")));
        const std::string page = FileViewController::imagePage(path, 320, 480, std::string("</title><script>x()</script>"));
        EXPECT_NE(page.find(c.expected), std::string::npos) << page;
        EXPECT_EQ(page.find("customImg") != std::string::npos, std::string(c.expected).starts_with(".customImg"));
        EXPECT_TRUE(page.starts_with("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""));
        EXPECT_NE(page.find("<html xmlns=\"http://www.w3.org/1999/xhtml\">"), std::string::npos);
        EXPECT_NE(page.find("content=\"text/html; charset=utf-8\""), std::string::npos);
        EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;</title>"), std::string::npos);
        EXPECT_EQ(page.find("<script"), std::string::npos);
        // The address is the file's, every odd character of its folder percent-encoded.
        EXPECT_NE(page.find("src=\"file://" + client_->dataRoot().string() +
                            "/a%20b%27%22%3Cc%3E%26/p.png\""),
                  std::string::npos)
            << page;
    }
    // Without a title (the openers of local files), no title element.
    EXPECT_EQ(FileViewController::imagePage((dir / "p.png").string(), 320, 480).find("<title>"), std::string::npos);
}

// A file's address names it from the root, also when the data root was given relative to the
// working folder: else its first folder reads as a host and the picture or PDF shows nothing.
TEST_F(ViewerTest, AFilesAddressIsAbsolute) {
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::string path, url;
    } cases[] = {
        {"/d/a b.png", "file:///d/a%20b.png"},
        {"data/tmp/1.pdf", "file://" + cwd + "/data/tmp/1.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileViewController::fileURLForPath(c.path), c.url);
}

// Replies that go wrong end in a Chinese message (or, for a count below two pages, in the one
// page), the viewer's own files removed, and nothing else in the private folder or the data root
// touched.
TEST_F(ViewerTest, BadRepliesEndInAClearMessageAndLeaveNoFiles) {
    const std::string big(4000, 'x');
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        std::optional<FakeServer::Fault> fault;
        bool fileLimit;             // writes fail past 100 bytes, as on a full disk
        const char* alert;          // nullptr: none
        const char* page;           // shown in the page (nullptr: nothing particular)
        int pages;                  // page control
        std::size_t filesKept;      // the viewer's files while it is open
    } cases[] = {
        {"cut short", "a.txt", big, FakeServer::Faults::truncate(100), false, "网络连接已中断。", nullptr, 0, 0},
        {"no such file", "a.txt", "", FakeServer::Faults::status(404), false, DravikServerStreamDAO::kDownloadFailedMessage,
         nullptr, 0, 0},
        {"full disk", "a.txt", big, std::nullopt, true, FileViewController::kCannotSaveMessage, nullptr, 0, 0},
        {"not a picture", "x.png", "GIF89a?", std::nullopt, false, nullptr, FileViewController::kBadImageMessage, 0, 0},
        {"too large a picture", "x.png", png(1, 1).replace(16, 8, std::string("\0\0\x4e\x20\0\0\x4e\x20", 8)),
         std::nullopt, false, nullptr, FileViewController::kImageTooLargeMessage, 0, 0},
        {"page count 0", "x.png", png(10, 10), contentPage("1/0"), false, nullptr,
         "width=\"10.000000\"", 0, 1},
        {"page count not a number", "x.png", png(10, 10), contentPage("1/zwei"), false,
         nullptr, "width=\"10.000000\"", 0, 1},
        {"page count 1,000,000", "x.png", png(10, 10), contentPage("1/1000000"), false,
         FileViewController::kTooManyPagesMessage, "width=\"10.000000\"", FileViewController::kMaxPages, 1},
        {"page count past any integer", "x.png", png(10, 10), contentPage("1/99999999999999999999"), false,
         FileViewController::kTooManyPagesMessage, "width=\"10.000000\"", FileViewController::kMaxPages, 1},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string location = "srv/bad" + std::to_string(++n);
        server_.addFile(location, c.bytes);
        server_.clearFaults();
        if (c.fault) server_.injectFault("download", *c.fault, 1);
        const auto before = filesIn(client_->dataRoot().string());
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.fileLimit) {
            rlimit small = saved;
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        open(c.fileName, location);
        if (c.fileLimit) setrlimit(RLIMIT_FSIZE, &saved);

        EXPECT_EQ(alertMessage(), c.alert ? c.alert : "");
        if (c.page) { EXPECT_NE(shown().find(c.page), std::string::npos) << shown(); }
        EXPECT_EQ(viewer_->pageControl() ? viewer_->pageControl()->numberOfPages() : 0, c.pages);
        EXPECT_EQ(viewer_->temporaryFiles().size(), c.filesKept);
        closeAlerts();
        nav_->popViewController(false);
        robot().advance(1);
        viewer_.reset();
        EXPECT_EQ(filesIn(client_->dataRoot().string()), before);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

// A movie goes to the movie player; when it ends, the viewer closes itself.
TEST_F(ViewerTest, AMovieIsPlayedAndItsEndClosesTheViewer) {
    server_.addFile("srv/m", "not really a movie");
    open("clip.AVI", "srv/m");
    auto player = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(nav_->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->movieURL(), "file://" + viewer_->cacheFileName());
    ASSERT_TRUE(player->mp());
    robot().advance(1);
    EXPECT_EQ(player->mp()->playCount(), 1);
    player->mp()->finish();
    robot().advance(1);
    EXPECT_FALSE(nav_->presentedViewController());
    EXPECT_NE(nav_->topViewController(), viewer_);
}

// With the attachment setting off, a server file opens in this viewer, downloading.
TEST_F(ViewerTest, ThePreviewOpensTheFileViewerWhenTheSettingIsOff) {
    server_.addFile("srv/p", png(5, 5));
    DKUserDefaults::instance().setIsShowOpenOffice(false);
    DKFunction::filePreview_dataFrom_fileInfo(nav_->topViewController(), "DF", Value{{"fname", "p.png"}, {"lcn", "srv/p"}});
    viewer_ = std::dynamic_pointer_cast<FileViewController>(nav_->topViewController());
    ASSERT_TRUE(viewer_);
    settle();
    EXPECT_EQ(transfers().at(0).fileAction.at("action"), "download");
    EXPECT_EQ(barTitle(), "p.png");
    EXPECT_TRUE(DKUserDefaults::instance().class_("FileViewController")->isClassOf(viewer_));
}

}  // namespace viewer_test
