/*
 * Exercises the process-wide ZrProgressHUD through its static show and dismiss calls. Each test
 * begins with the shared box and its dimming overlay detached from the window. The tests check the
 * box layout for each mode, the stacking order and fade-in when shown, and the auto-dismiss timers
 * of the toast and the bare spinner. They also check that a stale timer or a fade-out in progress
 * never removes a newer overlay, and that a tap anywhere dismisses it. Each case dismisses and
 * waits out the fade, so the next case starts from a detached HUD.
 */
#include <algorithm>

#include "WidgetsFixture.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"

namespace {

// Compares addresses, so this is true only when the view is attached under this exact window.
bool inWindow(const ui::View& v, const ui::Window& w) { return v.window() == &w; }

ui::Size titleSize(const std::string& text) {
    // Gives the expected label size: 14-point system font, capped at 225x80 and truncated at the
    // tail, so the long title is clipped to that cap.
    return ui::Font::system(14).sizeOfText(text, ui::Size{225, 80}, ui::LineBreakMode::TruncatingTail);
}

}  // namespace

class ProgressHUDTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // The overlay is shared by the whole process: start every test with it taken down.
        auto hud = ZrProgressHUD::shared();
        hud->overlayView()->removeFromSuperview();
        hud->removeFromSuperview();
    }
    std::shared_ptr<ZrProgressHUD> hud() { return ZrProgressHUD::shared(); }
    // The HUD counts as shown only while both the box and the dimming overlay sit in the app
    // window.
    bool onScreen() { return inWindow(*hud(), app().window()) && inWindow(*hud()->overlayView(), app().window()); }
};

TEST_F(ProgressHUDTest, BoxLayoutFollowsTheModeAndTheTitle) {
    const double W = 320, H = 568;
    struct Case {
        const char* name;
        int mode;  // 0 title only, 1 spinner and title, 2 spinner only
        std::string text;
    };
    const Case cases[] = {
        {"title only", 0, "网络连接失败"},
        {"spinner with a short title", 1, "好"},
        {"spinner with a long title",
         1, "正在加载数据，请稍候，正在加载数据，请稍候，正在加载数据，请稍候，正在加载数据，请稍候"},
        {"spinner only", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == 0) ZrProgressHUD::showTitlt(c.text);
        if (c.mode == 1) ZrProgressHUD::showHUDWithTitlt(c.text);
        if (c.mode == 2) ZrProgressHUD::showHUD();
        app().window().layoutIfNeeded();
        const ui::Size t = c.text.empty() ? ui::Size{0, 0} : titleSize(c.text);
        const ui::Rect box = hud()->myAlertView()->frame();
        const ui::Rect label = hud()->titleLabel()->frame();
        if (c.mode == 0) {
            // Worked example: a 100x20 title gives a 120x40 box at ((320 - 120) / 2, (568 - 20 -
            // 50) / 2) = (100, 249), with the label inset 10 on each side.
            EXPECT_EQ(box, (ui::Rect{(W - t.width - 20) / 2, (H - t.height - 50) / 2, t.width + 20, t.height + 20}));
            EXPECT_EQ(label, (ui::Rect{10, 10, t.width, t.height}));
            EXPECT_TRUE(hud()->indicator()->isHidden());
            EXPECT_FALSE(hud()->titleLabel()->isHidden());
        } else if (c.mode == 1) {
            // A title 14 wide and 20 high gives side 77 and width max(34, 77) = 77, so the box
            // never gets narrower than it is high.
            const double side = t.height + 57;
            const double width = std::max(t.width + 20, side);
            EXPECT_EQ(box, (ui::Rect{(W - t.width - 20) / 2, (H - t.height - 50) / 2, width, side}));
            EXPECT_EQ(hud()->indicator()->center(), (ui::Point{width / 2, 28}));
            EXPECT_EQ(label, (ui::Rect{(width - t.width) / 2, 50, t.width, t.height}));
            EXPECT_FALSE(hud()->indicator()->isHidden());
        } else {
            EXPECT_EQ(box, (ui::Rect{(W - 50) / 2, (H - 50) / 2, 57, 57}));
            EXPECT_EQ(hud()->indicator()->center(), (ui::Point{28.5, 28.5}));
            EXPECT_TRUE(hud()->titleLabel()->isHidden());
        }
        // Dismissing and then advancing a full fade detaches the HUD before the next case.
        ZrProgressHUD::dismissShared();
        robot().advance(ZrProgressHUD::kFadeDuration);
    }
    // The short title is the square case: its box is as wide as it is high.
    const ui::Size t = titleSize("好");
    // Keeps the short-title case on the max() branch; if the font metrics change so this fails,
    // the square layout is no longer covered.
    ASSERT_LT(t.width + 20, t.height + 57);
}

TEST_F(ProgressHUDTest, ShowPutsTheLayerAndTheBoxInTheKeyWindowAndFadesIn) {
    ZrProgressHUD::showHUDWithTitlt("加载中");
    ASSERT_TRUE(onScreen());
    const auto& subs = app().window().subviews();
    const auto layer = std::find(subs.begin(), subs.end(), hud()->overlayView());
    // The cast lets the HUD's pointer compare equal to the window's ui::View subview entries.
    const auto box = std::find(subs.begin(), subs.end(), std::static_pointer_cast<ui::View>(hud()));
    EXPECT_LT(layer, box) << "the dimming layer lies under the overlay";
    EXPECT_EQ(hud()->alpha(), 1);
    EXPECT_TRUE(hud()->indicator()->isAnimating());
    EXPECT_TRUE(robot().hasText("加载中"));
    // Without a timer of its own it stays.
    robot().advance(30);
    EXPECT_TRUE(onScreen());
}

TEST_F(ProgressHUDTest, TimedOverlaysGoAwayByThemselves) {
    struct Case {
        const char* name;
        std::function<void()> show;
        double delay;
    };
    const Case cases[] = {
        {"toast", [] { ZrProgressHUD::showTitlt("已复制"); }, 2.0},
        {"spinner", [] { ZrProgressHUD::showHUD(); }, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        // With 0.01 on either side of the delay, the timer must fire within 0.01 seconds of it:
        // the toast is still up at 1.99 and fully gone at 2.01 plus the fade.
        robot().advance(c.delay - 0.01);
        EXPECT_TRUE(onScreen());
        robot().advance(0.02 + ZrProgressHUD::kFadeDuration);
        EXPECT_FALSE(hud()->superview());
        EXPECT_FALSE(hud()->overlayView()->superview());
    }
}

TEST_F(ProgressHUDTest, AnEarlierTimerLeavesALaterOverlayAlone) {
    ZrProgressHUD::showTitlt("网络不给力");
    robot().advance(1.0);
    ZrProgressHUD::showHUDWithTitlt("正在提交");
    // The toast's two-second timer comes due at t = 2 while the titled spinner is up, and that
    // spinner must survive it.
    robot().advance(5.0);  // well past the toast's two seconds
    EXPECT_TRUE(onScreen());
    EXPECT_TRUE(hud()->isShowing());
    EXPECT_TRUE(robot().hasText("正在提交"));

    ZrProgressHUD::showHUD();
    robot().advance(0.2);
    ZrProgressHUD::showTitlt("完成");
    // The spinner's half-second timer comes due at t = 0.5 while the toast shown at t = 0.2 is up.
    // The toast's own timer then removes it at t = 2.2.
    robot().advance(1.0);  // past the spinner's half second
    EXPECT_TRUE(robot().hasText("完成"));
    robot().advance(1.0 + ZrProgressHUD::kFadeDuration);
    EXPECT_FALSE(hud()->superview());
}

TEST_F(ProgressHUDTest, AShowDuringTheFadeOutKeepsTheNewOverlay) {
    ZrProgressHUD::showHUDWithTitlt("第一次");
    ZrProgressHUD::dismissShared();
    // Partway through the fade, the new show must cancel the pending removal started by the
    // dismiss.
    robot().advance(0.1);
    ZrProgressHUD::showHUDWithTitlt("第二次");
    robot().advance(1.0);
    EXPECT_TRUE(onScreen());
    EXPECT_TRUE(robot().hasText("第二次"));
}

TEST_F(ProgressHUDTest, ATapAnywhereDismisses) {
    // Two opposite corners and the centre of the 320x568 window, so taps well outside the box also
    // dismiss.
    const ui::Point points[] = {{5, 5}, {160, 284}, {315, 560}};
    for (const ui::Point p : points) {
        ZrProgressHUD::showHUDWithTitlt("请稍候");
        robot().tapAt(p);
        robot().advance(ZrProgressHUD::kFadeDuration);
        EXPECT_FALSE(hud()->superview()) << p.x << "," << p.y;
    }
}
