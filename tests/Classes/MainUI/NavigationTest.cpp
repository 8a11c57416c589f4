// The client's navigation stack: background, push rules, pop refresh, transitions, rotation.
#include <gtest/gtest.h>

#include "BaseScreenFixture.h"
#include "Classes/Core/DKClassRegistry.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"

#include <fstream>

#include "Platform/Gfx/Bitmap.h"

using basescreens_test::BaseScreenTest;

namespace {

// Registered under the login-check class name in SetUp. LoginCheckSubclass derives from it, and
// the push test expects that subclass to stay on the stack, so only this exact registered class
// counts as the login check.
class LoginCheckScreen : public DKViewController {};
class LoginCheckSubclass : public LoginCheckScreen {};

// Counts refreshData calls, so the pop test can see when the stack refreshes a DKMenuRefresh
// screen it uncovers.
class MenuScreen : public DKViewController, public DKMenuRefresh {
public:
    int refreshes = 0;
    void refreshData() override { ++refreshes; }
};

class NavigationTest : public BaseScreenTest {
protected:
    void SetUp() override {
        BaseScreenTest::SetUp();
        // The registration lasts for one test: TearDown removes the name from the shared registry
        // before the base fixture is torn down.
        DKClassRegistrar<LoginCheckScreen>("LoginCheckController");
    }
    void TearDown() override {
        DKClassRegistry::shared().unregisterClass("LoginCheckController");
        BaseScreenTest::TearDown();
    }
};

TEST_F(NavigationTest, TheBackgroundSitsBehindEveryScreenAndThePlatformBarIsHidden) {
    auto nav = showStack({DKViewController::create()});
    // The background image view is found by this tag; the background-image and skin tests look it
    // up by the same tag.
    auto background = std::dynamic_pointer_cast<ui::ImageView>(nav->view()->viewWithTag(-5234));
    ASSERT_NE(background, nullptr);
    // Being the first subview of the stack's view puts it beneath every screen that is pushed
    // later.
    EXPECT_EQ(nav->view()->subviews().front(), background);
    EXPECT_EQ(background->frame(), nav->view()->bounds());
    EXPECT_EQ(background->autoresizingMask(), ui::AutoresizingAll);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->supportedInterfaceOrientations(), 26u);
    EXPECT_TRUE(nav->shouldAutorotate());
    // The tagged image view exists, but no image has been set through setBgImage yet, so bgImage
    // is still null.
    EXPECT_EQ(nav->bgImage(), nullptr);
}

TEST_F(NavigationTest, APushFirstTakesOffTheLoginCheckOrAReplacedForm) {
    struct Case {
        const char* what;
        std::function<ui::ViewControllerPtr()> make;
        bool removed;
    };
    // Each case shows a login screen under a chosen top screen and then pushes a menu. removed
    // says whether that top screen is dropped from the stack by the push.
    const Case cases[] = {
        {"login check", [] { return std::make_shared<LoginCheckScreen>(); }, true},
        {"replaced form",
         [] {
             auto form = DKViewController::create();
             // This tag is what marks an ordinary controller as a replaced form that the next push
             // takes off.
             form->view()->setTag(-10000);
             return form;
         },
         true},
        {"subclass of the login check", [] { return std::make_shared<LoginCheckSubclass>(); }, false},
        {"plain screen", [] { return DKViewController::create(); }, false},
    };
    for (const Case& c : cases) {
        auto login = DKViewController::create();
        auto top = c.make();
        // The top screen is held only weakly and the strong pointer is reset, so the stack is its
        // only owner and expiry proves it was released.
        std::weak_ptr<ui::ViewController> weakTop = top;
        showStack({login, top});
        top.reset();
        auto menu = std::make_shared<MenuScreen>();
        nav_->pushViewController(menu, true);
        // Runs the animated push to its end before the stack is read.
        robot().advance(1);
        if (c.removed) {
            EXPECT_EQ(nav_->viewControllers(), (std::vector<ui::ViewControllerPtr>{login, menu})) << c.what;
            EXPECT_TRUE(weakTop.expired()) << c.what;
        } else {
            // Nothing was dropped, so login, the top screen and the menu all remain.
            EXPECT_EQ(nav_->viewControllers().size(), 3u) << c.what;
        }
    }
}

TEST_F(NavigationTest, APopRefreshesTheMenuItUncovers) {
    auto menu = std::make_shared<MenuScreen>();
    auto middle = DKViewController::create();
    auto top = DKViewController::create();
    showStack({menu, middle, top});

    // This first pop uncovers middle, which is not a DKMenuRefresh, so the menu is not refreshed.
    nav_->popViewController(false);  // uncovers a plain screen
    EXPECT_EQ(menu->refreshes, 0);
    auto popped = nav_->popViewController(false);
    EXPECT_EQ(popped, middle);
    EXPECT_EQ(menu->refreshes, 1);

    // Only the root left: it is refreshed, and the stack stays as it is.
    EXPECT_EQ(nav_->popViewController(false), nullptr);
    EXPECT_EQ(menu->refreshes, 2);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, TransitionsRunOnTheControllerViewForSevenTenths) {
    auto nav = showStack({DKViewController::create()});
    // Clears the records left by showStack, so only the push and the pop below are counted.
    ui::clearAnimationRecords();
    auto screen = DKViewController::create();
    // The controller is on top at once; the curl is only recorded as an animation.
    nav->pushViewController_animatedWithTransition(screen, ui::TransitionKind::CurlUp);
    EXPECT_EQ(nav->topViewController(), screen);
    auto popped = nav->popViewControllerAnimatedWithTransition(ui::TransitionKind::CurlDown);
    EXPECT_EQ(popped, screen);
    const auto& records = ui::animationRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].transition, ui::TransitionKind::CurlUp);
    EXPECT_EQ(records[1].transition, ui::TransitionKind::CurlDown);
    for (const auto& r : records) {
        // Both transitions last 0.7 seconds and run on the navigation controller's own view, not
        // on the pushed screen's view.
        EXPECT_EQ(r.duration, 0.7);
        EXPECT_EQ(r.view, nav->view().get());
    }
}

TEST_F(NavigationTest, SetBgImageReplacesTheBackground) {
    auto nav = showStack({DKViewController::create()});
    auto image = ui::Image::placeholder("content_bg", ui::Size{10, 10});
    // The image goes into the existing tagged view, and the check compares pointers, so it must be
    // this very image object.
    nav->setBgImage(image);
    auto background = std::dynamic_pointer_cast<ui::ImageView>(nav->view()->viewWithTag(-5234));
    EXPECT_EQ(background->image(), image);
}

}  // namespace

namespace {

// Writes a square PNG of one solid colour with the given side, so the skin test can tell the
// loaded file by its width alone.
void writePng(const std::filesystem::path& path, int width) {
    auto image = ui::Image::fromBitmap(gfx::Bitmap(width, width, {10, 20, 30, 255}));
    auto bytes = image->pngData();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(NavigationTest, AChosenSkinShowsItsBackgroundAtTheNextPush) {
    // The default background is 4 wide and the skin-2 background is 8 wide; the name suffix
    // selects the skin.
    writePng(app_->bundle() / "content_bg_default.png", 4);
    writePng(app_->bundle() / "content_bg_no2.png", 8);
    // Clears the named-image cache, so earlier loads of these names cannot stand in for the files
    // just written.
    ui::Image::clearNamedCache();
    auto nav = showStack({DKViewController::create()});
    auto background = std::dynamic_pointer_cast<ui::ImageView>(nav->view()->viewWithTag(-5234));
    ASSERT_NE(background->image(), nullptr);
    EXPECT_EQ(background->image()->size().width, 4);

    DKUserDefaults::instance().setSkin_index(2);
    EXPECT_EQ(background->image()->size().width, 4);  // lazily: nothing before the push
    // The push reads the skin index again and reloads the tagged background from the skin-2 file,
    // 8 wide.
    nav->pushViewController(DKViewController::create(), false);
    EXPECT_EQ(background->image()->size().width, 8);
    // The stack also keeps the skin index it has just applied.
    EXPECT_EQ(nav->skin_index(), 2);
}

}  // namespace
