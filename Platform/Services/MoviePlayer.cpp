/*
 * Keeps a movie player's states without decoding anything. Preparation is deferred to the main run
 * loop, where a missing local file ends playback with the error reason and anything else becomes
 * playable. Each load change or finish goes out as a notification on a later turn. The view
 * controller wraps one player, fills the screen with its view and starts it on appearance when
 * autoplay is on.
 */
#include "Platform/Services/MoviePlayer.h"

#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Url.h"
#include "Platform/Services/Internal.h"

namespace svc {
namespace {

// A black view that only records the address it plays, for state dumps.
class PlayerView : public ui::View {
public:
    explicit PlayerView(std::string url) : View(ui::Rect{}), url_(std::move(url)) {
        setBackgroundColor(ui::Color::black());
    }
    std::string className() const override { return "MoviePlayerView"; }
    void describeState(std::map<std::string, std::string>& out) const override { out["url"] = url_; }
    std::string url_;
};

// True when `url` names a local file that is not there.
bool isMissingFile(const std::string& url) {
    std::string scheme = internal::schemeOf(url);
    std::string path;
    if (scheme == "file") {
        auto u = base::parseUrl(url);
        // A file URL's path is percent-decoded when that succeeds, else used raw; a URL that does
        // not parse leaves the path empty, which counts as missing.
        path = u ? base::percentDecode(u->path).value_or(u->path) : std::string();
    } else if (scheme.empty()) {
        path = url;
    } else {
        return false;
    }
    // An empty path or a directory counts as missing as well.
    return path.empty() || !base::Files::exists(path) || base::Files::isDirectory(path);
}

}  // namespace

// url_ is declared before view_, so it already holds the moved string when the view is built from
// it.
MoviePlayer::MoviePlayer(std::string url) : url_(std::move(url)), view_(std::make_shared<PlayerView>(url_)) {}

MoviePlayer::~MoviePlayer() = default;

std::shared_ptr<MoviePlayer> MoviePlayer::create(const std::string& contentURL) {
    return std::shared_ptr<MoviePlayer>(new MoviePlayer(contentURL));
}

void MoviePlayer::setContentURL(const std::string& url) {
    url_ = url;
    static_cast<PlayerView&>(*view_).url_ = url;
    // Clearing finished_ lets a finished player be prepared again; a task already posted for the
    // old address sees the mismatch and does nothing.
    prepared_ = preparing_ = finished_ = false;
    loadState_ = MovieLoadState::Unknown;
    playbackState_ = MoviePlaybackState::Stopped;
}

void MoviePlayer::prepareToPlay() {
    if (prepared_ || preparing_ || finished_) return;
    preparing_ = true;
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    std::string url = url_;
    base::RunLoop::main().post([weak, url] {
        auto self = weak.lock();
        // The task drops out if the player is gone, if setContentURL or finish cleared preparing_,
        // or if the address changed meanwhile.
        if (!self || !self->preparing_ || self->url_ != url) return;
        self->preparing_ = false;
        if (isMissingFile(url)) {
            self->finish(MovieFinishReason::PlaybackError);
            return;
        }
        self->prepared_ = true;
        self->setLoadState(MovieLoadState::Playable | MovieLoadState::PlaythroughOK);
    });
}

void MoviePlayer::play() {
    // Counted before the finished check, so play() on a finished player still raises playCount.
    ++playCount_;
    if (finished_) return;
    prepareToPlay();
    playbackState_ = MoviePlaybackState::Playing;
}

void MoviePlayer::pause() {
    // Only a playing player pauses; from Stopped or Interrupted this does nothing.
    if (playbackState_ == MoviePlaybackState::Playing) playbackState_ = MoviePlaybackState::Paused;
}

void MoviePlayer::stop() { playbackState_ = MoviePlaybackState::Stopped; }

void MoviePlayer::setLoadState(unsigned state) {
    loadState_ = state;
    postNotification(kMoviePlayerLoadStateDidChangeNotification, nullptr);
}

void MoviePlayer::finish(MovieFinishReason reason) {
    if (finished_) return;
    finished_ = true;
    // Clearing preparing_ makes a pending preparation task return without marking the player
    // playable.
    preparing_ = false;
    playbackState_ = MoviePlaybackState::Stopped;
    postNotification(kMoviePlayerPlaybackDidFinishNotification,
                     base::Value{{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int>(reason)}});
}

void MoviePlayer::postNotification(const char* name, base::Value userInfo) {
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    std::string n = name;
    // If the player is freed before this turn runs, nothing is posted.
    base::RunLoop::main().post([weak, n, userInfo = std::move(userInfo)] {
        if (auto self = weak.lock()) base::NotificationCenter::defaultCenter().post(n, self.get(), userInfo);
    });
}

// ---- MoviePlayerViewController ----

MoviePlayerViewController::MoviePlayerViewController(const std::string& contentURL)
    : player_(MoviePlayer::create(contentURL)) {
    player_->setControlStyle(MovieControlStyle::Fullscreen);
    player_->setFullscreen(true);
}

void MoviePlayerViewController::loadView() {
    auto v = ui::View::create(screenBounds());
    v->setBackgroundColor(ui::Color::black());
    auto pv = player_->view();
    pv->setFrame(v->bounds());
    pv->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    v->addSubview(pv);
    setView(v);
}

void MoviePlayerViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The playing check keeps a second appearance from calling play() again, so playCount is not
    // raised by it.
    if (player_->shouldAutoplay() && player_->playbackState() != MoviePlaybackState::Playing) player_->play();
}

}  // namespace svc
