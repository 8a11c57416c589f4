#pragma once
// Movie playback. Nothing is decoded or shown; the player keeps its address and states and
// posts the platform's notifications, so screens that present a player and wait for its end
// behave as they would.
//
// prepareToPlay() (or play()) checks the address on the next turn of the run loop: a file that
// does not exist ends playback at once with the error reason; anything else becomes playable
// (load state Playable | PlaythroughOK). After that, playback ends when a test calls finish().
// setLoadState() and finish() post MPMoviePlayerLoadStateDidChangeNotification and
// MPMoviePlayerPlaybackDidFinishNotification (object: the player; the reason under
// MPMoviePlayerPlaybackDidFinishReasonUserInfoKey) through base::NotificationCenter, on the
// main run loop.
#include <memory>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace svc {

inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMoviePlayerLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

// Load states, as a mask.
struct MovieLoadState {
    enum : unsigned { Unknown = 0, Playable = 1, PlaythroughOK = 2, Stalled = 4 };
};
enum class MoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };
enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
enum class MovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2, Default = Embedded };

class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    static std::shared_ptr<MoviePlayer> create(const std::string& contentURL);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const std::string& contentURL() const { return url_; }
    void setContentURL(const std::string& url);
    // The view the movie plays in (black; says what it plays in dumps).
    std::shared_ptr<ui::View> view() const { return view_; }

    MovieControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(MovieControlStyle s) { controlStyle_ = s; }
    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool on, bool animated = false) { (void)animated; fullscreen_ = on; }
    bool shouldAutoplay() const { return autoplay_; }
    void setShouldAutoplay(bool on) { autoplay_ = on; }

    void prepareToPlay();
    bool isPreparedToPlay() const { return prepared_; }
    void play();
    void pause();
    void stop();
    MoviePlaybackState playbackState() const { return playbackState_; }
    unsigned loadState() const { return loadState_; }
    // How many times play() was called.
    int playCount() const { return playCount_; }

    // ---- driven by tests (and by the player itself) ----
    void setLoadState(unsigned state);
    void finish(MovieFinishReason reason = MovieFinishReason::PlaybackEnded);
    bool isFinished() const { return finished_; }

private:
    explicit MoviePlayer(std::string url);
    void postNotification(const char* name, base::Value userInfo);

    std::string url_;
    std::shared_ptr<ui::View> view_;
    MovieControlStyle controlStyle_ = MovieControlStyle::Default;
    bool fullscreen_ = false;
    bool autoplay_ = true;
    bool prepared_ = false;
    bool preparing_ = false;
    bool finished_ = false;
    MoviePlaybackState playbackState_ = MoviePlaybackState::Stopped;
    unsigned loadState_ = MovieLoadState::Unknown;
    int playCount_ = 0;
};

// The full-screen player screen, presented modally; it starts playing when it appears.
class MoviePlayerViewController : public ui::ViewController {
public:
    explicit MoviePlayerViewController(const std::string& contentURL);
    static std::shared_ptr<MoviePlayerViewController> create(const std::string& contentURL) {
        return std::make_shared<MoviePlayerViewController>(contentURL);
    }
    std::string className() const override { return "MoviePlayerViewController"; }
    const std::shared_ptr<MoviePlayer>& moviePlayer() const { return player_; }

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<MoviePlayer> player_;
};

}  // namespace svc
