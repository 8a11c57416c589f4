/*
 * Shows a file attachment in a web screen: a picture, an HTML or text file, any other document, or
 * a movie handed to a player. Files come from the server through a paged download, where
 * getDataFromServer asks for a page and pageArrived picks the display from its extension, or from
 * the device through showLocalFile. A picture reply with a page count of two or more gains a page
 * control, and from then on each picture page's HTML is kept in pageTexts_ by page number, so a
 * turn back to it needs no transfer. Movies are presented in a player whose finish notification
 * pops this screen; the observer is added once and removed on finish or destruction. "返回" pops the
 * screen and posts kDidFinishNotification.
 */
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"

#include <filesystem>

#include <algorithm>
#include <cstdio>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/HtmlText.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Registered by class name, so the screen can be built from the text "FileViewController".
const DKClassRegistrar<FileViewController> registeredFileViewController(
    "FileViewController", []() -> std::shared_ptr<ui::ViewController> { return FileViewController::create(); });

// Fields whose editor kind is FileViewer open through FileViewController::open.
const DKFieldEditorRegistrar registeredFileViewer(DKFieldEditorKind::FileViewer, &FileViewController::open);

// A file of the device: the viewer pushed, then the file shown when there is one.
const DKFieldEditorRegistrar registeredLocalFileViewer(DKFieldEditorKind::LocalFileViewer,
                                                       [](const DKFieldEditorContext& context) {
    // Without a navigation controller nothing is pushed and the opener reports false.
    auto nav = context.nav.lock();
    if (!nav) return false;
    auto viewer = FileViewController::create();
    nav->pushViewController(viewer, true);
    // The viewer is pushed before the file is shown; an empty path leaves the pushed viewer empty,
    // and showLocalFile loads the view itself when the web view is not there yet.
    if (!context.localPath.empty()) viewer->showLocalFile(context.localPath, context.textEncoding);
    return true;
});

// Formats with "%f", six decimals, so 320 becomes "320.000000"; imagePage uses it for sizes and
// CSS rules.
std::string decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

}  // namespace

FileViewController::FileViewController() { setHidesBottomBarWhenPushed(true); }

FileViewController::~FileViewController() {
    // Only when playMovie added the observer; moviePlayDidFinish clears the flag once it has
    // removed it.
    if (observingPlayer_) base::NotificationCenter::defaultCenter().removeObserver(this);
}

// The screen is created here and handed to DKFileViewer::open, which decides what it loads.
bool FileViewController::open(const DKFieldEditorContext& context) { return DKFileViewer::open(context, create()); }

// ---- the view ----

void FileViewController::viewDidLoad() {
    DKWebViewController::viewDidLoad();
    leftBarButton_withStyle_selector(kBackTitle, static_cast<int>(ui::BarButtonItemStyle::Plain),
                                     &FileViewController::selectCancelAction);
    // "返回" stands where the web screen's back image would; both leave the same way.
    if (backImageButton()) backImageButton()->setHidden(true);
    // A title set before the view loaded is kept in shownTitle_ and applied now.
    if (!shownTitle_.empty()) showTitle(shownTitle_);
}

void FileViewController::showTitle(const std::string& title) {
    // Stored so viewDidLoad and didFinishLoad can apply it again later.
    shownTitle_ = title;
    setTitle(title);
    // Also written to the navigation bar's own title label when the bar has one.
    if (navigationBar() && navigationBar()->tilteLabel()) navigationBar()->tilteLabel()->setText(title);
}

std::string FileViewController::titleText() const {
    // A name with a slash is cut to its last component, so "docs/a.pdf" shows as "a.pdf"; one
    // without is used as it is.
    const std::string name = base::textAt(fileAttribute(), "fileName");
    return name.find('/') == std::string::npos ? name : base::Files::lastPathComponent(name);
}

void FileViewController::didFinishLoad(svc::WebView& view) {
    DKWebViewController::didFinishLoad(view);
    // A document without a title of its own keeps the file's name.
    if (view.title().empty() && !shownTitle_.empty()) showTitle(shownTitle_);
}

// ---- leaving ----

void FileViewController::selectCancelAction() {
    auto self = shared_from_this();  // the pop may release the last other holder
    if (auto nav = navigationController()) nav->popViewController(true);
    // The finish notice goes out after the pop, and also when there was no navigation controller
    // to pop.
    base::NotificationCenter::defaultCenter().post(kDidFinishNotification);
}

void FileViewController::moviePlayDidFinish(const base::Notification&) {
    // Only the player's notification is removed and the flag cleared, so a later playMovie
    // registers again and the destructor has nothing left to remove.
    base::NotificationCenter::defaultCenter().removeObserver(this, CustomMoviePlayerViewController::kDidFinishNotification);
    observingPlayer_ = false;
    // Holds the screen through the pop, as selectCancelAction does.
    auto self = shared_from_this();
    if (auto nav = navigationController()) nav->popViewController(true);
}

// ---- downloading ----

int FileViewController::selectedPage() const {
    // With a page control the page is its 0-based index plus one, so index 2 is page 3; without,
    // currentPage_, the last page asked for.
    return hasPages() && pageControl_ ? pageControl_->currentPage() + 1 : currentPage_;
}

void FileViewController::getDataFromServer(int page) {
    // Pages count from 1, so 0 or a negative asks for page 1; once a count is known, pages past
    // totalPage_ are ignored.
    page = std::max(page, 1);
    if (hasPages() && page > totalPage_) return;
    currentPage_ = page;
    // The handlers hold the screen weakly: a reply after it is gone does nothing, and a failure
    // then returns false.
    std::weak_ptr<FileViewController> weakSelf = std::static_pointer_cast<FileViewController>(shared_from_this());
    PagedDownload::Handlers handlers;
    handlers.arrived = [weakSelf](int arrived, const base::Value& reply) {
        if (auto self = weakSelf.lock()) self->pageArrived(arrived, reply);
    };
    handlers.failed = [weakSelf](int, const std::string& code, const std::string& message) {
        auto self = weakSelf.lock();
        if (!self) return false;
        // A file that could not be written (most often a full disk) says so in the user's words;
        // the transfer's own messages are already theirs.
        const bool local = code == "100" && message != DravikServerStreamDAO::kTimeoutMessage;
        // The handler returns whatever getServerError_returnMessage returns; code "100" with the
        // timeout message keeps the timeout text, while code "100" with any other message shows
        // kCannotSaveMessage.
        return self->getServerError_returnMessage(code, local ? std::string(kCannotSaveMessage) : message);
    };
    // A page on its way or kept needs no transfer.
    if (download_.fetch(page, std::move(handlers)) == PagedDownload::Fetch::NoFile)
        DKErrorManagement::instance().doError_returnMessage("100", kCannotSaveMessage);
}

void FileViewController::pageArrived(int page, const base::Value& reply) {
    // The page's file as the download stored it; its extension alone decides how the page is
    // shown.
    const std::string path = download_.pageFile(page);
    const std::string title = titleText();
    switch (kindOfExtension(base::Files::pathExtension(path))) {
        case FileKind::Movie:
            // cachePage_ records the page last shown from a file.
            cachePage_ = page;
            playMovie(path);
            return;
        case FileKind::Image: {
            const bool shown = showImage(page, path, title);
            // The count is read only while none is known, so only a picture reply before the page
            // control can create it.
            if (!hasPages()) readPageCount(reply);
            // Nothing of a picture that cannot be shown stays: the next turn to it asks again.
            if (!shown) download_.forget(page);
            return;
        }
        case FileKind::Html:
        case FileKind::Text:
        case FileKind::Other:
            cachePage_ = page;
            showLocalFile(path, kCharEncoding, title);
            return;
    }
}

// ---- pictures and pages ----

FileViewController::FileKind FileViewController::kindOfExtension(const std::string& extension) {
    // Compared in lower case, so "JPG" and "jpg" are both pictures; an unlisted or empty extension
    // is Other.
    const std::string ext = base::toLowerAscii(extension);
    if (ext == "mov" || ext == "avi") return FileKind::Movie;
    for (const char* e : {"png", "bmp", "jpg", "jpeg", "gif", "psd", "swf"})
        if (ext == e) return FileKind::Image;
    if (ext == "html" || ext == "htm") return FileKind::Html;
    if (ext == "txt") return FileKind::Text;
    return FileKind::Other;
}

std::string FileViewController::imagePage(const std::string& path, double W, double H,
                                          const std::optional<std::string>& title) {
    // When the file cannot be read or its size found, w and h stay 0, so the picture counts as
    // fitting and is written with width and height 0.
    double w = 0, h = 0;
    if (auto bytes = gfx::readFile(path)) {
        if (auto size = gfx::readPixelSize(bytes->data(), bytes->size())) {
            w = size->width;
            h = size->height;
        }
    }
    // The file address is escaped to sit inside the src attribute.
    const std::string src = svc::html::escape(fileURLForPath(path));
    std::string style, img;
    // A picture within W by H is drawn at its own size; otherwise a CSS rule sets one side. Both
    // sides too large: 800 by 1000 on a 320 by 480 screen has w <= h, so the rule is "width:
    // 320.000000px;" and the height follows the picture's proportions.
    if (w <= W && h <= H) {
        img = "<img src=\"" + src + "\" width=\"" + decimal(w) + "\" height=\"" + decimal(h) + "\" />";
    } else {
        std::string rule;
        if (w <= W)
            rule = "width: " + decimal(w) + "px;";
        else if (h <= H)
            rule = "height: " + decimal(h) + "px;";
        else
            rule = w <= h ? "width: " + decimal(W) + "px;" : "height: " + decimal(H) + "px;";
        style = "<style type=\"text/css\">.customImg { " + rule + " }</style>";
        img = "<img class=\"customImg\" src=\"" + src + "\" />";
    }
    std::string head = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />";
    // The title element appears only when a title is given, escaped like the address.
    if (title) head += "<title>" + svc::html::escape(*title) + "</title>";
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" +
           head + style + "</head><body>" + img + "</body></html>";
}

bool FileViewController::showImage(int page, const std::string& path, const std::string& title) {
    // The picture must be one the web view can draw, and not too large to decode.
    const char* problem = kBadImageMessage;
    // A picture is shown only when it reads, its size is known and positive, its area is at most
    // kMaxPicturePixels, and it decodes.
    if (auto bytes = gfx::readFile(path)) {
        auto size = gfx::readPixelSize(bytes->data(), bytes->size());
        // Multiplied in long long so two large sides cannot overflow an int.
        if (size && static_cast<long long>(size->width) * size->height > svc::WebView::kMaxPicturePixels)
            problem = kImageTooLargeMessage;
        else if (size && size->width > 0 && size->height > 0 && gfx::decodeImage(bytes->data(), bytes->size()))
            problem = nullptr;
    }
    // Only the page the user is on is drawn or shows the message; other pages are kept quietly.
    const bool selected = page == selectedPage();
    if (problem) {
        if (selected) {
            showTitle(title);
            showMessage(problem);
        }
        return false;
    }
    cachePage_ = page;
    std::string text = imagePage(path, width(), height(), title);
    // With pages the text is stored under its number for pageTurn; without, it waits in
    // firstPageText_, which readPageCount moves to page 1 if a count arrives.
    if (hasPages()) pageTexts_[page] = text;
    if (selected) showPageText(text);
    if (!hasPages()) firstPageText_ = std::move(text);
    return true;
}

void FileViewController::showPageText(const std::string& text) {
    // view() loads the view so the web view exists; if it still does not, nothing is shown.
    if (!webViewCtrl()) view();
    if (!webViewCtrl()) return;
    webViewCtrl()->setScalesPageToFit(true);
    webViewCtrl()->loadHTMLString(text);
}

void FileViewController::showMessage(const std::string& message) {
    showPageText("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /></head>"
                 "<body><p style=\"text-align: center; margin-top: 40px\">" +
                 svc::html::escape(message) + "</p></body></html>");
}

void FileViewController::readPageCount(const base::Value& reply) {
    const auto read = download_.readPageCount(reply);
    // A missing count or one below 2 adds no control; the file stays one page.
    if (!read || *read < 2) return;
    int count = *read;
    // Counts above kMaxPages are cut to it, and one notice box says so.
    if (count > kMaxPages) {
        count = kMaxPages;
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles("提示", kTooManyPagesMessage, {}, std::nullopt,
                                                                       std::string("确定"));
    }
    totalPage_ = count;
    if (!webViewCtrl()) view();
    if (!webViewCtrl()) return;
    pageControl_ = ui::PageControl::create();
    pageControl_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    pageControl_->setBackgroundColor(DKUserDefaults::instance().skin_navigationBarColor());
    pageControl_->setNumberOfPages(count);
    pageControl_->setCurrentPage(0);
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setUserInteractionEnabled(true);
    pageControl_->addTarget(this, ui::ControlEvent::ValueChanged, &FileViewController::pageTurn);
    // Added to the client view, then placed under the web view by placePageControl.
    clientView()->addSubview(pageControl_);
    placePageControl();
    shownIndex_ = 0;
    // The page that brought the count is the first one kept.
    if (!firstPageText_.empty()) pageTexts_[1] = std::move(firstPageText_);
    // A moved-from string is valid but unspecified; clearing makes it surely empty.
    firstPageText_.clear();
}

void FileViewController::placePageControl() {
    auto web = webViewCtrl();
    if (!web || !pageControl_) return;
    // The control sits under the page, which gives up its height.
    ui::Rect frame = web->frame();
    // The web view loses kPageControlHeight, never going below 0, and the control fills the strip
    // from the web view's new bottom edge.
    frame.size.height = std::max(0.0, frame.height() - kPageControlHeight);
    web->setFrame(frame);
    pageControl_->setFrame(ui::Rect{0, frame.maxY(), width(), kPageControlHeight});
}

void FileViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKWebViewController::didRotateFromInterfaceOrientation(from);
    // The base class lays out for the new orientation first, then the control is placed again.
    placePageControl();
}

void FileViewController::pageTurn() {
    if (!pageControl_) return;
    // The control's index is 0-based; shownIndex_ holds the index shown before this turn.
    const int index = pageControl_->currentPage();
    // The next page comes in from the right, an earlier one from the left.
    const auto direction = index > shownIndex_ ? ui::TransitionDirection::FromRight : ui::TransitionDirection::FromLeft;
    if (auto web = webViewCtrl()) ui::transition(*web, kPageTurnDuration, ui::TransitionKind::Reveal, direction);
    // A kept page is shown at once; any other is fetched and shown when it arrives.
    const int page = index + 1;
    if (auto it = pageTexts_.find(page); it != pageTexts_.end())
        showPageText(it->second);
    else
        getDataFromServer(page);
    // Updated last, so the next turn compares against this page.
    shownIndex_ = index;
}

// ---- movies ----

void FileViewController::playMovie(const std::string& path) {
    // The observer is added once however many movies play; it captures the screen weakly.
    if (!observingPlayer_) {
        std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
        base::NotificationCenter::defaultCenter().addObserver(
            this, CustomMoviePlayerViewController::kDidFinishNotification, nullptr, [weakSelf](const base::Notification& n) {
                if (auto self = std::static_pointer_cast<FileViewController>(weakSelf.lock())) self->moviePlayDidFinish(n);
            });
        observingPlayer_ = true;
    }
    auto player = CustomMoviePlayerViewController::initWithURL(fileURLForPath(path));
    presentViewController(player, true);
    // The player is readied after it has been presented.
    player->readyPlayer();
}

// ---- files on the device ----

std::string FileViewController::fileURLForPath(const std::string& path) {
    // A relative path (a data root given as one) would read as a host name in the address.
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).string();
    // If the absolute path cannot be made, the path is used as given.
    if (ec) absolute = path;
    std::vector<std::string> parts;
    // Each component is percent-encoded on its own, so the "/" between them stays a separator.
    for (const auto& part : base::split(absolute, "/")) parts.push_back(base::percentEncode(part));
    return "file://" + base::join(parts, "/");
}

void FileViewController::showLocalFile(const std::string& path, const std::string& htmlEncoding,
                                       const std::string& name) {
    if (!webViewCtrl()) view();
    auto web = webViewCtrl();
    if (!web) return;
    // A given name wins for the title; otherwise the file's last path component.
    const std::string ownName = name.empty() ? base::Files::lastPathComponent(path) : name;
    showTitle(ownName);
    web->setScalesPageToFit(true);
    switch (kindOfExtension(base::Files::pathExtension(path))) {
        case FileKind::Image:
            // A device picture is drawn without a title element in its page.
            web->loadHTMLString(imagePage(path, width(), height()));
            return;
        case FileKind::Html:
            // A file that cannot be read loads as empty data.
            web->loadData(base::Files::readFile(path).value_or(""), "text/html", htmlEncoding, kAttachmentBaseUrl);
            return;
        case FileKind::Text:
            // Shown as the text it is, line breaks kept.
            web->loadData(base::Files::readFile(path).value_or(""), "text/plain", htmlEncoding, kAttachmentBaseUrl);
            return;
        case FileKind::Other:
            // Handed over under its own name, so that a type the web view does not draw is named
            // as the user knows the file. One too large for the web view is left to its address,
            // where the web view refuses it unread and says so.
            if (const auto size = base::Files::fileSize(path); size && *size <= svc::WebView::kMaxDocumentBytes) {
                web->loadData(base::Files::readFile(path).value_or(""), svc::mimeTypeForPath(path), {},
                              kAttachmentBaseUrl + base::percentEncode(ownName));
                return;
            }
            web->loadRequest(fileURLForPath(path));
            return;
        case FileKind::Movie:
            // On this path a movie goes to the web view by address rather than to the player.
            web->loadRequest(fileURLForPath(path));
            return;
    }
}
