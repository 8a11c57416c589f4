#pragma once
// VornPhotoViewController: a server document shown as page images that the server renders
// ("preview" transfers), one page per slot of a horizontally paging scroll view, fetched one at a
// time as the user pages forward. The first reply's "Content-Page" ("<page>/<count>") gives the
// page count. The title shows the page number and the document's name; the platform toolbar pages
// back and forward and offers saving, copying and mailing the page shown; a single tap on a page
// shows or hides the bars.
//
// Pages are kept by page number (PagedDownload): each page that arrived keeps its file in the
// private temporary folder, and only the pages next to the one shown have a page view. A page view
// that moves further away lets its image go and is reused for another page, which shows the
// placeholder until its own file is decoded again, so memory stays the same however long the
// document is. Page pictures are decoded away from the run loop (the page shows the placeholder
// meanwhile) and reduced to the size the page shows them at, so that drawing one costs no
// resampling; what is saved, copied or mailed is the page as the image loader reads its file.
// A page that fails is shown by the error presenter and can be
// requested again by moving onto it; a page file that is too large or is no image shows the error
// picture. The page files are removed when the viewer goes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/MainUI/UIController/Attachment/DKFileViewer.h"
#include "Classes/MainUI/UIController/Attachment/PagedDownload.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"

struct DKFieldEditorContext;
class VornPhotoImageView;

class VornPhotoViewController : public ui::ViewController,
                                public DKFileViewer,
                                public ui::ScrollViewDelegate,
                                public ui::ActionSheetDelegate,
                                public svc::MailComposerDelegate {
public:
    static constexpr const char* kDownloadingTitle = "文件下载中...";
    static constexpr const char* kTitleFormat = "%d of %d %s";
    static constexpr const char* kLeftImage = "vornpv_left.png";
    static constexpr const char* kRightImage = "vornpv_right.png";
    static constexpr const char* kActionImage = "vornpv_action.png";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kSaveTitle = "Save";
    static constexpr const char* kCopyTitle = "Copy";
    static constexpr const char* kEmailTitle = "Email";
    static constexpr const char* kDoneTitle = "Done";
    static constexpr const char* kMailSubject = "Shared Photo";
    static constexpr const char* kMailFileName = "Photo.png";
    static constexpr const char* kMailFailedMessage = "Failed sending media, please try again...";
    static constexpr const char* kPasteboardType = "public.png";
    // The black gap between two pages while swiping.
    static constexpr double kPageGap = 30;
    // Sizes from the server are outside input.
    static constexpr std::uint64_t kMaxPageBytes = 32ull << 20;
    // The longest side of a decoded page picture, in pixels: what the codecs keep.
    static constexpr double kMaxPageSide = 4096;

    VornPhotoViewController();
    ~VornPhotoViewController() override;
    static std::shared_ptr<VornPhotoViewController> create();
    std::string className() const override { return "VornPhotoViewController"; }

    // Pushes a viewer for the context's `fileAttribute` on its navigation stack and requests page 1.
    static bool open(const DKFieldEditorContext& context);

    // ---- DKFileViewer: the document ----
    // {"fileName", "fileLocation", "actionType", "dataFrom", optional "type"}.
    const base::Value& fileAttribute() const override { return download_.fileAttribute(); }
    void setFileAttribute(const base::Value& attribute) override { download_.setFileAttribute(attribute); }
    // Requests page 1 and takes the document's name for the title.
    void getDataFromServer() override;
    // Requests page `page` into a new temporary file.
    void getDataFromServer(int page) override;
    void setViewerTitle(const std::string& title) override { setTitle(title); }

    // The page picture in `path` as the image loader reads it, within the codecs' limits (a larger
    // picture reduced); null when the file is too large or not a picture the codecs read. Safe on
    // any thread.
    static ui::ImagePtr decodePage(const std::string& path);
    // The same picture as a page view of `view` points shows it zoomed `zoom` times on a screen
    // of `scale` pixels per point: reduced to that size of its fitted frame (never enlarged, no
    // side longer than kMaxPageSide pixels), so that drawing it at zoom 1 takes no resampling and
    // a page zoomed in is as sharp as its file allows.
    static ui::ImagePtr pagePicture(const std::string& path, ui::Size view, double scale, double zoom = 1);

    // ---- paging ----
    void moveToPhotoAtIndex_animated(int index, bool animated);
    void moveForward();
    void moveBack();
    void loadScrollViewWithPage(int page);
    void layoutScrollViewSubviews();
    void enqueuePhotoViewAtIndex(int index);
    // The first page view that is in no superview, taken out of its slot; null when none.
    std::shared_ptr<VornPhotoImageView> dequeuePhotoView();
    int centerPhotoIndex() const;
    int currentPhotoIndex() const { return pageIndex_; }
    void setupScrollViewContentSize();
    void setViewState();

    // ---- bars ----
    void setupToolbar();
    void setBarsHidden_animated(bool hidden, bool animated);
    void setStatusBarHidden_animated(bool hidden, bool animated);
    void toggleBarsNotification();

    // ---- page actions ----
    void actionButtonHit();
    void savePhoto();
    void copyPhoto();
    void emailPhoto();
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void mailComposeDidFinish(svc::MailComposer& composer, svc::MailComposeResult result,
                              const std::optional<svc::Error>& error) override;

    // ---- ui::ScrollViewDelegate ----
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // ---- ui::ViewController ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;
    void willRotateToInterfaceOrientation(ui::InterfaceOrientation o, double duration) override;
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- state ----
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    int totalPage() const { return totalPage_; }
    int currentPage() const { return currentPage_; }
    bool hasPages() const { return hasPages_; }
    bool isLoading() const { return loading_; }
    // The number of the page whose transfer runs; 0 when none does.
    int pageOnItsWay() const { return download_.isFetching() ? download_.lastAsked() : 0; }
    // True while a page picture is being decoded.
    bool isDecoding() const { return !decoding_.empty(); }
    bool barsHidden() const { return barsHidden_; }
    const std::string& lbl() const { return lbl_; }
    // The file of the page requested last, once it arrived.
    std::string cacheFileName() const { return download_.pageFile(currentPage_); }
    // The page view in `slot`, or null.
    std::shared_ptr<VornPhotoImageView> photoViewAtSlot(int slot) const;
    // Every page view the viewer holds (in slots or free).
    std::size_t photoViewCount() const { return photoViews_.size(); }
    // The file of the page in `slot` once it arrived, else empty.
    std::string pageFile(int slot) const { return download_.pageFile(slot + 1); }
    const ui::BarButtonItemPtr& leftButton() const { return leftButton_; }
    const ui::BarButtonItemPtr& rightButton() const { return rightButton_; }
    const ui::BarButtonItemPtr& actionButton() const { return actionButton_; }

private:
    std::shared_ptr<VornPhotoViewController> self();
    bool isPad() const;
    // The frame of slot `page` in the paging scroll view, `current` being the page in the middle.
    ui::Rect slotFrame(int page, int current) const;
    // Puts `view` into `slot` and shows that page's image when it has arrived.
    void placeInSlot(int slot, const std::shared_ptr<VornPhotoImageView>& view);
    // The view of `slot`: its own, a free one, or a new one.
    std::shared_ptr<VornPhotoImageView> viewForSlot(int slot);
    void pageArrived(int page, const base::Value& reply);
    bool pageFailed(int page, const std::string& code, const std::string& message);
    // Decodes the page of `slot` away from the run loop; its view shows it when done.
    void decodeSlot(int slot);
    void slotDecoded(int slot, std::uint64_t ticket, const ui::ImagePtr& image);
    // The picture of the largest zoom for the page view, made away from the run loop.
    void decodeZoomed(VornPhotoImageView& view);
    ui::ImagePtr shownPage() const;

    std::map<int, std::shared_ptr<VornPhotoImageView>> photoViews_;  // slot -> view
    std::map<int, std::uint64_t> decoding_;                           // slot -> its decode under way
    std::uint64_t decodeTicket_ = 0;
    std::shared_ptr<ui::ScrollView> scrollView_;
    int pageIndex_ = 0;
    bool rotating_ = false;
    bool barsHidden_ = false;
    ui::BarButtonItemPtr leftButton_, rightButton_, actionButton_;

    // The bars as found at the first appearance, put back when the viewer goes.
    bool storedOldStyles_ = false;
    int oldStatusBarStyle_ = 0;
    bool oldStatusBarHidden_ = false;
    ui::BarStyle oldNavBarStyle_ = ui::BarStyle::Default;
    bool oldNavBarTranslucent_ = false;
    std::optional<ui::Color> oldNavBarTintColor_;
    bool oldNavBarHidden_ = false;
    ui::BarStyle oldToolBarStyle_ = ui::BarStyle::Default;
    bool oldToolBarTranslucent_ = false;
    std::optional<ui::Color> oldToolBarTintColor_;
    bool oldToolBarHidden_ = true;

    PagedDownload download_{PagedDownload::PreviewPictures::OfDocAndText};
    std::string lbl_;
    int lastPage_ = 0;     // slot of the page last requested by paging
    int currentPage_ = 0;  // number of the page requested last
    int totalPage_ = 1;
    bool hasPages_ = false;
    bool loading_ = false;
};
