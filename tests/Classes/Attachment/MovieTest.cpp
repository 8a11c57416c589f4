// The movie player screen: presented, prepared, turned across the screen, played, and closed at
// the end of playback for any reason with "moviePlayDidFinish"; the status bar as it was before;
// the first frame of a motion-JPEG file or the placeholder.
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Url.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/Base/Text.h"
#include "testing/ClientScreenTest.h"

namespace movie_test {

namespace {

std::string jpeg(int w, int h) {
    auto bytes = gfx::encodeJpeg(gfx::Bitmap(w, h, {30, 90, 200, 255}), 0.8);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

class MovieTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        base::NotificationCenter::defaultCenter().addObserver(
            &finished_, CustomMoviePlayerViewController::kDidFinishNotification, nullptr,
            [this](const base::Notification&) { ++finished_; });
    }
    void TearDown() override {
        base::NotificationCenter::defaultCenter().removeObserver(&finished_);
        auto& app = ui::Application::shared();
        app.setStatusBarHidden(false);
        app.setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        ClientScreenTest::TearDown();
    }

    // Presents the player over the top screen, as its openers do, and prepares it.
    std::shared_ptr<CustomMoviePlayerViewController> play(const std::string& path) {
        auto player = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(
            DKUserDefaults::instance().class_("CustomMoviePlayerViewController")->create<ui::ViewController>(path));
        EXPECT_TRUE(player);
        nav_->topViewController()->presentViewController(player, true);
        player->readyPlayer();
        robot().advance(1);
        return player;
    }

    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (client_->dataRoot() / name).string();
        EXPECT_TRUE(base::Files::writeFileAtomically(path, bytes));
        return path;
    }

    int finished_ = 0;
};

// A movie that plays: across the portrait screen, a quarter turn about its centre, playing, with its
// first frame; "完成" ends it, the screen goes and the status bar is as before.
TEST_F(MovieTest, AMoviePlaysAcrossTheScreenAndItsEndClosesThePlayer) {
    auto& app = ui::Application::shared();
    app.setStatusBarHidden(false);
    app.setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    const std::string path = file("片 1.avi", "RIFF\x10\0\0\0AVI LIST" + jpeg(48, 32) + "idx1");
    auto player = play(path);
    ASSERT_TRUE(player->mp());
    EXPECT_EQ(player->movieURL(), FileViewController::fileURLForPath(path));
    EXPECT_EQ(base::percentDecode(base::parseUrl(player->movieURL())->path), path);
    EXPECT_EQ(player->mp()->controlStyle(), svc::MovieControlStyle::Fullscreen);
    EXPECT_TRUE(player->mp()->isFullscreen());
    EXPECT_EQ(player->mp()->playCount(), 1);
    EXPECT_EQ(app.statusBarOrientation(), ui::InterfaceOrientation::LandscapeRight);

    const ui::Rect screen = ui::Device::current().screenBounds();
    auto root = player->view();
    EXPECT_EQ(root->bounds(), (ui::Rect{0, 0, screen.height(), screen.width()}));
    EXPECT_EQ(root->center(), (ui::Point{screen.width() / 2, screen.height() / 2}));
    EXPECT_NEAR(root->transform().b, 1.0, 1e-9);  // a quarter turn clockwise
    EXPECT_EQ(player->mp()->view()->superview().get(), root.get());
    EXPECT_EQ(player->mp()->view()->frame(), (ui::Rect{0, 0, screen.height(), screen.width()}));

    // The first frame, not the placeholder; the controls.
    ASSERT_TRUE(player->frameView()->image());
    EXPECT_EQ(player->frameView()->image()->size(), (ui::Size{48, 32}));
    EXPECT_TRUE(player->nameLabel()->isHidden());
    EXPECT_EQ(player->playButton()->titleForState(ui::ControlState::Normal), "暂停");
    player->playButtonClick();
    EXPECT_EQ(player->mp()->playbackState(), svc::MoviePlaybackState::Paused);
    EXPECT_EQ(player->playButton()->titleForState(ui::ControlState::Normal), "播放");

    robot().tap(player->doneButton());
    robot().advance(1);
    EXPECT_EQ(finished_, 1);
    EXPECT_FALSE(nav_->topViewController()->presentedViewController());
    EXPECT_FALSE(app.isStatusBarHidden());
    EXPECT_EQ(app.statusBarOrientation(), ui::InterfaceOrientation::Portrait);
}

// A movie that cannot play ends at once the same way; one without a readable frame shows its name.
TEST_F(MovieTest, AMovieThatCannotPlayClosesAtOnceAndOneWithoutAFrameShowsItsName) {
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {{"missing.mov", false}, {"plain.mov", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished_ = 0;
        const std::string path = c.exists ? file(c.name, std::string(3000, '\x01') + "\xFF\xD8\xFF broken")
                                          : (client_->dataRoot() / c.name).string();
        auto player = play(path);
        EXPECT_FALSE(player->frameView()->image());
        EXPECT_FALSE(player->nameLabel()->isHidden());
        EXPECT_EQ(player->nameLabel()->text(), c.name);
        if (c.exists) {
            EXPECT_EQ(finished_, 0);
            player->mp()->finish(svc::MovieFinishReason::PlaybackError);
            robot().advance(1);
        }
        EXPECT_EQ(finished_, 1);
        EXPECT_FALSE(nav_->topViewController()->presentedViewController());
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
    }
}

}  // namespace movie_test
