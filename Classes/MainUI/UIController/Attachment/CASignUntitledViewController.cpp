/*
 * Implements the signature screen: a drawing pad (SignedView) between the title bar and a toolbar
 * with settings and clear buttons, and an upload button in the title bar. viewDidLoad builds the
 * views, and layoutPadAndToolbar places them again each time the screen appears. Upload goes
 * through saveScreen: the pad is rendered, white becomes transparent, the picture is encoded as a
 * PNG and written to the temporary folder, and the file's name and path go to the
 * DKAttachmentReceiver directly below this screen in the navigation stack. The screen then pops
 * itself in every case where it has a navigation controller.
 */
#include "Classes/MainUI/UIController/Attachment/CASignUntitledViewController.h"

#include <algorithm>
#include <cstdio>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/SignedSettingController.h"
#include "Classes/MainUI/UIController/Attachment/SignedView.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TempFile.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Toolbar.h"

namespace {

// Registers the screen under its class name with two factories: one returns a DKViewController and
// ignores its int argument, the other returns a plain ui::ViewController.
const DKClassRegistrar<CASignUntitledViewController> registeredSignature(
    "CASignUntitledViewController",
    [](int) -> std::shared_ptr<DKViewController> { return CASignUntitledViewController::create(); },
    []() -> std::shared_ptr<ui::ViewController> { return CASignUntitledViewController::create(); });

}  // namespace

CASignUntitledViewController::CASignUntitledViewController() { setHidesBottomBarWhenPushed(true); }

bool CASignUntitledViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const {
    return false;
}

void CASignUntitledViewController::viewDidLoad() {
    DKViewController::viewDidLoad();
    setTitle(kTitle);
    if (navigationBar() && navigationBar()->tilteLabel()) navigationBar()->tilteLabel()->setText(kTitle);
    rightBarButton_withStyle_selector(kUploadTitle, 2, &CASignUntitledViewController::sendAction);

    const double w = width(), h = height();
    // The toolbar's first frame is provisional; layoutPadAndToolbar sets its final frame below.
    auto toolbar = ui::Toolbar::create(ui::Rect{0, h - kToolbarHeight, w, kToolbarHeight});
    toolbar->setBarStyle(ui::BarStyle::Default);
    toolbar->sizeToFit();
    toolbar->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());
    // At the foot, and the pad above it, whatever the screen's height becomes (a tab bar below
    // the stack gives its room up after the screen has appeared).
    toolbar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    toolbar->setTag(kToolbarTag);
    // The bar items hold only a weak owner, while their actions call through a raw this.
    std::weak_ptr<void> self = shared_from_this();
    // The lambda captures self by reference, so it is only valid while viewDidLoad runs, which is
    // where it is called.
    auto item = [&](const char* title, void (CASignUntitledViewController::*action)()) {
        return ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, self,
                                            [this, action](auto&) { (this->*action)(); });
    };
    toolbar->setItems({item(kSettingTitle, &CASignUntitledViewController::signedSetting),
                       ui::BarButtonItem::flexibleSpace(), item(kCleanTitle, &CASignUntitledViewController::cleanScreen)},
                      false);
    clientView()->addSubview(toolbar);

    // The pad starts with an empty frame because layoutPadAndToolbar sizes it from the title bar
    // and toolbar just after.
    signedView_ = SignedView::initWithFrame({});
    signedView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    clientView()->addSubview(signedView_);
    layoutPadAndToolbar();
    // The title bar stays in front of the pad.
    if (navigationBar()) clientView()->bringSubviewToFront(navigationBar().get());
}

void CASignUntitledViewController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    // Laid out again on each appearance, because the screen's height can change after it loads.
    layoutPadAndToolbar();
}

void CASignUntitledViewController::layoutPadAndToolbar() {
    const double w = width(), h = height();
    if (auto toolbar = clientView() ? clientView()->viewWithTag(kToolbarTag) : nullptr)
        toolbar->setFrame(ui::Rect{0, h - kToolbarHeight, w, kToolbarHeight});
    // Below the title bar: a stroke there would be hidden, and the picture would carry its band.
    const double top = navigationBar() ? navigationBar()->frame().maxY() : 0;
    // Worked example: with h 480 and a title bar ending at 64, the pad is 480 − 36 − 64 = 380
    // tall; if the bar reaches past the toolbar the height is clamped to 0 rather than going
    // negative.
    if (signedView_) signedView_->setFrame(ui::Rect{0, top, w, std::max(0.0, h - kToolbarHeight - top)});
}

void CASignUntitledViewController::sendAction() {
    if (signedView_) saveScreen(*signedView_);
}

void CASignUntitledViewController::signedSetting() {
    if (auto nav = navigationController()) nav->pushViewController(SignedSettingController::create(), true);
}

void CASignUntitledViewController::cleanScreen() {
    if (signedView_) signedView_->cleanAll();
}

void CASignUntitledViewController::saveScreen(SignedView& pad) {
    // Holds this screen alive until the pop at the end, which can release the stack's reference to
    // it.
    auto keep = shared_from_this();
    auto nav = navigationController();
    // The receiver is the screen directly below this one.
    std::shared_ptr<ui::ViewController> below;
    if (nav) {
        const auto& stack = nav->viewControllers();
        auto it = std::find(stack.begin(), stack.end(), keep);
        // When this screen is at the bottom of the stack or not in it, there is no receiver:
        // nothing is written, and the screen only pops.
        if (it != stack.end() && it != stack.begin()) below = *(it - 1);
    }
    auto* receiver = dynamic_cast<DKAttachmentReceiver*>(below.get());

    // getUploadFileName is asked first, so a form that refuses never gets a file written for it.
    if (receiver && receiver->getUploadFileName()) {
        // Rendered at scale 1, so the PNG has the pad's size in points.
        const gfx::Bitmap image = paint::render(pad, 1);
        const std::string name = signatureFileName(base::Clock::now());
        const gfx::Bytes png = gfx::encodePng(imageBlackToTransparent(image));
        const std::string path = base::Files::appendPathComponent(base::Paths::tmpDir(), name);
        std::string error;
        // A new private file renamed over the old one: an older signature of this name is replaced,
        // and a link in its place is replaced, not followed.
        if (auto file = base::TempFile::write(name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                                              &error)) {
            base::debugLog(path + " save ok!");
            // The receiver gets the bare name as its cache file and the written file's full path
            // as its data.
            receiver->setCacheFile(name);
            receiver->setFileData(file->path());
            // After release the file is no longer removed by TempFile, so it stays on disk for the
            // form to upload.
            file->release();  // the form's now
        } else {
            // Nothing handed in: the form ends its upload when the location arrives.
            base::log(path + " save failed, error:" + error);
            // Error code "99" goes with the save-failed message; the screen still pops below.
            DKErrorManagement::instance().doError_returnMessage("99", kSaveFailedMessage);
        }
    }
    if (nav) nav->popViewController(true);
}

gfx::Bitmap CASignUntitledViewController::imageBlackToTransparent(const gfx::Bitmap& image) {
    // Works on a copy, so the rendered picture is unchanged.
    gfx::Bitmap out = image;
    std::uint8_t* p = out.data();
    // Assumes four bytes per pixel with no row padding; a negative height counts as 0, so no pixel
    // is touched.
    const std::size_t count = static_cast<std::size_t>(out.width()) * static_cast<std::size_t>(std::max(out.height(), 0));
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        // Only pure white (255, 255, 255) becomes transparent; every other pixel, near-white
        // included, is made fully opaque with its colour channels untouched.
        const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        p[3] = white ? 0 : 255;
    }
    return out;
}

std::string CASignUntitledViewController::signatureFileName(base::TimePoint now) {
    // The stored name is used only when DravikServerStreamDAO accepts it as an attachment file
    // name.
    if (auto stored = base::UserDefaults::standard().stringForKey(SignedView::kFileNameKey);
        stored && DravikServerStreamDAO::isAttachmentFileName(*stored))
        return *stored;
    const base::DateComponents c = base::dateComponents(now);
    char buf[64];
    // Each field after the year is padded to two digits, so month 3 and hour 7 give "03" and "07",
    // and the name is always "signedFile" plus 14 digits plus ".png" for a four-digit year.
    std::snprintf(buf, sizeof buf, "signedFile%d%02d%02d%02d%02d%02d.png", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return buf;
}
