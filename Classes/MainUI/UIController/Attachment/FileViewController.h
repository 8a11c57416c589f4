#pragma once
// FileViewController: one attachment, or one page of a document the server renders as page
// images, downloaded into a file of its own in the private temporary folder and shown in the web
// screen it is built on: a movie in the movie player, a picture in the image page, HTML as a page
// and plain text as text (both read as GBK), anything else by its file's address (the web view
// draws PDF itself). When the server says the download has pages ("Content-Page: <page>/<count>"
// on a picture), a page control under the page turns between them; every page is fetched once
// and kept by its number (PagedDownload), and a page that failed is asked for again the next time
// it is turned to. Openers of files already on the device push an empty viewer and show the file
// with showLocalFile.
//
// Everything this screen writes goes into files created exclusively in the private temporary
// folder; a page that fails takes its file with it, and the rest go when the screen goes.
// Failures are shown in Chinese: the transfer's own message, a file that cannot be written (a
// full disk), a picture that does not decode or is too large, a page count beyond kMaxPages.
//
// Registered as "FileViewController" (factory `[]() -> std::shared_ptr<ui::ViewController>`) and as
// the field editor DKFieldEditorKind::FileViewer.
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Attachment/DKFileViewer.h"
#include "Classes/MainUI/UIController/Attachment/PagedDownload.h"
#include "Platform/UI/PageControl.h"

struct DKFieldEditorContext;

class FileViewController : public DKWebViewController, public DKFileViewer {
public:
    static constexpr const char* kDownloadingTitle = "文件下载中...";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kDidFinishNotification = "fileViewControllerDidFinish";
    static constexpr const char* kCharEncoding = "GBK";
    // The base of pages made from attachments: an origin no site has.
    static constexpr const char* kAttachmentBaseUrl = "http://attachment.invalid/";
    static constexpr double kPageControlHeight = 36;
    static constexpr double kPageTurnDuration = 1.0;
    // Pages the page control offers at most (it draws a dot for each); a document said to have
    // more is shown up to here.
    static constexpr int kMaxPages = 999;
    static constexpr const char* kBadImageMessage = "图片文件已损坏，无法显示。";
    static constexpr const char* kImageTooLargeMessage = "图片太大，无法显示。";
    static constexpr const char* kCannotSaveMessage = "文件无法保存到手机中，请检查手机的存储空间。";
    static constexpr const char* kTooManyPagesMessage = "文档页数过多，只能查阅前999页。";

    enum class FileKind { Movie, Image, Html, Text, Other };

    FileViewController();
    ~FileViewController() override;
    static std::shared_ptr<FileViewController> create() { return std::make_shared<FileViewController>(); }
    std::string className() const override { return "FileViewController"; }

    // Pushes a viewer on the context's navigation stack, titled, and starts page 1 of
    // `context.fileAttribute`.
    static bool open(const DKFieldEditorContext& context);

    // ---- DKFileViewer ----
    void setFileAttribute(const base::Value& attribute) override { download_.setFileAttribute(attribute); }
    const base::Value& fileAttribute() const override { return download_.fileAttribute(); }
    void getDataFromServer() override { getDataFromServer(1); }
    void getDataFromServer(int page) override;
    void setViewerTitle(const std::string& title) override { showTitle(title); }

    // ---- state ----
    // The file of the page downloaded or shown last.
    std::string cacheFileName() const { return download_.pageFile(cachePage_); }
    int currentPage() const { return currentPage_; }
    // The page count the page control offers (at most kMaxPages); 0 without pages.
    int totalPage() const { return totalPage_; }
    bool hasPages() const { return totalPage_ > 0; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    // The image pages received, by page number.
    const std::map<int, std::string>& pageTexts() const { return pageTexts_; }
    // The files of this screen still in the temporary folder.
    std::vector<std::string> temporaryFiles() const { return download_.files(); }
    // True while a page is on its way.
    bool isDownloading() const { return download_.isFetching(); }
    static std::string getCharEncoding() { return kCharEncoding; }

    // ---- life cycle and actions ----
    void viewDidLoad() override;
    // "返回" and the back image button: pops the viewer and posts kDidFinishNotification.
    void selectCancelAction() override;
    // The movie player is done: back to the screen below.
    void moviePlayDidFinish(const base::Notification& notification);
    // The page control turned.
    void pageTurn();
    void didFinishLoad(svc::WebView& view) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- files on the device ----
    static FileKind kindOfExtension(const std::string& extension);
    // "file://" and the path made absolute, every part of it percent-encoded.
    static std::string fileURLForPath(const std::string& path);
    // The image page of the picture at `path` for a screen of W x H points: an XHTML page with the
    // picture at its own size when it fits, else scaled by a style rule; with a title element when
    // `title` is given. Texts and addresses are escaped.
    static std::string imagePage(const std::string& path, double W, double H,
                                 const std::optional<std::string>& title = std::nullopt);
    // Shows the file at `path` as its kind asks: a picture in the image page for this screen's
    // size, HTML read in `htmlEncoding` without any site's origin, text as text, anything else as
    // the web view draws its type (a movie by its address). `name` is the file's own name (a
    // download is saved under a number): the title bar shows it, and a file the web view cannot
    // draw is named by it; the name of the file at `path` when empty.
    void showLocalFile(const std::string& path, const std::string& htmlEncoding, const std::string& name = {});

private:
    void pageArrived(int page, const base::Value& reply);
    bool showImage(int page, const std::string& path, const std::string& title);
    void readPageCount(const base::Value& reply);
    // The page control under the page, the page above it (the web screen has placed the page).
    void placePageControl();
    void showPageText(const std::string& text);
    void showMessage(const std::string& message);
    void showTitle(const std::string& title);
    void playMovie(const std::string& path);
    std::string titleText() const;
    // The page the user looks at: the page control's, else the one asked for last.
    int selectedPage() const;

    PagedDownload download_;
    // The page whose file was downloaded or shown last.
    int cachePage_ = 0;
    int currentPage_ = 0;
    int totalPage_ = 0;
    int shownIndex_ = 0;
    std::string shownTitle_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::map<int, std::string> pageTexts_;
    // The first page's text until the page count is known.
    std::string firstPageText_;
    bool observingPlayer_ = false;
};
