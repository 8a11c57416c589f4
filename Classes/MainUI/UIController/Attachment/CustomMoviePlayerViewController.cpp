/*
 * Shows a movie over the screen that asked for it. loadView builds a black page with the first
 * frame of the movie (or its name) and a bar with done and play buttons. readyPlayer creates the
 * svc::MoviePlayer and subscribes to its load-state and finish notifications. When the load state
 * becomes known, moviePlayerLoadStateChanged puts the player's view behind the page and starts
 * playing. moviePlayBackDidFinish restores the status bar, posts kDidFinishNotification and
 * dismisses the screen, while finished_ keeps this from running twice.
 */
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"

#include <fstream>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/Font.h"

namespace {

// Lets the screen be created by class name from a file path.
const DKClassRegistrar<CustomMoviePlayerViewController> registeredCustomMoviePlayerViewController(
    "CustomMoviePlayerViewController", [](std::string path) -> std::shared_ptr<ui::ViewController> {
        return CustomMoviePlayerViewController::initWithPath(path);
    });

// A movie file of the device, presented over the screen that asked, then made ready to play.
const DKFieldEditorRegistrar registeredLocalMoviePlayer(DKFieldEditorKind::LocalMoviePlayer,
                                                        [](const DKFieldEditorContext& context) {
    // No screen to present over means the editor reports false and no player is made.
    auto screen = context.form.lock();
    if (!screen) return false;
    auto player = CustomMoviePlayerViewController::initWithPath(context.localPath);
    screen->presentViewController(player, true);
    // readyPlayer runs after presentation and loads the view itself, so the player's view always
    // has a page to go into.
    player->readyPlayer();
    return true;
});

// The path of a file address (percent escapes decoded); "" for any other address.
std::string localPath(const std::string& url) {
    if (!base::hasScheme(url, "file")) return url.find("://") == std::string::npos ? url : std::string();
    auto parsed = base::parseUrl(url);
    // An escape that does not decode keeps the raw path instead of failing.
    return parsed ? base::percentDecode(parsed->path).value_or(parsed->path) : std::string();
}

}  // namespace

CustomMoviePlayerViewController::CustomMoviePlayerViewController(std::string movieURL) : movieURL_(std::move(movieURL)) {}

CustomMoviePlayerViewController::~CustomMoviePlayerViewController() { stopObserving(); }

std::shared_ptr<CustomMoviePlayerViewController> CustomMoviePlayerViewController::initWithPath(const std::string& path) {
    return std::make_shared<CustomMoviePlayerViewController>(FileViewController::fileURLForPath(path));
}

std::shared_ptr<CustomMoviePlayerViewController> CustomMoviePlayerViewController::initWithURL(const std::string& url) {
    return std::make_shared<CustomMoviePlayerViewController>(url);
}

// ---- the view ----

void CustomMoviePlayerViewController::loadView() {
    // The application frame: the screen, in the window's orientation, without the status bar.
    const ui::Rect screen = screenBounds();
    const double bar = ui::Application::shared().statusBarHeight();
    const ui::Rect frame{0, bar, screen.width(), screen.height() - bar};
    auto root = ui::View::create(frame);
    root->setBackgroundColor(ui::Color::black());

    // The first frame, or the placeholder: the movie's name on black.
    frameView_ = ui::ImageView::create();
    frameView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(frameView_);
    const std::string path = localPath(movieURL_);
    // Only a local file is probed for a frame; a remote movie shows its name instead.
    if (!path.empty()) frameView_->setImage(firstFrame(path));
    nameLabel_ = ui::Label::create();
    nameLabel_->setTextColor(ui::Color::whiteColor());
    nameLabel_->setBackgroundColor(ui::Color::clear());
    nameLabel_->setTextAlignment(ui::TextAlignment::Center);
    nameLabel_->setFont(ui::Font::system(16));
    std::string name = base::Files::lastPathComponent(path.empty() ? movieURL_ : path);
    nameLabel_->setText(name);
    // The name shows only when no first frame was found.
    nameLabel_->setHidden(frameView_->image() != nullptr);
    root->addSubview(nameLabel_);

    controls_ = ui::View::create();
    controls_->setBackgroundColor(ui::Color::white(0, 0.6));
    doneButton_ = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{8, 7, 60, 30});
    doneButton_->setTitle(kDoneTitle, ui::ControlState::Normal);
    // The buttons target a raw this, so they rely on the controller living as long as its view.
    doneButton_->addTarget(this, ui::ControlEvent::TouchUpInside, &CustomMoviePlayerViewController::doneButtonClick);
    controls_->addSubview(doneButton_);
    playButton_ = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{0, 7, 60, 30});
    playButton_->addTarget(this, ui::ControlEvent::TouchUpInside, &CustomMoviePlayerViewController::playButtonClick);
    controls_->addSubview(playButton_);
    root->addSubview(controls_);
    setView(root);
    // Lays out from the frame just built, because the root view's bounds are not read back here.
    layoutPlayer(frame.width(), frame.height());
    refreshPlayButton();
}

void CustomMoviePlayerViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    ui::ViewController::didRotateFromInterfaceOrientation(from);
    if (isViewLoaded()) layoutPlayer(view()->bounds().width(), view()->bounds().height());
}

void CustomMoviePlayerViewController::layoutPlayer(double width, double height) {
    // The player's view is sized only once it sits in this screen's root, which happens when the
    // load state becomes known.
    if (mp_ && isViewLoaded() && mp_->view()->superview() == view())
        mp_->view()->setFrame(ui::Rect{0, 0, width, height});
    if (frameView_) frameView_->setFrame(ui::Rect{0, 0, width, height - kControlsHeight});
    if (nameLabel_) nameLabel_->setFrame(ui::Rect{10, (height - kControlsHeight) / 2 - 12, width - 20, 24});
    if (controls_) controls_->setFrame(ui::Rect{0, height - kControlsHeight, width, kControlsHeight});
    if (playButton_) playButton_->setFrame(ui::Rect{(width - 60) / 2, 7, 60, 30});
}

void CustomMoviePlayerViewController::refreshPlayButton() {
    if (!playButton_) return;
    const bool playing = mp_ && mp_->playbackState() == svc::MoviePlaybackState::Playing;
    playButton_->setTitle(playing ? kPauseTitle : kPlayTitle, ui::ControlState::Normal);
    // Enabled only while a player exists, has not finished and has a known load state, so taps
    // before loading or after the end do nothing.
    playButton_->setEnabled(mp_ && !finished_ && mp_->loadState() != svc::MovieLoadState::Unknown);
}

ui::ImagePtr CustomMoviePlayerViewController::firstFrame(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string head(kFrameSearchBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than kFrameSearchBytes leaves only the bytes actually read.
    head.resize(static_cast<std::size_t>(in.gcount()));
    // A motion-JPEG movie stores every frame as a whole JPEG picture; the first one that reads
    // is the first frame. Other movies need a decoder this build does not carry.
    static const std::string kStart("\xFF\xD8\xFF", 3);
    // Each match of the JPEG start marker is tried in turn; a match inside another picture's data
    // is passed over when its size check or decoding fails.
    for (std::size_t at = head.find(kStart); at != std::string::npos; at = head.find(kStart, at + 1)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data() + at);
        const std::size_t size = head.size() - at;
        auto pixels = gfx::readPixelSize(bytes, size);
        if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
            static_cast<long long>(pixels->width) * pixels->height > 4096LL * 4096LL)
            continue;
        if (auto bitmap = gfx::decodeImage(bytes, size)) return ui::Image::fromBitmap(std::move(*bitmap));
    }
    return nullptr;
}

// ---- playing ----

void CustomMoviePlayerViewController::readyPlayer() {
    // The status bar's state is saved only on the first call, so preparing again cannot overwrite
    // the state from before the movie.
    if (!savedStatusBar_) {
        savedStatusBar_ = true;
        statusBarWasHidden_ = ui::Application::shared().isStatusBarHidden();
    }
    mp_ = svc::MoviePlayer::create(movieURL_);
    mp_->setControlStyle(svc::MovieControlStyle::Fullscreen);
    mp_->setFullscreen(true);
    auto& center = base::NotificationCenter::defaultCenter();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // The observers reach the controller through a weak pointer, so a notification that arrives
    // after it is destroyed does nothing.
    auto self = [weakSelf] { return std::static_pointer_cast<CustomMoviePlayerViewController>(weakSelf.lock()); };
    center.addObserver(this, svc::kMoviePlayerLoadStateDidChangeNotification, mp_.get(),
                       [self](const base::Notification& n) {
                           if (auto s = self()) s->moviePlayerLoadStateChanged(n);
                       });
    center.addObserver(this, svc::kMoviePlayerPlaybackDidFinishNotification, mp_.get(),
                       [self](const base::Notification& n) {
                           if (auto s = self()) s->moviePlayBackDidFinish(n);
                       });
    // These flags tell stopObserving whether there is anything to remove.
    observingLoad_ = observingFinish_ = true;
    mp_->prepareToPlay();
    // Loads the view now so moviePlayerLoadStateChanged can insert the player's view even if the
    // screen was never shown.
    view();
    refreshPlayButton();
}

void CustomMoviePlayerViewController::moviePlayerLoadStateChanged(const base::Notification&) {
    if (!mp_ || mp_->loadState() == svc::MovieLoadState::Unknown) return;
    // Only the load observer is removed, so the player's view is inserted and started once while
    // the finish observer stays.
    base::NotificationCenter::defaultCenter().removeObserver(this, svc::kMoviePlayerLoadStateDidChangeNotification);
    observingLoad_ = false;
    // Upright along the window as it stands: the interface's orientation is the window's, and
    // only a turn of the device changes it. Claiming landscape over a portrait window would
    // leave the keyboard and the screens below laid out for a screen the window is not.
    auto root = view();
    // Index 0 puts the player's view at the back, under the frame picture, name and controls.
    root->insertSubview(mp_->view(), 0);
    layoutPlayer(root->bounds().width(), root->bounds().height());
    mp_->play();
    refreshPlayButton();
}

void CustomMoviePlayerViewController::moviePlayBackDidFinish(const base::Notification&) {
    // Guards against a second finish notification, or a finish after the done button, restoring
    // and dismissing twice.
    if (finished_) return;
    finished_ = true;
    stopObserving();
    // The status bar shown or hidden as before the movie; its orientation is the window's.
    if (savedStatusBar_) ui::Application::shared().setStatusBarHidden(statusBarWasHidden_, false);
    refreshPlayButton();
    // Keeps the controller alive through the post, since observers of kDidFinishNotification or
    // the dismissal can drop the last reference.
    auto keep = shared_from_this();
    base::NotificationCenter::defaultCenter().post(kDidFinishNotification);
    if (presentingViewController()) dismissViewController(true);
}

void CustomMoviePlayerViewController::doneButtonClick() {
    if (!mp_) {
        // Never prepared: nothing plays, the screen just goes.
        auto keep = shared_from_this();
        base::NotificationCenter::defaultCenter().post(kDidFinishNotification);
        if (presentingViewController()) dismissViewController(true);
        return;
    }
    // No dismissal happens on this path; moviePlayBackDidFinish is what dismisses the screen.
    mp_->stop();
    mp_->finish(svc::MovieFinishReason::UserExited);
}

void CustomMoviePlayerViewController::playButtonClick() {
    if (!mp_ || finished_) return;
    if (mp_->playbackState() == svc::MoviePlaybackState::Playing)
        mp_->pause();
    else
        mp_->play();
    refreshPlayButton();
}

void CustomMoviePlayerViewController::stopObserving() {
    // Returns early when nothing is registered, so the destructor after a finished movie does no
    // extra work.
    if (!observingLoad_ && !observingFinish_) return;
    // Removes every observation registered for this, both load state and finish.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    observingLoad_ = observingFinish_ = false;
}
