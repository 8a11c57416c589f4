// The movie player screen: presented, prepared, played upright along the window, and closed at
// the end of playback for any reason with "moviePlayDidFinish"; the status bar as it was before;
// the first frame of a motion-JPEG file or the placeholder. A turn of the device while it plays
// turns the window, the player and the form beneath it together.
#include <gtest/gtest.h>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Url.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Window.h"
#include "Platform/Base/Text.h"
#include "tests/Classes/Form/Edit/FormEditFixture.h"

namespace movie_test {

namespace {

std::string jpeg(int w, int h) {
    auto bytes = gfx::encodeJpeg(gfx::Bitmap(w, h, {30, 90, 200, 255}), 0.8);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Over the edit form of the order (its fixture), as the attachment list and the file fields open it.
class MovieTest : public form_edit_test::FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        base::NotificationCenter::defaultCenter().addObserver(
            &finished_, CustomMoviePlayerViewController::kDidFinishNotification, nullptr,
            [this](const base::Notification&) { ++finished_; });
    }
    void TearDown() override {
        base::NotificationCenter::defaultCenter().removeObserver(&finished_);
        auto& app = ui::Application::shared();
        app.setStatusBarHidden(false);
        app.setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        FormEditTest::TearDown();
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

// A movie that plays: upright along the portrait window, playing, with its first frame; "完成"
// ends it, the screen goes and the status bar is as before.
TEST_F(MovieTest, AMoviePlaysAlongTheWindowAndItsEndClosesThePlayer) {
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
    EXPECT_EQ(app.statusBarOrientation(), ui::InterfaceOrientation::Portrait);

    const ui::Rect window = client_->window().bounds();
    auto root = player->view();
    EXPECT_TRUE(root->transform().isIdentity()) << "not turned across the window";
    EXPECT_EQ(root->frame(), window);
    EXPECT_EQ(player->mp()->view()->superview().get(), root.get());
    EXPECT_EQ(player->mp()->view()->frame(), window);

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

// Turns of the device while the movie plays over a form whose field is being edited: each turns
// the window, and the orientation the client holds (the status bar's, the screen's size) stays the
// window's; the player lies along the window, never across it. Afterwards the field is edited
// again as on a form that was turned without a movie: the keyboard spans the window's width at
// its foot, the field lies above it and the table reaches down to it.
TEST_F(MovieTest, ATurnWhileTheMoviePlaysTurnsTheWindowAndTheFormBeneathWithIt) {
    using O = ui::DeviceOrientation;
    struct Case {
        const char* name;
        std::vector<O> turns;
    } cases[] = {
        {"to landscape", {O::LandscapeLeft}},
        {"to the other landscape", {O::LandscapeRight}},
        {"to landscape and back", {O::LandscapeLeft, O::Portrait}},
        {"upside down, refused", {O::PortraitUpsideDown}},
    };
    ui::Window& window = client_->window();
    auto& app = ui::Application::shared();
    auto& keyboard = ui::Keyboard::shared();
    // The client's orientation is the window's.
    auto inStep = [&] {
        const ui::Size size = window.bounds().size;
        EXPECT_EQ(ui::Device::current().screenSize(), size);
        EXPECT_EQ(ui::isLandscape(app.statusBarOrientation()), size.width > size.height);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished_ = 0;
        auto form = openOrder();
        ASSERT_TRUE(form);
        typeInto(*form, "note", "甲");
        ASSERT_TRUE(keyboard.isVisible());
        auto player = play(file("片.mov", "movie"));
        ASSERT_TRUE(player->mp());
        for (O turn : c.turns) {
            robot().rotate(turn);
            robot().advance(1);
            inStep();
            EXPECT_TRUE(player->view()->transform().isIdentity());
            EXPECT_EQ(player->view()->frame(), window.bounds());
            EXPECT_EQ(player->mp()->view()->frame(), window.bounds());
            EXPECT_EQ(player->doneButton()->superview()->frame().width(), window.bounds().width());
        }
        robot().tap(player->doneButton());
        robot().advance(1);
        EXPECT_EQ(finished_, 1);
        ASSERT_EQ(nav_->topViewController(), form);
        EXPECT_FALSE(nav_->presentedViewController());
        inStep();

        form->view()->endEditing();
        robot().advance(1);
        typeInto(*form, "note", "乙");
        ASSERT_TRUE(keyboard.isVisible());
        const ui::Rect bounds = window.bounds();
        const ui::Rect keys = window.keyboardFrame();
        EXPECT_EQ(keys.width(), bounds.width());
        EXPECT_EQ(keys.maxY(), bounds.height());
        auto field = ui::View::firstResponder();
        ASSERT_TRUE(field);
        const ui::Rect shown = field->convertRectTo(field->bounds(), nullptr);
        EXPECT_LE(shown.maxY(), keys.y()) << "the field lies above the keyboard";
        auto table = form->tableview();
        EXPECT_EQ(table->convertRectTo(table->bounds(), nullptr).maxY(), keys.y()) << "the rows reach the keyboard";

        form->view()->endEditing();
        robot().rotate(O::Portrait);
        nav_->popViewController(false);
        robot().advance(1);
    }
}

}  // namespace movie_test
