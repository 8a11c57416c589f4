// One page on screen: fitting, the double-tap zoom rectangle, taps, pinches and the two-finger
// turn, acted out by the Robot on a page that came from the fake server.
#include <cmath>

#include "Classes/MainUI/UIController/Attachment/VornPhotoCaptionView.h"
#include "PageViewerFixture.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"

namespace page_viewer_test {
namespace {

using ui::Rect;

TEST(PageImageViewGeometry, AnImageIsFittedWithItsAspectAndCentredOnWholePixels) {
    struct Case {
        const char* name;
        ui::Size image, view;
        double scale;
        std::optional<Rect> fitted;
    } cases[] = {
        // 426.67 points high: 853 pixels at scale 2, placed 141.5 pixels down, rounded to 142.
        {"small portrait page enlarged to the width", {60, 80}, {320, 568}, 2, Rect{0, 71, 320, 426.5}},
        {"the same at scale 1", {60, 80}, {320, 568}, 1, Rect{0, 71, 320, 427}},
        {"the same at scale 3", {60, 80}, {320, 568}, 3, Rect{0, 212.0 / 3, 320, 1280.0 / 3}},
        {"wide page: bands above and below", {2000, 1000}, {320, 480}, 2, Rect{0, 160, 320, 160}},
        {"tall page: bands left and right", {100, 1000}, {320, 500}, 2, Rect{135, 0, 50, 500}},
        {"a sliver keeps a pixel", {1, 100000}, {320, 500}, 2, Rect{160, 0, 0.5, 500}},
        {"view not laid out yet", {60, 80}, {0, 0}, 2, std::nullopt},
        {"image without area", {0, 80}, {320, 568}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fitted = VornPhotoImageView::fittedFrame(c.image, c.view, c.scale);
        ASSERT_EQ(fitted.has_value(), c.fitted.has_value());
        if (!fitted) continue;
        EXPECT_NEAR(fitted->x(), c.fitted->x(), 1e-9);
        EXPECT_NEAR(fitted->y(), c.fitted->y(), 1e-9);
        EXPECT_NEAR(fitted->width(), c.fitted->width(), 1e-9);
        EXPECT_NEAR(fitted->height(), c.fitted->height(), 1e-9);
        for (double edge : {fitted->x(), fitted->y(), fitted->maxX(), fitted->maxY()})
            EXPECT_NEAR(edge * c.scale, std::round(edge * c.scale), 1e-9) << "between pixels";
    }
}

// The rectangle holds the tap where the view holds it (a tap two thirds across lies two thirds
// across the rectangle), so zooming it to fill the view leaves the tapped point in its place.
TEST(PageImageViewGeometry, ADoubleTapZooms2Point5TimesKeepingTheTappedPoint) {
    struct Case {
        const char* name;
        ui::Point tap;
        ui::Size size;
        Rect zoom;
    } cases[] = {
        {"middle of a full page", {160, 284}, {320, 568}, {96, 170.4, 128, 227.2}},
        {"near the top left corner", {10, 10}, {320, 568}, {6, 6, 128, 227.2}},
        {"near the right edge of a narrow page", {230, 200}, {240, 568}, {138, 120, 96, 227.2}},
        {"the bottom right corner", {320, 568}, {320, 568}, {192, 340.8, 128, 227.2}},
        {"a point off the page counts as its edge", {400, -5}, {320, 400}, {192, 0, 128, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = VornPhotoScrollView::zoomRect(c.tap, c.size);
        EXPECT_NEAR(r.x(), c.zoom.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.zoom.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.zoom.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.zoom.height(), 1e-9);
    }
}

class PageImageViewTest : public PageViewerTest {
protected:
    // A two-page document with page 1 on screen.
    std::shared_ptr<VornPhotoImageView> pageOnScreen() {
        server_.addPagedFile("/docs/1", pagePngs(2));
        viewer_ = open("a.doc", "/docs/1");
        if (!viewer_) return nullptr;
        auto page = viewer_->photoViewAtSlot(0);
        EXPECT_TRUE(page && page->photo());
        return page;
    }

    std::shared_ptr<VornPhotoViewController> viewer_;
};

TEST_F(PageImageViewTest, ASingleTapTogglesTheBarsLaterAndADoubleTapZoomsWithoutToggling) {
    auto page = pageOnScreen();
    ASSERT_TRUE(page);
    auto scroll = page->scrollView();
    ASSERT_FALSE(viewer_->barsHidden());

    robot().tap(scroll);
    robot().advance(0.1);
    EXPECT_FALSE(viewer_->barsHidden()) << "the bars wait for a second tap";
    robot().advance(0.2);
    EXPECT_TRUE(viewer_->barsHidden());
    EXPECT_TRUE(nav_->isToolbarHidden());
    robot().tap(scroll);
    robot().advance(0.3);
    EXPECT_FALSE(viewer_->barsHidden());
    EXPECT_FALSE(nav_->isNavigationBarHidden());

    robot().doubleTap(scroll);
    robot().advance(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.5);
    EXPECT_FALSE(viewer_->barsHidden()) << "a double tap never toggles the bars";

    robot().doubleTap(scroll);
    robot().advance(0.1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.5) << "zooming back out takes 0.3 s";
    robot().advance(0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    EXPECT_EQ(scroll->frame(), *VornPhotoImageView::fittedFrame(page->photo()->size(), page->bounds().size, ui::Device::current().scale()));
    EXPECT_FALSE(viewer_->barsHidden());
}

// The page is 60 x 80 points fitted to 320 x 426.5 at y 71 in a page view of 320 x 568 (whole
// pixels at scale 2); zoomed 2.5 times it is 800 x 1066.25. Where the page reaches past the view
// the tapped point stays under the finger; above its top edge (the first 47 points of the fitted
// page) it cannot, and the page's top comes to the top of the view.
TEST_F(PageImageViewTest, ADoubleTapZoomsInKeepingTheTappedPointUnderTheFinger) {
    auto page = pageOnScreen();
    ASSERT_TRUE(page);
    auto scroll = page->scrollView();
    auto image = page->imageView();
    ASSERT_EQ(page->convertRectTo(page->bounds(), nullptr), (Rect{0, 0, 320, 568}));
    const double fittedTop = 71;
    struct Case {
        const char* name;
        ui::Point tap;     // in the window
        ui::Point landed;  // where the tapped point of the page is after the zoom
    } cases[] = {
        {"the middle", {160, 300}, {160, 300}},
        {"upper left", {60, 150}, {60, 150}},
        {"lower right", {260, 450}, {260, 450}},
        {"near the foot", {20, 490}, {20, 490}},
        {"near the top edge", {300, 100}, {300, 2.5 * (100 - fittedTop)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::Point onPage = image->convertPointFrom(c.tap, nullptr);
        robot().tapAt(c.tap);
        robot().tapAt(c.tap, 2);
        const ui::Point during = image->convertPointTo(onPage, nullptr);
        robot().advance(1);
        ASSERT_DOUBLE_EQ(scroll->zoomScale(), 2.5);
        const ui::Point after = image->convertPointTo(onPage, nullptr);
        EXPECT_NEAR(after.x, c.landed.x, 1e-6);
        EXPECT_NEAR(after.y, c.landed.y, 1e-6);
        EXPECT_NEAR(during.x, c.tap.x, 1e-6) << "the zoom starts around the finger";
        EXPECT_NEAR(during.y, c.tap.y, 1e-6);
        // Zoomed out again by the next double tap.
        robot().tapAt(c.tap);
        robot().tapAt(c.tap, 2);
        robot().advance(1);
        ASSERT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    }
}

TEST_F(PageImageViewTest, PinchingStopsAtThreeTimesAndBelowOneSpringsBackToTheFittedPage) {
    auto page = pageOnScreen();
    ASSERT_TRUE(page);
    auto scroll = page->scrollView();
    const Rect fitted = scroll->frame();

    robot().pinch(scroll, 5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3.0);
    // The page, zoomed, is wider than the view: the scroll view takes the whole width.
    EXPECT_EQ(scroll->frame().width(), page->bounds().width());

    robot().pinch(scroll, 0.4);
    robot().advance(0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    EXPECT_EQ(scroll->frame(), fitted);
}

TEST_F(PageImageViewTest, ATwoFingerTurnFollowsTheFingersAndSpringsBackUpright) {
    auto page = pageOnScreen();
    ASSERT_TRUE(page);
    double turnedBy = 0;
    page->rotateGesture()->addAction([&](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Changed) turnedBy = std::atan2(page->transform().b, page->transform().a);
    });
    robot().twist(page->scrollView(), 0.6);
    EXPECT_NEAR(turnedBy, 0.6, 1e-9) << "the page follows the fingers";
    robot().advance(0.5);
    EXPECT_TRUE(page->transform().isIdentity());
    EXPECT_DOUBLE_EQ(page->scrollView()->zoomScale(), 1.0);

    // A turn that begins while the last one springs back takes over from it.
    robot().twist(page->scrollView(), -0.3);
    EXPECT_NEAR(turnedBy, -0.3, 1e-9);
    robot().advance(0.5);
    EXPECT_TRUE(page->transform().isIdentity());
}

TEST_F(PageImageViewTest, APageWithoutItsImageTakesNoTouches) {
    server_.addPagedFile("/docs/2", pagePngs(2));
    server_.injectFault("preview", FakeServer::Faults::delay(0.5), 1);
    auto viewer = open("a.doc", "/docs/2", false);
    ASSERT_TRUE(viewer);
    auto page = viewer->photoViewAtSlot(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->imageView()->image(), ui::Image::named(VornPhotoImageView::kPlaceholderImage));
    EXPECT_THROW(robot().pinch(page->scrollView(), 2), automation::RobotError);
    EXPECT_THROW(robot().twist(page->scrollView(), 0.5), automation::RobotError);
    waitForPages(*viewer, 1);
    robot().pinch(page->scrollView(), 2);
    EXPECT_DOUBLE_EQ(page->scrollView()->zoomScale(), 2.0);
}

}  // namespace
}  // namespace page_viewer_test

namespace page_viewer_test {
namespace {

TEST(PageCaption, ABlankCaptionHidesTheStripAndItSlidesAboveTheToolbar) {
    auto parent = ui::View::create(ui::Rect{0, 0, 320, 568});
    auto caption = VornPhotoCaptionView::create(ui::Rect{0, 568, 320, 40});
    parent->addSubview(caption);
    struct Case {
        const char* text;
        bool hidden;
        bool shownAfter;
        const char* label;
    } cases[] = {
        {"第 2 页", false, true, "第 2 页"},
        {"第 3 页", true, false, "第 3 页"},
        {" \t\n ", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        caption->setCaptionText_hidden(c.text, c.hidden);
        EXPECT_EQ(!caption->isHidden(), c.shownAfter);
        EXPECT_EQ(caption->textLabel()->text(), c.label);
    }
    caption->setCaptionHidden(true);
    EXPECT_EQ(caption->frame().y(), 568);
    caption->setCaptionHidden(false);
    EXPECT_EQ(caption->frame().y(), 568 - 44 - 40);
}

}  // namespace
}  // namespace page_viewer_test
