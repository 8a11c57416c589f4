// The document page viewer against a fake server over HTTP: pages fetched one at a time as the
// user pages, each once and kept by its number; a failed page fetched again; pages out of view let
// go; page counts the server should not have sent; pages that are no image; leaving while a page
// is on its way; and what the action button offers.
#include "PageViewerFixture.h"

#include <stdio.h>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/Pasteboard.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/NavigationController.h"

namespace page_viewer_test {
namespace {

std::vector<std::string> tmpFiles() {
    auto names = base::Files::listDirectory(base::Paths::tmpDir());
    return names ? *names : std::vector<std::string>{};
}

TEST_F(PageViewerTest, PagesAreFetchedInOrderOnceEachAndShownUnderTheirNumbers) {
    server_.addPagedFile("/docs/7", pagePngs(5));
    auto viewer = open("报告/plan.doc", "/docs/7");
    ASSERT_TRUE(viewer);

    const auto first = server_.requests().front().fileAction;
    EXPECT_EQ(first.at("action"), "preview");
    EXPECT_EQ(first.at("location"), "/docs/7");
    EXPECT_EQ(first.at("fileName"), "报告/plan.doc");
    EXPECT_EQ(first.at("dataFrom"), "ds1");
    EXPECT_EQ(first.at("page"), "1");
    EXPECT_EQ(viewer->title(), "1 of 5 plan.doc");
    EXPECT_EQ(viewer->totalPage(), 5);
    EXPECT_FALSE(viewer->leftButton()->isEnabled());
    EXPECT_TRUE(viewer->rightButton()->isEnabled());
    EXPECT_TRUE(viewer->actionButton()->isEnabled());
    EXPECT_EQ(viewer->scrollView()->contentSize().width, 5 * viewer->scrollView()->bounds().width());
    // A "doc" preview's pages are pictures.
    EXPECT_EQ(base::Files::pathExtension(viewer->pageFile(0)), "jpg");

    forward(*viewer);  // page 2 asked for without scrolling; the viewer moves there when it comes
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2}));
    EXPECT_EQ(viewer->currentPhotoIndex(), 1);
    EXPECT_EQ(viewer->title(), "2 of 5 plan.doc");

    viewer->leftButton()->press();
    settle(*viewer);
    forward(*viewer);
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2})) << "pages that came are not asked for again";
    forward(*viewer);
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(viewer->title(), "3 of 5 plan.doc");
    for (int slot : {1, 2}) EXPECT_EQ(colourShown(*viewer, slot), pageColour(slot + 1)) << "slot " << slot;

    forward(*viewer);
    forward(*viewer);
    EXPECT_EQ(viewer->title(), "5 of 5 plan.doc");
    EXPECT_FALSE(viewer->rightButton()->isEnabled());
    EXPECT_TRUE(viewer->leftButton()->isEnabled());
}

// Checks that every page in the scroll view lies in its slot: the page shown fills the view and its
// neighbours lie beside it, one gap away, never over it. Returns how many pages are placed.
int expectSlotsPlaced(const VornPhotoViewController& viewer) {
    const ui::Size size = viewer.scrollView()->bounds().size;
    const int shown = viewer.currentPhotoIndex();
    int placed = 0;
    for (int slot = 0; slot < viewer.totalPage(); ++slot) {
        auto view = viewer.photoViewAtSlot(slot);
        if (!view || !view->superview()) continue;
        ++placed;
        const double gap = slot < shown   ? -VornPhotoViewController::kPageGap
                           : slot > shown ? VornPhotoViewController::kPageGap
                                          : 0;
        EXPECT_EQ(view->frame(), (ui::Rect{slot * size.width + gap, 0, size.width, size.height})) << "slot " << slot;
    }
    return placed;
}

// After a turn every slot holding a page is placed again for the new width.
TEST_F(PageViewerTest, AfterATurnEverySlotIsPlacedAgain) {
    server_.addPagedFile("/docs/turn", pagePngs(4));
    auto viewer = open("turn.doc", "/docs/turn");
    ASSERT_TRUE(viewer);
    forward(*viewer);
    forward(*viewer);
    ASSERT_EQ(viewer->currentPhotoIndex(), 2);
    for (auto orientation : {ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::Portrait}) {
        robot().rotate(orientation);
        settle(*viewer);
        const ui::Size size = viewer->scrollView()->bounds().size;
        SCOPED_TRACE(size.width);
        EXPECT_EQ(viewer->scrollView()->contentOffset().x, 2 * size.width);
        EXPECT_EQ(expectSlotsPlaced(*viewer), 3) << "the page shown and both neighbours";
        EXPECT_EQ(colourShown(*viewer, 2), pageColour(3));
    }
}

// Paged by the toolbar, with no scroll to lay the pages out, the neighbours still lie one gap
// beside the page shown on both sides.
TEST_F(PageViewerTest, PagedByTheToolbarTheNeighboursLieOneGapAway) {
    server_.addPagedFile("/docs/gap", pagePngs(4));
    auto viewer = open("gap.doc", "/docs/gap");
    ASSERT_TRUE(viewer);
    forward(*viewer);
    ASSERT_EQ(viewer->currentPhotoIndex(), 1);
    EXPECT_EQ(expectSlotsPlaced(*viewer), 3);
    forward(*viewer);
    ASSERT_EQ(viewer->currentPhotoIndex(), 2);
    EXPECT_EQ(expectSlotsPlaced(*viewer), 3);
    viewer->leftButton()->press();
    settle(*viewer);
    ASSERT_EQ(viewer->currentPhotoIndex(), 1);
    expectSlotsPlaced(*viewer);
}

// Two taps on the page shown, off its centre, and the zoom they start brought to its end.
void doubleTapAt(automation::Robot& robot, ui::Point point) {
    robot.tapAt(point);
    robot.tapAt(point, 2);
    robot.advance(1);
}

// A double tap on any page magnifies that page: the sharper picture drawn while it is zoomed in
// is made from the file of the slot it lies in, wherever that is.
TEST_F(PageViewerTest, ADoubleTapMagnifiesThePageTapped) {
    server_.addPagedFile("/docs/zoom", pagePngs(4));
    auto viewer = open("zoom.doc", "/docs/zoom");
    ASSERT_TRUE(viewer);
    const ui::Point tap{80, 200};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        if (slot > 0) forward(*viewer);
        ASSERT_EQ(viewer->currentPhotoIndex(), slot);
        auto view = viewer->photoViewAtSlot(slot);
        ASSERT_TRUE(view);
        doubleTapAt(robot(), tap);
        ASSERT_DOUBLE_EQ(view->scrollView()->zoomScale(), VornPhotoScrollView::kDoubleTapZoom);
        robot().waitFor([&] { return view->zoomedPhoto() != nullptr; }, "the zoomed picture");
        EXPECT_EQ(view->imageView()->image(), view->zoomedPhoto());
        const auto& zoomed = view->zoomedPhoto()->bitmap();
        EXPECT_EQ(zoomed.pixel(zoomed.width() / 2, zoomed.height() / 2), pageColour(slot + 1));
        doubleTapAt(robot(), tap);
        ASSERT_DOUBLE_EQ(view->scrollView()->zoomScale(), 1.0);
    }
}

// A page zoomed in stays the page shown, at its zoom, through a turn and back, and can still be
// moved about: the picture made again for the new size does not fit the page back into the view.
TEST_F(PageViewerTest, AZoomedPageKeepsItsZoomAndCanBeMovedAfterATurn) {
    server_.addPagedFile("/docs/turnzoom", pagePngs(3));
    auto viewer = open("turn.doc", "/docs/turnzoom");
    ASSERT_TRUE(viewer);
    forward(*viewer);
    auto view = viewer->photoViewAtSlot(1);
    ASSERT_TRUE(view);
    auto scroll = view->scrollView();
    doubleTapAt(robot(), ui::Point{280, 480});
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), VornPhotoScrollView::kDoubleTapZoom);
    for (auto orientation : {ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::Portrait}) {
        robot().rotate(orientation);
        settle(*viewer);
        const ui::Size page = view->bounds().size;
        SCOPED_TRACE(page.width);
        ASSERT_EQ(page, viewer->scrollView()->bounds().size);
        EXPECT_EQ(viewer->currentPhotoIndex(), 1);
        EXPECT_EQ(viewer->photoViewAtSlot(1), view);
        EXPECT_EQ(colourShown(*viewer, 1), pageColour(2));
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), VornPhotoScrollView::kDoubleTapZoom);
        // The content is the zoomed page, larger than the view both ways, which it fills.
        EXPECT_EQ(scroll->contentSize(), view->imageView()->frame().size);
        EXPECT_GT(scroll->contentSize().width, page.width);
        EXPECT_GT(scroll->contentSize().height, page.height);
        EXPECT_EQ(scroll->frame(), (ui::Rect{0, 0, page.width, page.height}));
        // What it shows lies on the page.
        const ui::Point shown = scroll->contentOffset();
        EXPECT_GE(shown.x, 0);
        EXPECT_GE(shown.y, 0);
        EXPECT_LE(shown.x, scroll->contentSize().width - page.width);
        EXPECT_LE(shown.y, scroll->contentSize().height - page.height);
        robot().waitFor([&] { return view->zoomedPhoto() != nullptr; }, "the zoomed picture");
        EXPECT_EQ(view->imageView()->image(), view->zoomedPhoto());

        const ui::Point before = scroll->contentOffset();
        robot().drag(scroll, 40, 40);
        robot().advance(1);
        EXPECT_LT(scroll->contentOffset().x, before.x) << "moved to the left of the page";
        EXPECT_LT(scroll->contentOffset().y, before.y) << "moved towards the page's top";
    }
}

TEST_F(PageViewerTest, SwipingOntoTheNextSlotRequestsItWhenTheScrollComesToRest) {
    server_.addPagedFile("/docs/8", pagePngs(3));
    auto viewer = open("plan.pdf", "/docs/8");
    ASSERT_TRUE(viewer);
    robot().swipe(viewer->scrollView(), ui::SwipeDirection::Left);
    robot().advance(1);
    waitForPages(*viewer, 2);
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2}));
    EXPECT_EQ(viewer->currentPhotoIndex(), 1);
    EXPECT_EQ(colourShown(*viewer, 1), pageColour(2));
    EXPECT_TRUE(viewer->barsHidden()) << "a paging request hides the bars";
    EXPECT_EQ(base::Files::pathExtension(viewer->pageFile(1)), "pdf");
}

TEST_F(PageViewerTest, AFailedPageIsReportedAndFetchedAgainWhenTheUserComesBackToIt) {
    server_.addPagedFile("/docs/9", pagePngs(4));
    auto viewer = open("plan.doc", "/docs/9");
    ASSERT_TRUE(viewer);
    forward(*viewer);
    ASSERT_EQ(viewer->title(), "2 of 4 plan.doc");
    const auto filesBefore = tmpFiles();

    server_.injectFault("preview", FakeServer::Faults::status(500), 1);
    forward(*viewer);
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(alertMessage(), "文件下载失败！");
    EXPECT_FALSE(viewer->isLoading());
    EXPECT_EQ(viewer->currentPhotoIndex(), 1) << "the viewer stays on the last page that came";
    EXPECT_EQ(viewer->title(), "2 of 4 plan.doc");
    EXPECT_EQ(tmpFiles(), filesBefore) << "the failed page leaves no file";
    ui::AlertView::removeAll();

    forward(*viewer);
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(viewer->title(), "3 of 4 plan.doc");
    EXPECT_EQ(colourShown(*viewer, 2), pageColour(3));
    forward(*viewer);
    EXPECT_EQ(pagesRequested(), (std::vector<int>{1, 2, 3, 3, 4}));
    EXPECT_EQ(colourShown(*viewer, 3), pageColour(4)) << "page 4 lands in its own slot, not in the failed one";
}

TEST_F(PageViewerTest, PagesOutOfViewLetGoOfTheirImagesAndComeBackFromTheirFiles) {
    server_.addPagedFile("/docs/10", pagePngs(8));
    auto viewer = open("long.doc", "/docs/10");
    ASSERT_TRUE(viewer);
    for (int i = 0; i < 7; ++i) forward(*viewer);
    ASSERT_EQ(viewer->title(), "8 of 8 long.doc");
    EXPECT_LE(viewer->photoViewCount(), 5u) << "page views are reused, not made per page";
    int withPixels = 0;
    for (int slot = 0; slot < 8; ++slot)
        if (auto view = viewer->photoViewAtSlot(slot); view && view->photo()) ++withPixels;
    EXPECT_LE(withPixels, 3) << "only the page shown and its neighbours keep an image";
    EXPECT_FALSE(viewer->photoViewAtSlot(0) && viewer->photoViewAtSlot(0)->photo());

    const std::size_t requests = pagesRequested().size();
    for (int i = 0; i < 7; ++i) {
        viewer->leftButton()->press();
        settle(*viewer);
        const int slot = viewer->currentPhotoIndex();
        EXPECT_EQ(colourShown(*viewer, slot), pageColour(slot + 1)) << "slot " << slot;
    }
    EXPECT_EQ(viewer->currentPhotoIndex(), 0);
    EXPECT_EQ(pagesRequested().size(), requests) << "pages come back from their files";
}

TEST_F(PageViewerTest, PageCountsFromTheServerAreClamped) {
    struct Case {
        const char* contentPage;
        int pages;
        const char* title;
    } cases[] = {
        {"1/0", 1, "a.doc"},
        {"1/1", 1, "a.doc"},
        {"1/-4", 1, "a.doc"},
        {"1/abc", 1, "a.doc"},
        {"no count", 1, "a.doc"},
        {"9/3", 3, "1 of 3 a.doc"},  // the page is placed by the number asked for
        {"1/1000000", 1000000, "1 of 1000000 a.doc"},
        {"1/99999999999999999999999", 1000000, "1 of 1000000 a.doc"},
    };
    server_.addPagedFile("/docs/11", pagePngs(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentPage);
        server_.clearFaults();
        server_.injectFault("preview", contentPage(c.contentPage), 1);
        auto viewer = open("a.doc", "/docs/11");
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->totalPage(), c.pages);
        EXPECT_EQ(viewer->hasPages(), c.pages > 1);
        EXPECT_EQ(viewer->title(), c.title);
        EXPECT_EQ(colourShown(*viewer, 0), pageColour(1));
        EXPECT_EQ(viewer->toolbarItems().size(), c.pages > 1 ? 7u : 2u);
        if (c.pages > 1) {
            forward(*viewer);
            EXPECT_EQ(viewer->currentPhotoIndex(), 1);
            EXPECT_EQ(colourShown(*viewer, 1), pageColour(2));
            EXPECT_LE(viewer->photoViewCount(), 5u);
        }
        nav_->popViewController(false);
        robot().advance(1);
        server_.clearRequests();
    }
}

// A white page of `width` x `height` pixels with a black band across its middle third, written a
// row at a time (a scan this size would take 140 MB as a bitmap).
std::string scannedPageJpeg(int width, int height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> white(static_cast<std::size_t>(width) * 3, 255), black(white.size(), 0);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        JSAMPROW row = (y >= height / 3 && y < 2 * height / 3) ? black.data() : white.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

TEST_F(PageViewerTest, AnA4ScanAt600DpiShowsReducedAndZoomsFromItsLargestZoom) {
    server_.addPagedFile("/docs/15", {scannedPageJpeg(4960, 7016)});
    auto viewer = open("scan.doc", "/docs/15");
    ASSERT_TRUE(viewer);
    auto view = viewer->photoViewAtSlot(0);
    ASSERT_TRUE(view && view->photo());
    EXPECT_FALSE(view->zoomedPhoto()) << "a page at zoom 1 holds no more than it shows";
    const auto fitted = VornPhotoImageView::fittedFrame(ui::Size{4960, 7016}, view->bounds().size, ui::Device::current().scale());
    ASSERT_TRUE(fitted);
    // A pixel of the picture for each pixel of the screen, at zoom 1 and at the largest zoom; both
    // pictures fitted into the page.
    auto expectPicture = [&](const ui::ImagePtr& image, double pixelsPerPoint) {
        ASSERT_TRUE(image && image->hasPixels()) << "not the error picture";
        EXPECT_NEAR(image->size().width, fitted->width(), 1);
        EXPECT_NEAR(image->size().height, fitted->height(), 1);
        EXPECT_NEAR(image->pixelWidth(), fitted->width() * pixelsPerPoint, 1);
        EXPECT_NEAR(image->pixelHeight(), fitted->height() * pixelsPerPoint, 1);
        const auto& bitmap = image->bitmap();
        EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 6).r, 255);
        EXPECT_LT(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2).r, 20);
    };
    const double scale = ui::Device::current().scale();
    {
        SCOPED_TRACE("shown");
        expectPicture(view->photo(), scale);
    }

    // Zoomed in by a double tap, the page is drawn from the larger picture once it is made; at
    // zoom 1 again from the other, and the larger one goes.
    auto scroll = view->scrollView();
    EXPECT_EQ(view->imageView()->image(), view->photo());
    robot().doubleTap(scroll);
    robot().advance(1);
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), VornPhotoScrollView::kDoubleTapZoom);
    robot().waitFor([&] { return view->zoomedPhoto() != nullptr; }, "the zoomed picture");
    {
        SCOPED_TRACE("zoomed");
        expectPicture(view->zoomedPhoto(), scale * VornPhotoScrollView::kMaximumZoom);
    }
    EXPECT_EQ(view->imageView()->image(), view->zoomedPhoto());
    robot().doubleTap(scroll);
    robot().advance(1);
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    EXPECT_EQ(view->imageView()->image(), view->photo());
    EXPECT_FALSE(view->zoomedPhoto());

    // What leaves the viewer is the page as the image loader reads it: reduced only to the codecs'
    // limits, its size the page's own.
    auto page = VornPhotoViewController::decodePage(viewer->pageFile(0));
    ASSERT_TRUE(page && page->hasPixels());
    EXPECT_EQ(page->size().width, 4960);
    EXPECT_EQ(page->size().height, 7016);
    EXPECT_LE(static_cast<long long>(page->pixelWidth()) * page->pixelHeight(), gfx::kMaxDecodedPixels);
}

TEST_F(PageViewerTest, APagePictureHoldsWhatTheLargestZoomShowsWithinTheCodecsLimits) {
    const std::string a4 = base::Paths::tmpDir() + "/a4.jpg", phone = base::Paths::tmpDir() + "/phone.jpg",
                      wide = base::Paths::tmpDir() + "/wide.jpg", tall = base::Paths::tmpDir() + "/tall.jpg";
    ASSERT_TRUE(base::Files::writeFileAtomically(a4, scannedPageJpeg(4960, 7016)));
    ASSERT_TRUE(base::Files::writeFileAtomically(phone, scannedPageJpeg(750, 1000)));
    ASSERT_TRUE(base::Files::writeFileAtomically(wide, scannedPageJpeg(2000, 1000)));
    ASSERT_TRUE(base::Files::writeFileAtomically(tall, scannedPageJpeg(2000, 8000)));
    struct Case {
        const char* name;
        std::string path;
        ui::Size view;
        double scale;
        int width, height;  // pixels
    };
    const Case cases[] = {
        // fitted 320 x 452.5 points (905 pixels high at scale 2), three times that at two pixels
        // a point
        {"A4 on a phone", a4, {320, 480}, 2, 1920, 2715},
        // fitted 256 x 1024 points: six pixels a point would be 6144 high
        {"a tall page on a tablet, held to 4096 pixels", tall, {768, 1024}, 2, 1024, 4096},
        {"a page smaller than its zoom, whole", phone, {320, 480}, 2, 750, 1000},
        // decoded at half size (1000 x 500) and reduced the rest of the way
        {"a reduction by a whole factor and the rest", wide, {320, 480}, 1, 960, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture =
            VornPhotoViewController::pagePicture(c.path, c.view, c.scale, VornPhotoScrollView::kMaximumZoom);
        ASSERT_TRUE(picture && picture->hasPixels());
        EXPECT_EQ(picture->pixelWidth(), c.width);
        EXPECT_EQ(picture->pixelHeight(), c.height);
        const auto& bitmap = picture->bitmap();
        EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 6).r, 255) << "the page's own content";
        EXPECT_LT(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2).r, 20);
    }
}

TEST_F(PageViewerTest, APageThatIsNoImageShowsTheErrorPictureAndPagingGoesOn) {
    std::vector<std::string> pages = pagePngs(4);
    pages[1] = "<html>服务器错误</html>";
    // A header that promises 100000 x 100000 pixels: refused without decoding.
    std::string huge = pagePng(3);
    huge[16] = '\0', huge[17] = '\x01', huge[18] = '\x86', huge[19] = '\xa0';
    huge[20] = '\0', huge[21] = '\x01', huge[22] = '\x86', huge[23] = '\xa0';
    pages[2] = huge;
    server_.addPagedFile("/docs/12", pages);
    auto viewer = open("a.txt", "/docs/12");
    ASSERT_TRUE(viewer);
    for (int slot : {1, 2}) {
        forward(*viewer);
        auto view = viewer->photoViewAtSlot(slot);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->photo());
        EXPECT_EQ(view->photo()->name(), ui::Image::named(VornPhotoImageView::kErrorImage)->name());
        EXPECT_TRUE(view->isUserInteractionEnabled());
        EXPECT_FALSE(view->isLoading());
    }
    forward(*viewer);
    EXPECT_EQ(colourShown(*viewer, 3), pageColour(4));
}

TEST_F(PageViewerTest, LeavingWhileAPageIsOnItsWayCallsNothingBackAndRemovesThePageFiles) {
    server_.addPagedFile("/docs/13", pagePngs(3));
    auto viewer = open("a.doc", "/docs/13");
    ASSERT_TRUE(viewer);
    const auto filesBefore = tmpFiles();
    EXPECT_FALSE(filesBefore.empty());
    server_.injectFault("preview", FakeServer::Faults::delay(0.5), 1);
    viewer->rightButton()->press();
    robot().waitForRequests([this] { return pagesRequested().size(); }, 2, "page 2");
    std::weak_ptr<VornPhotoViewController> weak = viewer;
    viewer.reset();
    nav_->popViewController(false);
    robot().advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(tmpFiles().empty()) << "the viewer's page files go with it";
    // The late reply finds nobody.
    robot().waitUntil([] { return false; }, 1.0);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(PageViewerTest, TheActionButtonSavesCopiesAndMailsThePageShown) {
    server_.addPagedFile("/docs/14", pagePngs(2));
    auto viewer = open("a.doc", "/docs/14");
    ASSERT_TRUE(viewer);
    struct Case {
        bool canMail;
        std::vector<std::string> buttons;
    } cases[] = {{false, {"Save", "Copy", "Cancel"}}, {true, {"Save", "Copy", "Email", "Cancel"}}};
    for (const Case& c : cases) {
        svc::MailComposer::setCanSendMail(c.canMail);
        viewer->actionButton()->press();
        auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1u);
        std::vector<std::string> titles;
        for (int i = 0; i < sheets[0]->numberOfButtons(); ++i) titles.push_back(sheets[0]->buttonTitleAtIndex(i));
        std::sort(titles.begin(), titles.end());
        auto expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(titles, expected);
        EXPECT_TRUE(viewer->barsHidden());
        robot().answerAlert("Cancel");
        EXPECT_FALSE(viewer->barsHidden());
    }

    viewer->actionButton()->press();
    robot().answerAlert("Save");
    ASSERT_EQ(svc::PhotoAlbum::saved().images().size(), 1u);
    EXPECT_EQ(svc::PhotoAlbum::saved().images()[0]->bitmap().pixel(1, 1), pageColour(1));

    viewer->actionButton()->press();
    robot().answerAlert("Copy");
    auto png = svc::Pasteboard::general().dataForType("public.png");
    ASSERT_TRUE(png);
    auto copied = gfx::decodePng(reinterpret_cast<const std::uint8_t*>(png->data()), png->size());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->pixel(1, 1), pageColour(1));

    viewer->actionButton()->press();
    robot().answerAlert("Email");
    robot().advance(1);
    auto composer = std::dynamic_pointer_cast<svc::MailComposer>(nav_->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().subject, "Shared Photo");
    ASSERT_EQ(composer->message().attachments.size(), 1u);
    EXPECT_EQ(composer->message().attachments[0].mimeType, "image/png");
    EXPECT_EQ(composer->message().attachments[0].fileName, "Photo.png");
    composer->finish(svc::MailComposeResult::Failed);
    robot().advance(1);
    EXPECT_EQ(alertMessage(), "Failed sending media, please try again...");
    EXPECT_FALSE(nav_->presentedViewController());
}

}  // namespace
}  // namespace page_viewer_test
