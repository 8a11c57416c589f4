#pragma once
// CustomMoviePlayerViewController: one movie, a local file or an address, played full screen on
// the platform's movie player. The caller presents it modally and then sends readyPlayer; once
// the movie can load, it plays upright along the window, in landscape when the device is turned
// (a turn while it plays turns the window as on any screen, and the player with it). At the end
// of playback, for any reason (an error, a file that does not exist, "完成"), it posts
// "moviePlayDidFinish" and dismisses itself; the status bar is shown or hidden as before.
//
// No movie is decoded here: the screen shows the movie's first frame when the file begins with a
// picture it can read (a motion-JPEG file), else a placeholder with the movie's name, under the
// controls: "完成" and play / pause.
//
// Registered as "CustomMoviePlayerViewController" (factory
// `[](std::string path) -> std::shared_ptr<ui::ViewController>`, a local file).
#include <memory>
#include <string>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Services/MoviePlayer.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"

class CustomMoviePlayerViewController : public ui::ViewController {
public:
    static constexpr const char* kDidFinishNotification = "moviePlayDidFinish";
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kPlayTitle = "播放";
    static constexpr const char* kPauseTitle = "暂停";
    static constexpr double kControlsHeight = 44;
    // The first frame is looked for in this many bytes at the start of the file.
    static constexpr std::size_t kFrameSearchBytes = 4 * 1024 * 1024;

    explicit CustomMoviePlayerViewController(std::string movieURL);
    ~CustomMoviePlayerViewController() override;
    // The file at `path`.
    static std::shared_ptr<CustomMoviePlayerViewController> initWithPath(const std::string& path);
    static std::shared_ptr<CustomMoviePlayerViewController> initWithURL(const std::string& url);
    std::string className() const override { return "CustomMoviePlayerViewController"; }

    const std::string& movieURL() const { return movieURL_; }
    // The platform player, made by readyPlayer.
    const std::shared_ptr<svc::MoviePlayer>& mp() const { return mp_; }
    const std::shared_ptr<ui::ImageView>& frameView() const { return frameView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }

    void loadView() override;
    // Lays the player out along the turned window.
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    void readyPlayer();
    void moviePlayerLoadStateChanged(const base::Notification& notification);
    void moviePlayBackDidFinish(const base::Notification& notification);
    // "完成": ends playback as the user leaving it.
    void doneButtonClick();
    void playButtonClick();

    // The first picture stored in the movie file at `path` (within kFrameSearchBytes), or null.
    static ui::ImagePtr firstFrame(const std::string& path);

private:
    void layoutPlayer(double width, double height);
    void refreshPlayButton();
    void stopObserving();

    std::string movieURL_;
    std::shared_ptr<svc::MoviePlayer> mp_;
    std::shared_ptr<ui::ImageView> frameView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::View> controls_;
    std::shared_ptr<ui::Button> doneButton_;
    std::shared_ptr<ui::Button> playButton_;
    bool observingLoad_ = false;
    bool observingFinish_ = false;
    bool finished_ = false;
    // Whether the status bar was hidden when the player was prepared.
    bool savedStatusBar_ = false;
    bool statusBarWasHidden_ = false;
};
