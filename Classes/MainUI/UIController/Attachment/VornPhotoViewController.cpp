/*
 * Shows a server-rendered document as a horizontally paging scroll view of VornPhotoImageView
 * pages. Pages are fetched one at a time through download_, and each page file is decoded on a
 * worker thread, reduced to the screen; a larger decode is asked for once a page is zoomed. Views
 * are kept in photoViews_ by 0-based slot (page number minus one). A move detaches views more than
 * one slot away, which are then reused for new slots, and decode results carry a ticket so only
 * the newest request for a slot lands. Moving onto the slot after the last page requested fetches
 * that page, and its arrival completes the move. Bar styles are saved on the first appearance and
 * restored when the screen goes.
 */
#include "Classes/MainUI/UIController/Attachment/VornPhotoViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Attachment/VornPhotoImageView.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Text.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/Pasteboard.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Toolbar.h"

namespace {

// A namespace-scope object, so it is constructed once during static initialisation, with open as
// the entry for the page image viewer kind.
const DKFieldEditorRegistrar registeredPageViewer(DKFieldEditorKind::PageImageViewer, &VornPhotoViewController::open);

// Slots are counted from 0 and so never past the largest page count.
constexpr int kMaxSlot = PagedDownload::kMaxPages;

constexpr double kBarFadeDuration = 0.3;
// Widths of the toolbar's two fixed spaces in the multi-page layout: the first before the left
// flexible space, the second between the two arrow buttons.
constexpr double kFixedSpaceLeft = 40;
constexpr double kFixedSpaceMiddle = 80;
}  // namespace

VornPhotoViewController::VornPhotoViewController() { setHidesBottomBarWhenPushed(true); }

// The registration made in viewDidLoad is keyed by this, so it must go before the controller does;
// its block holds only a weak pointer.
VornPhotoViewController::~VornPhotoViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<VornPhotoViewController> VornPhotoViewController::create() {
    return std::make_shared<VornPhotoViewController>();
}

// Valid only once the controller is owned by a shared_ptr, as create makes it; every weak pointer
// handed to a callback below comes from here.
std::shared_ptr<VornPhotoViewController> VornPhotoViewController::self() {
    return std::static_pointer_cast<VornPhotoViewController>(shared_from_this());
}

bool VornPhotoViewController::open(const DKFieldEditorContext& context) {
    // Whatever the opener says, this viewer shows the pages the server renders.
    DKFieldEditorContext preview = context;
    // A fileAttribute that is not an object is replaced by an empty one, so that the key below can
    // be set on it.
    if (!preview.fileAttribute.is_object()) preview.fileAttribute = base::Value::object();
    preview.fileAttribute["actionType"] = "preview";
    return DKFileViewer::open(preview, create());
}

bool VornPhotoViewController::isPad() const { return ui::Device::current().idiom() == ui::UserInterfaceIdiom::Pad; }

// ======================================================================== requests

namespace {

// The bytes of a page file, or nothing when it is empty or larger than a page may be.
std::optional<std::vector<std::uint8_t>> pageBytes(const std::string& path) {
    // The size is checked before reading, so an oversized file is never loaded. A missing size or
    // an empty file gives nothing, and a file of exactly kMaxPageBytes still passes.
    const auto size = base::Files::fileSize(path);
    if (!size || *size == 0 || *size > VornPhotoViewController::kMaxPageBytes) return std::nullopt;
    auto bytes = base::Files::readFile(path);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

// A full-size decode with no pixel limit, used for what leaves the viewer rather than for the
// screen; null when pageBytes refuses the file.
ui::ImagePtr VornPhotoViewController::decodePage(const std::string& path) {
    const auto bytes = pageBytes(path);
    return bytes ? ui::Image::fromData(*bytes) : nullptr;
}

// Holding the longer side to kMaxPageSide (as pagePicture does) therefore keeps width times height
// within the codecs' pixel budget; changing either constant alone stops the build.
static_assert(VornPhotoViewController::kMaxPageSide * VornPhotoViewController::kMaxPageSide ==
              static_cast<double>(gfx::kMaxDecodedPixels));

// Runs on a worker thread and takes only values, touching no controller state. The page header
// gives the source size, fittedFrame gives the page's points on screen, and the picture is decoded
// to those points times scale times zoom. For example, a 2000x3000 page in a 320x480 view at scale
// 2 fits to 320x480 points, so the target at zoom 1 is 640x960 pixels.
ui::ImagePtr VornPhotoViewController::pagePicture(const std::string& path, ui::Size view, double scale, double zoom) {
    const auto bytes = pageBytes(path);
    if (!bytes) return nullptr;
    const auto source = gfx::readPixelSize(bytes->data(), bytes->size());
    const auto fitted = source ? VornPhotoImageView::fittedFrame(ui::Size{static_cast<double>(source->width),
                                                                           static_cast<double>(source->height)},
                                                                  view, scale)
                               : std::nullopt;
    // Without a readable header, a laid-out view or a positive scale (the negated test also
    // catches NaN), the page is decoded whole.
    if (!fitted || !(scale > 0)) return ui::Image::fromData(*bytes);
    // No side longer than the codecs keep.
    double pixelsPerPoint = scale * std::max(1.0, zoom);
    // The longer fitted side times pixelsPerPoint must not pass kMaxPageSide, which by the
    // static_assert bounds the pixel count as well.
    pixelsPerPoint = std::min(pixelsPerPoint, kMaxPageSide / std::max(fitted->width(), fitted->height()));
    // Rounded to whole pixels, and at least 1, so that even a sliver of a page still has a pixel.
    const int width = std::max(1, static_cast<int>(std::lround(fitted->width() * pixelsPerPoint)));
    const int height = std::max(1, static_cast<int>(std::lround(fitted->height() * pixelsPerPoint)));
    // The codec reduces by a whole factor while it decodes; the rest is less than half again.
    gfx::DecodeLimits limits;
    limits.fitWidth = width;
    limits.fitHeight = height;
    auto image = ui::Image::fromData(*bytes, 1, limits);
    // A decode without pixels, or one that is not upright, is returned as the codec gave it; only
    // an upright bitmap is scaled further here.
    if (!image || !image->hasPixels() || image->orientation() != ui::ImageOrientation::Up) return image;
    // When either side is already at or under its target, no resample is done. Otherwise, in the
    // example the codec halves 2000x3000 to 1000x1500, which is scaled to exactly 640x960. At 2
    // pixels a point that is 320x480 points, the fitted frame.
    if (image->pixelWidth() <= width || image->pixelHeight() <= height) return image;
    return ui::Image::fromBitmap(image->bitmap().scaled(width, height), pixelsPerPoint);
}

void VornPhotoViewController::getDataFromServer() {
    getDataFromServer(1);
    const std::string fileName = base::textAt(fileAttribute(), "fileName");
    // The title text is the part after the last '/', or the whole name when it has none.
    lbl_ = fileName.find('/') == std::string::npos ? fileName : base::Files::lastPathComponent(fileName);
}

// currentPage_ records the last page number asked for. The handlers hold the viewer weakly, so a
// reply that comes after the viewer is gone is dropped.
void VornPhotoViewController::getDataFromServer(int page) {
    currentPage_ = page;
    std::weak_ptr<VornPhotoViewController> weakSelf = self();
    PagedDownload::Handlers handlers;
    handlers.arrived = [weakSelf](int arrived, const base::Value& reply) {
        if (auto viewer = weakSelf.lock()) viewer->pageArrived(arrived, reply);
    };
    handlers.failed = [weakSelf](int failed, const std::string& code, const std::string& message) {
        auto viewer = weakSelf.lock();
        // Reports false once the viewer is gone, and otherwise whatever pageFailed returns.
        return viewer && viewer->pageFailed(failed, code, message);
    };
    switch (download_.fetch(page, std::move(handlers))) {
        case PagedDownload::Fetch::Started: return;
        // When no temporary file can be made, the page fails as a server reply would, so the same
        // move can ask for it again.
        case PagedDownload::Fetch::NoFile: pageFailed(page, "100", "临时文件无法创建！"); return;
        case PagedDownload::Fetch::NotMissing:
            // Already here: the move that asked for it completes at once.
            if (download_.isKept(page)) pageArrived(page, base::Value());
            return;
    }
}

void VornPhotoViewController::pageArrived(int page, const base::Value& reply) {
    // Only the first reply names the page count; pages are placed by the number requested.
    if (!hasPages_) {
        // A count below 2 is not taken, and hasPages_ stays false, so a later reply may still set
        // it.
        if (const auto count = download_.readPageCount(reply); count && *count >= 2) {
            totalPage_ = *count;
            hasPages_ = true;
        }
    }
    const int slot = page - 1;
    // Example: with 4 pages, page 5 maps to slot 4, which is not below totalPage_, so the reply
    // only ends the loading state.
    if (slot >= totalPage_) {
        // A page past the end of the document: nothing to show it in.
        loading_ = false;
        return;
    }
    if (page == 1) {
        // The toolbar's arrows and the scroll width depend on totalPage_, so both are built only
        // after the count above has been read.
        setupToolbar();
        setupScrollViewContentSize();
    }
    // A view placed in the slot anew decodes its page; one already there is told now.
    auto view = photoViewAtSlot(slot);
    // This is read before loadScrollViewWithPage adds the view. A view placed anew through
    // placeInSlot already starts its own decode, so only a view that was already placed gets a
    // second decode.
    const bool placed = view && view->superview();
    loadScrollViewWithPage(slot);
    if (placed) decodeSlot(slot);
    setViewState();
    // This is the move that asked for the page. loading_ is still set here, and currentPage_ is
    // this page number, not this slot, so the move does not fetch again.
    if (pageIndex_ != slot) moveToPhotoAtIndex_animated(slot, false);
    // If the next page's file is not there yet, decodeSlot finds no path, and the view keeps the
    // placeholder until moving onto it asks for the page.
    loadScrollViewWithPage(page);  // the next page's slot, if any
    loading_ = false;
}

bool VornPhotoViewController::pageFailed(int page, const std::string& code, const std::string& message) {
    if (page >= 1) {
        // The page can be asked for again: moving onto its slot requests it once more.
        currentPage_ = page - 1;
        lastPage_ = -1;
        loading_ = false;
        if (page >= 2 && pageIndex_ > page - 2) moveToPhotoAtIndex_animated(page - 2, true);
    }
    DKErrorManagement::instance().doError_returnMessage(code, message);
    return true;
}

void VornPhotoViewController::decodeSlot(int slot) {
    const std::string path = download_.pageFile(slot + 1);
    auto view = photoViewAtSlot(slot);
    if (path.empty() || !view) return;
    // The ticket rises with every request, and decoding_ keeps only the newest one for each slot.
    // slotDecoded drops any result whose ticket no longer matches.
    const std::uint64_t ticket = ++decodeTicket_;
    decoding_[slot] = ticket;
    // The page is decoded for the paging scroll view's size, which every slot shares, falling back
    // to the view's own size when there is no scroll view.
    const ui::Size size = scrollView_ ? scrollView_->bounds().size : view->bounds().size;
    const double scale = ui::Device::current().scale();
    std::weak_ptr<VornPhotoViewController> weakSelf = self();
    base::RunLoop::main().runOnWorker([weakSelf, slot, ticket, path, size, scale] {
        ui::ImagePtr image = pagePicture(path, size, scale);
        base::RunLoop::main().post([weakSelf, slot, ticket, image = std::move(image)] {
            if (auto viewer = weakSelf.lock()) viewer->slotDecoded(slot, ticket, image);
        });
    });
}

// Results come back on the main loop. A view that was detached meanwhile is skipped, since
// enqueuing erased its ticket or it no longer has a superview.
void VornPhotoViewController::slotDecoded(int slot, std::uint64_t ticket, const ui::ImagePtr& image) {
    auto it = decoding_.find(slot);
    if (it == decoding_.end() || it->second != ticket) return;  // the slot moved on meanwhile
    decoding_.erase(it);
    auto view = photoViewAtSlot(slot);
    if (!view || !view->superview()) return;
    view->setPhoto(image);
    // Refreshes the bars, because the action button follows the shown page's loading state.
    setViewState();
}

void VornPhotoViewController::decodeZoomed(VornPhotoImageView& view) {
    // The page is the one of the slot holding the view (its tag says only whether it lies beside
    // the page shown).
    const auto slot = std::find_if(photoViews_.begin(), photoViews_.end(),
                                   [&view](const auto& entry) { return entry.second.get() == &view; });
    // A view that no longer sits in any slot (taken out by dequeuePhotoView) gets no zoomed
    // picture.
    if (slot == photoViews_.end() || !scrollView_) return;
    const std::string path = download_.pageFile(slot->first + 1);
    if (path.empty()) return;
    const ui::Size size = scrollView_->bounds().size;
    const double scale = ui::Device::current().scale();
    // The picture goes to the view only while it still shows the page it was made for.
    std::weak_ptr<ui::View> weakView = view.weak_from_this();
    // The photo is held only weakly. If the view is reset to its placeholder and the old photo is
    // let go, lock fails and the result is dropped.
    std::weak_ptr<ui::Image> shown = view.photo();
    base::RunLoop::main().runOnWorker([weakView, shown, path, size, scale] {
        // Decoded for the largest zoom, 3 times the screen's pixels, unless pagePicture's side cap
        // lowers it.
        ui::ImagePtr zoomed = pagePicture(path, size, scale, VornPhotoScrollView::kMaximumZoom);
        base::RunLoop::main().post([weakView, shown, zoomed = std::move(zoomed)] {
            auto view = std::static_pointer_cast<VornPhotoImageView>(weakView.lock());
            auto photo = shown.lock();
            if (view && photo && view->photo() == photo) view->setZoomedPhoto(zoomed);
        });
    });
}

// ======================================================================== slots

std::shared_ptr<VornPhotoImageView> VornPhotoViewController::photoViewAtSlot(int slot) const {
    auto it = photoViews_.find(slot);
    return it == photoViews_.end() ? nullptr : it->second;
}

// Page p sits at p widths, shifted one kPageGap further away when it lies after or before the
// current page. Example: width 320, current 2: slot 3 at 960 plus the gap, slot 1 at 320 minus it,
// slot 2 exactly at 640, its paging offset.
ui::Rect VornPhotoViewController::slotFrame(int page, int current) const {
    const ui::Size s = scrollView_ ? scrollView_->bounds().size : ui::Size{};
    double x = s.width * page;
    if (page > current) x += kPageGap;
    if (page < current) x -= kPageGap;
    return ui::Rect{x, 0, s.width, s.height};
}

// Every view that enters a slot goes through here: it is mapped and tagged, its zoom request is
// wired to this viewer, it is cleared of any earlier page, and its own page is decoded.
void VornPhotoViewController::placeInSlot(int slot, const std::shared_ptr<VornPhotoImageView>& view) {
    photoViews_[slot] = view;
    view->setTag(slot);
    std::weak_ptr<VornPhotoViewController> weakSelf = self();
    view->setZoomedPhotoWanted([weakSelf](VornPhotoImageView& page) {
        if (auto viewer = weakSelf.lock()) viewer->decodeZoomed(page);
    });
    // A view that showed another page shows nothing of it here.
    view->resetToPlaceholder();
    // This matters when decodeSlot returns early without a file: any older decode for this slot
    // then finds no ticket and is dropped.
    decoding_.erase(slot);
    decodeSlot(slot);
}

std::shared_ptr<VornPhotoImageView> VornPhotoViewController::viewForSlot(int slot) {
    if (auto view = photoViewAtSlot(slot)) {
        // A view that left the screen let go of its page: show it again from its file.
        if (!view->superview()) placeInSlot(slot, view);
        return view;
    }
    // A detached view of another slot is reused before a new one is built. dequeuePhotoView
    // removes its old entry, and placeInSlot files it under this slot.
    auto view = dequeuePhotoView();
    if (!view) {
        const ui::Size s = scrollView_ ? scrollView_->bounds().size : ui::Size{};
        view = VornPhotoImageView::create(ui::Rect{0, 0, s.width, s.height});
    }
    placeInSlot(slot, view);
    return view;
}

void VornPhotoViewController::loadScrollViewWithPage(int page) {
    // Out-of-range slots do nothing, including every slot while totalPage_ is below 1.
    if (page < 0 || page >= totalPage_ || !scrollView_) return;
    auto view = viewForSlot(page);
    if (!view->superview()) scrollView_->addSubview(view);
    view->setFrame(slotFrame(page, pageIndex_));
}

void VornPhotoViewController::layoutScrollViewSubviews() {
    const int c = currentPhotoIndex();
    // The window runs from one page before the centre to two after. At most one missing view is
    // loaded per call, and the return leaves the rest of the frames to later calls.
    for (int p = c - 1; p <= c + 2; ++p) {
        if (p < 0 || p >= totalPage_) continue;
        auto view = photoViewAtSlot(p);
        if (!view || !view->superview()) {
            loadScrollViewWithPage(p);
            return;
        }
        const ui::Rect target = slotFrame(p, c);
        // Only frames that differ are animated, over 0.1 s.
        if (!(view->frame() == target)) ui::animate(0.1, [view, target] { view->setFrame(target); });
    }
}

void VornPhotoViewController::enqueuePhotoViewAtIndex(int index) {
    for (auto& [slot, view] : photoViews_) {
        // Example: for index 5, slots 4 to 6 stay and take tag 0, while slots 3 and 7 are
        // detached. Detached views stay in photoViews_, so dequeuePhotoView can find them for
        // reuse.
        if (slot < index - 1 || slot > index + 1) {
            if (!view->superview()) continue;
            // A decode still running for the slot would otherwise land on a view that has left the
            // screen.
            decoding_.erase(slot);
            view->prepareForReuse();
            view->removeFromSuperview();
            view->resetToPlaceholder();  // its pixels go with it
        } else {
            view->setTag(0);
        }
    }
}

std::shared_ptr<VornPhotoImageView> VornPhotoViewController::dequeuePhotoView() {
    // Takes the first detached view in slot order. The entry is erased, so the view belongs to no
    // slot until the caller places it.
    for (auto it = photoViews_.begin(); it != photoViews_.end(); ++it) {
        if (it->second->superview()) continue;
        auto view = it->second;
        view->setTag(it->first);
        photoViews_.erase(it);
        return view;
    }
    return nullptr;
}

int VornPhotoViewController::centerPhotoIndex() const {
    if (!scrollView_) return 0;
    const double w = scrollView_->frame().width();
    if (!(w > 0)) return 0;
    // Rounds to the slot holding the viewport's centre. With w 320, an offset of 0 or 159 gives 0
    // and an offset of 160 gives 1. Bounces past the first page give -1, which callers check
    // against the range.
    const double index = std::floor((scrollView_->contentOffset().x - w / 2) / w) + 1;
    return static_cast<int>(std::clamp(index, -1.0, static_cast<double>(kMaxSlot)));
}

void VornPhotoViewController::setupScrollViewContentSize() {
    if (!scrollView_) return;
    // Uses the root view's bounds, which the scroll view follows through its autoresizing mask.
    const ui::Size b = view()->bounds().size;
    const ui::Size size{b.width * totalPage_, b.height};
    if (!(scrollView_->contentSize() == size)) scrollView_->setContentSize(size);
}

void VornPhotoViewController::setViewState() {
    if (leftButton_) leftButton_->setEnabled(pageIndex_ > 0);
    if (rightButton_) rightButton_->setEnabled(pageIndex_ + 1 < totalPage_);
    if (actionButton_) {
        // Uses the page under the scroll centre rather than pageIndex_.
        auto shown = photoViewAtSlot(centerPhotoIndex());
        actionButton_->setEnabled(shown && !shown->isLoading());
    }
    if (totalPage_ < 2) {
        setTitle(lbl_);
    } else {
        char head[64];
        // Example: pageIndex_ 0 of 5 pages gives "1 of 5 " followed by the file name.
        std::snprintf(head, sizeof head, "%d of %d ", pageIndex_ + 1, totalPage_);
        setTitle(head + lbl_);
    }
}

// ======================================================================== moving

void VornPhotoViewController::moveToPhotoAtIndex_animated(int index, bool animated) {
    if (index < 0 || index >= totalPage_ || !scrollView_) {
        base::log("VornPhotoViewController: Photo index passed out of bounds");
        return;
    }
    // The slot right after the last page requested: fetch that page; its arrival completes the move.
    if (index != lastPage_ && !loading_ && index == currentPage_ && index < totalPage_) {
        loading_ = true;
        lastPage_ = index;
        getDataFromServer(currentPage_ + 1);
        setBarsHidden_animated(true, true);
        return;
    }
    // pageIndex_ is set first because slotFrame reads it when loading. Views are enqueued before
    // loading so that ones freed here can be reused for the target slot.
    pageIndex_ = index;
    setViewState();
    enqueuePhotoViewAtIndex(index);
    loadScrollViewWithPage(index);
    // Offset of the page's own slot, which is its width times its index, with no gap.
    const ui::Point target{slotFrame(index, index).x(), 0};
    if (!(scrollView_->contentOffset() == target)) scrollView_->setContentOffset(target, animated);
    for (int neighbour : {index + 1, index - 1}) {
        auto view = photoViewAtSlot(neighbour);
        if (!view) continue;
        // One gap beside the page shown, however the viewer came to it (the toolbar moves
        // without a scroll that would lay the neighbours out).
        if (view->superview()) view->setFrame(slotFrame(neighbour, index));
        view->killScrollViewZoom();
    }
}

void VornPhotoViewController::moveForward() {
    // Counts from the page under the scroll centre, not pageIndex_; a step past either end is
    // ignored.
    const int index = centerPhotoIndex() + 1;
    if (index < totalPage_) moveToPhotoAtIndex_animated(index, false);
}

void VornPhotoViewController::moveBack() {
    const int index = centerPhotoIndex() - 1;
    if (index >= 0) moveToPhotoAtIndex_animated(index, false);
}

void VornPhotoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const int k = centerPhotoIndex();
    // Rotation is skipped because its content size changes move the offset. Otherwise this runs
    // only when the centre crosses into another slot.
    if (k < 0 || k >= totalPage_ || k == pageIndex_ || rotating_) return;
    setBarsHidden_animated(true, true);
    pageIndex_ = k;
    setViewState();
    // While a finger still drags, neighbours are left where they are; they are laid out once it
    // lifts.
    if (!scrollView.isTracking()) layoutScrollViewSubviews();
}

void VornPhotoViewController::scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) {
    (void)scrollView;
    // A finger that lifts at rest settles here as a swipe does when it comes to rest.
    if (decelerate) return;
    const int k = centerPhotoIndex();
    if (k >= 0 && k < totalPage_) moveToPhotoAtIndex_animated(k, false);
}

void VornPhotoViewController::scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) {
    (void)scrollView;
    // Lays the neighbours out around the new centre before the scroll comes to rest.
    layoutScrollViewSubviews();
}

void VornPhotoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    (void)scrollView;
    const int k = centerPhotoIndex();
    if (k >= 0 && k < totalPage_) moveToPhotoAtIndex_animated(k, true);
}

// ======================================================================== bars

void VornPhotoViewController::setupToolbar() {
    // Each button gets a weak owner along with an action that captures this. The items are rebuilt
    // on every arrival of page 1.
    auto weakSelf = std::weak_ptr<void>(self());
    if (!isPad()) ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent, true);
    actionButton_ = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Action, weakSelf,
                                                      [this](ui::BarButtonItem&) { actionButtonHit(); });
    actionButton_->setImage(ui::Image::named(kActionImage));
    auto flexible = [] { return ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FlexibleSpace); };
    auto fixed = [](double width) {
        auto space = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FixedSpace);
        space->setWidth(width);
        return space;
    };
    // A single page gets only the action button, pushed right. With more pages, the arrows sit
    // between two flexible spaces and are spaced by fixed widths.
    if (totalPage_ < 2) {
        setToolbarItems({flexible(), actionButton_});
    } else {
        leftButton_ = ui::BarButtonItem::withImage(ui::Image::named(kLeftImage), ui::BarButtonItemStyle::Plain, weakSelf,
                                                   [this](ui::BarButtonItem&) { moveBack(); });
        rightButton_ = ui::BarButtonItem::withImage(ui::Image::named(kRightImage), ui::BarButtonItemStyle::Plain,
                                                    weakSelf, [this](ui::BarButtonItem&) { moveForward(); });
        setToolbarItems({fixed(kFixedSpaceLeft), flexible(), leftButton_, fixed(kFixedSpaceMiddle), rightButton_,
                         flexible(), actionButton_});
    }
    if (isPad())
        navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
            kDoneTitle, ui::BarButtonItemStyle::Done, weakSelf,
            [this](ui::BarButtonItem&) { dismissViewController(true); }));
}

void VornPhotoViewController::setStatusBarHidden_animated(bool hidden, bool animated) {
    // The pad leaves the status bar alone.
    if (isPad()) return;
    ui::Application::shared().setStatusBarHidden(hidden, animated);
}

void VornPhotoViewController::setBarsHidden_animated(bool hidden, bool animated) {
    // Hiding when already hidden returns early; showing is always applied.
    if (hidden && barsHidden_) return;
    auto nav = navigationController();
    if (isPad()) {
        if (nav) {
            // On the pad the bars fade by alpha and keep their place in the layout, while on the
            // phone they are hidden.
            const double alpha = hidden ? 0 : 1;
            auto apply = [nav, alpha] {
                nav->navigationBar()->setAlpha(alpha);
                nav->toolbar()->setAlpha(alpha);
            };
            if (animated)
                ui::animate(kBarFadeDuration, 0, ui::AnimationOption::CurveEaseInOut, apply);
            else
                apply();
        }
    } else {
        setStatusBarHidden_animated(hidden, animated);
        if (nav) {
            nav->setNavigationBarHidden(hidden, animated);
            nav->setToolbarHidden(hidden, animated);
        }
    }
    // Recorded even without a navigation controller, so that the next toggle flips it.
    barsHidden_ = hidden;
}

void VornPhotoViewController::toggleBarsNotification() { setBarsHidden_animated(!barsHidden_, true); }

// ======================================================================== page actions

void VornPhotoViewController::actionButtonHit() {
    std::vector<std::string> buttons{kSaveTitle, kCopyTitle};
    // Email is offered only when the device can send mail, and the pad's sheet gets no cancel
    // button.
    if (svc::MailComposer::canSendMail()) buttons.emplace_back(kEmailTitle);
    auto sheet = ui::ActionSheet::create("", self(), isPad() ? std::nullopt : std::optional<std::string>(kCancelTitle),
                                         std::nullopt, std::move(buttons));
    sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
    sheet->showInView(view());
    // The bars stay hidden while the sheet is up; clickedButtonAtIndex shows them again.
    setBarsHidden_animated(true, true);
}

void VornPhotoViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    setBarsHidden_animated(false, true);
    if (index == sheet.cancelButtonIndex()) return;
    // Matched by title because the indices shift when Email or the cancel button is absent.
    const std::string title = sheet.buttonTitleAtIndex(index);
    if (title == kSaveTitle) savePhoto();
    else if (title == kCopyTitle) copyPhoto();
    else if (title == kEmailTitle) emailPhoto();
}

// The view shows the page reduced to the screen; what leaves the viewer is the page itself.
ui::ImagePtr VornPhotoViewController::shownPage() const { return decodePage(pageFile(pageIndex_)); }

void VornPhotoViewController::savePhoto() {
    // Nothing is saved when the page file cannot be read or decoded.
    if (auto image = shownPage()) svc::PhotoAlbum::saved().writeImage(image);
}

namespace {
std::string pngOf(const ui::ImagePtr& image) {
    // An empty string stands for nothing to copy or attach.
    if (!image || !image->hasPixels()) return {};
    const gfx::Bytes png = gfx::encodePng(image->bitmap());
    return std::string(png.begin(), png.end());
}
}  // namespace

void VornPhotoViewController::copyPhoto() {
    std::string png = pngOf(shownPage());
    if (!png.empty()) svc::Pasteboard::general().setData(std::move(png), kPasteboardType);
}

void VornPhotoViewController::emailPhoto() {
    auto composer = svc::MailComposer::create();
    composer->setMailComposeDelegate(std::static_pointer_cast<svc::MailComposerDelegate>(self()));
    composer->setSubject(kMailSubject);
    std::string png = pngOf(shownPage());
    // The composer opens even when no attachment could be made.
    if (!png.empty()) composer->addAttachmentData(std::move(png), "image/png", kMailFileName);
    presentViewController(composer, true);
}

void VornPhotoViewController::mailComposeDidFinish(svc::MailComposer& composer, svc::MailComposeResult result,
                                                   const std::optional<svc::Error>& error) {
    (void)error;
    composer.dismissViewController(true);
    // Only a failed send is reported; cancelled, saved and sent close silently.
    if (result == svc::MailComposeResult::Failed) ui::AlertView::create("", kMailFailedMessage, {}, "OK")->show();
}

// ======================================================================== the screen

void VornPhotoViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::black());
    setWantsFullScreenLayout(true);
    // The scroll view is made only once, however often this runs.
    if (!scrollView_) {
        scrollView_ = ui::ScrollView::create(root->bounds());
        scrollView_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self()));
        scrollView_->setAutoresizingMask(ui::AutoresizingAll);
        scrollView_->setMultipleTouchEnabled(true);
        scrollView_->setScrollEnabled(true);
        scrollView_->setDirectionalLockEnabled(true);
        scrollView_->setCanCancelContentTouches(true);
        scrollView_->setDelaysContentTouches(true);
        scrollView_->setClipsToBounds(true);
        scrollView_->setAlwaysBounceHorizontal(true);
        scrollView_->setBounces(true);
        // Paging steps by the scroll view's width, which is the stride slotFrame uses for each
        // slot.
        scrollView_->setPagingEnabled(true);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setShowsVerticalScrollIndicator(false);
        scrollView_->setBackgroundColor(root->backgroundColor());
        root->addSubview(scrollView_);
    }
    std::weak_ptr<VornPhotoViewController> weakSelf = self();
    // Accepts the toggle from any sender (no object), so any page's single tap reaches it. The
    // registration is keyed by this and removed in the destructor.
    base::NotificationCenter::defaultCenter().addObserver(
        this, VornPhotoScrollView::kToggleBarsNotification, nullptr, [weakSelf](const base::Notification&) {
            if (auto viewer = weakSelf.lock()) viewer->toggleBarsNotification();
        });
    // The platform bar's back button would show another screen's title: go back by our own.
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        kBackTitle, ui::BarButtonItemStyle::Plain, std::weak_ptr<void>(self()), [this](ui::BarButtonItem&) {
            if (auto nav = navigationController()) nav->popViewController(true);
        }));
    if (isPad()) {
        if (auto nav = navigationController()) {
            // On the pad the bars start out invisible, by alpha.
            nav->navigationBar()->setAlpha(0);
            nav->toolbar()->setAlpha(0);
        }
        enqueuePhotoViewAtIndex(0);
        setViewState();
    }
    // This does nothing until totalPage_ is at least 1.
    loadScrollViewWithPage(0);
}

void VornPhotoViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    auto nav = navigationController();
    auto& app = ui::Application::shared();
    // Saved only on the first appearance with a navigation controller, so later appearances, which
    // see this screen's own styles, never overwrite what is restored.
    if (nav && !storedOldStyles_) {
        storedOldStyles_ = true;
        oldStatusBarStyle_ = static_cast<int>(app.statusBarStyle());
        oldStatusBarHidden_ = app.isStatusBarHidden();
        oldNavBarStyle_ = nav->navigationBar()->barStyle();
        oldNavBarTranslucent_ = nav->navigationBar()->isTranslucent();
        oldNavBarTintColor_ = nav->navigationBar()->tintColor();
        oldNavBarHidden_ = nav->isNavigationBarHidden();
        oldToolBarStyle_ = nav->toolbar()->barStyle();
        oldToolBarTranslucent_ = nav->toolbar()->isTranslucent();
        oldToolBarTintColor_ = nav->toolbar()->tintColor();
        oldToolBarHidden_ = nav->isToolbarHidden();
    }
    if (nav) {
        if (nav->isToolbarHidden()) nav->setToolbarHidden(false, animated);
        // The client's stack keeps the platform bar hidden; this screen is left through it.
        if (nav->isNavigationBarHidden() && !barsHidden_) nav->setNavigationBarHidden(false, animated);
        nav->navigationBar()->setTintColor(std::nullopt);
        nav->navigationBar()->setBarStyle(ui::BarStyle::Black);
        nav->navigationBar()->setTranslucent(true);
        nav->toolbar()->setTintColor(std::nullopt);
        nav->toolbar()->setBarStyle(ui::BarStyle::Black);
        nav->toolbar()->setTranslucent(true);
    }
    setupScrollViewContentSize();
    // Puts the current page back on its offset and slots after the content size above.
    moveToPhotoAtIndex_animated(pageIndex_, false);
}

void VornPhotoViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    auto nav = navigationController();
    // Without saved styles there is nothing to restore.
    if (!nav || !storedOldStyles_) return;
    auto& app = ui::Application::shared();
    nav->navigationBar()->setBarStyle(oldNavBarStyle_);
    nav->navigationBar()->setTintColor(oldNavBarTintColor_);
    nav->navigationBar()->setTranslucent(oldNavBarTranslucent_);
    // Alpha back to 1 undoes the pad's fades.
    nav->navigationBar()->setAlpha(1);
    nav->setNavigationBarHidden(oldNavBarHidden_, animated);
    app.setStatusBarStyle(static_cast<ui::StatusBarStyle>(oldStatusBarStyle_), animated);
    app.setStatusBarHidden(oldStatusBarHidden_, animated);
    nav->toolbar()->setBarStyle(oldToolBarStyle_);
    nav->toolbar()->setTintColor(oldToolBarTintColor_);
    nav->toolbar()->setTranslucent(oldToolBarTranslucent_);
    nav->toolbar()->setAlpha(1);
    nav->setToolbarHidden(oldToolBarHidden_, animated);
}

bool VornPhotoViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const {
    // The phone refuses only upside-down portrait.
    return isPad() || o != ui::InterfaceOrientation::PortraitUpsideDown;
}

void VornPhotoViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation o, double duration) {
    (void)duration;
    // Keeps scrollViewDidScroll from taking the offset changes of the turn as page moves.
    rotating_ = true;
    if (ui::isLandscape(o) && scrollView_) {
        const ui::Size screen = ui::Device::current().screenSize();
        // Takes the screen's height as the page width and its width as the height. Example: a
        // 320x480 screen with 4 pages gives 1920x320.
        scrollView_->setContentSize(ui::Size{screen.height * totalPage_, screen.width});
    }
    for (auto& [slot, view] : photoViews_)
        if (slot != pageIndex_) view->setHidden(true);
}

void VornPhotoViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation o, double duration) {
    (void)duration;
    // Every view in photoViews_, including detached ones, relays out for the new orientation.
    for (auto& [slot, view] : photoViews_) view->rotateToOrientation(o);
}

void VornPhotoViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    (void)from;
    // Recomputed from the root bounds in both orientations, after willRotateToInterfaceOrientation
    // set only the landscape one.
    setupScrollViewContentSize();
    moveToPhotoAtIndex_animated(pageIndex_, false);
    // Every page in the scroll view to its slot of the new width (not only the one shown, which
    // the move placed), its picture made again for the new size.
    for (auto& [slot, view] : photoViews_) {
        if (!view->superview()) continue;
        view->setFrame(slotFrame(slot, pageIndex_));
        decodeSlot(slot);
    }
    for (auto& [slot, view] : photoViews_) view->setHidden(false);
    // Lets scrolling move pages again only after every view is back in its slot.
    rotating_ = false;
}
