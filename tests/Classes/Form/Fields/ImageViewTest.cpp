// The image view of an image attachment against the fake server: the one download into a private
// file, "ImageSize", the display size, pictures that cannot be had, the file removed at the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/MainUI/DKImageView.h"
#include "Classes/Server/DravikServerDAOSupport.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "testing/ClientScreenTest.h"

namespace {

using base::Value;
using testing::FakeServer;

// Encodes a solid w-by-h bitmap as PNG and hands the bytes back as a string, the form in which the
// fake server is given files.
std::string pngOf(int w, int h) {
    const gfx::Bytes png = gfx::encodePng(gfx::Bitmap(w, h, gfx::Rgba{200, 40, 40, 255}));
    return std::string(png.begin(), png.end());
}

// A JPEG whose EXIF block says the camera was turned (6: the picture is to be turned right).
std::string jpegTurned(int w, int h, std::uint8_t exifOrientation) {
    const gfx::Bytes jpeg = gfx::encodeJpeg(gfx::Bitmap(w, h, gfx::Rgba{40, 40, 200, 255}), 0.9);
    // Only exifOrientation differs between calls; every other byte of the block is fixed.
    const std::uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                                 'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,  // TIFF header
                                 0x00, 0x01,                                      // one entry
                                 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,  // orientation, short, 1
                                 0x00, exifOrientation, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00};  // no next directory
    // The block is spliced in after the encoder's first two bytes, so it becomes the first segment
    // after the start marker and the rest of the JPEG follows unchanged.
    std::string out(jpeg.begin(), jpeg.begin() + 2);
    out.append(reinterpret_cast<const char*>(app1), sizeof app1);
    out.append(jpeg.begin() + 2, jpeg.end());
    return out;
}

// The section and row given here come back in the reported size's filename as
// "indexPath_Seciton1_Row2_" followed by the file name, as the first test checks.
Value attributeFor(const std::string& fileName, const std::string& location) {
    return Value{{"fileName", fileName},       {"fileLocation", location},  {"actionType", "download"},
                 {"dataFrom", "VisitPhoto"},    {"indexPath_section", "1"}, {"indexPath_row", "2"}};
}

// The fixture records, in order, every size the view posts under kImageSizeNotification.
class ImageViewTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        // The observer is registered before any view exists, so no size posted during a download
        // is missed; the notification's object is taken to be a DKSize and copied into sizes.
        base::NotificationCenter::defaultCenter().addObserver(this, DKImageView::kImageSizeNotification, nullptr,
                                                              [this](const base::Notification& n) {
                                                                  const auto* size = static_cast<const DKSize*>(n.object);
                                                                  sizes.push_back(*size);
                                                              });
    }
    void TearDown() override {
        // The observer is removed before the base tear-down, so no callback can reach a fixture
        // that is going away.
        base::NotificationCenter::defaultCenter().removeObserver(this);
        ClientScreenTest::TearDown();
    }

    // A view that has loaded (or failed to load) `attribute`.
    std::shared_ptr<DKImageView> load(const Value& attribute, int imgw = 0, int imgh = 0) {
        // A display size of 0 leaves the picture at its own size; both values are set before the
        // attribute, because setting the attribute is what starts the download.
        auto view = DKImageView::initWithFrame(ui::Rect{110, 10, 200, 35});
        view->setImgw(imgw);
        view->setImgh(imgh);
        view->setFileAttribute(attribute);
        // The spinner stops at the end of the attempt whether or not a picture came, which the
        // failure test relies on.
        robot().waitFor([&] { return !view->spinner()->isAnimating(); }, "the end of the download");
        return view;
    }

    // Sizes reported since the last clear, one per successful load.
    std::vector<DKSize> sizes;
};

TEST_F(ImageViewTest, DownloadsOnceIntoAFileOfItsOwnAndReportsTheSize) {
    server_.addFile("visits/p1", pngOf(30, 20));
    auto view = DKImageView::initWithFrame(ui::Rect{110, 10, 200, 40});
    // The spinner is 32 square, at the top and centred across the view: (200 - 32) / 2 = 84.
    EXPECT_EQ(view->spinner()->frame(), (ui::Rect{84, 0, 32, 32}));
    // The name has parent-directory parts and non-ASCII letters; it goes to the server as is,
    // while the local path takes only its extension.
    view->setFileAttribute(attributeFor("../../照片.PNG", "visits/p1"));
    EXPECT_TRUE(view->spinner()->isAnimating());
    robot().waitFor([&] { return !view->spinner()->isAnimating(); }, "the picture");

    const auto download = server_.lastRequest();
    EXPECT_EQ(download.fileAction.at("location"), "visits/p1");
    EXPECT_EQ(download.fileAction.at("fileName"), "../../照片.PNG");
    EXPECT_EQ(download.fileAction.at("dataFrom"), "VisitPhoto");
    // The attribute has no "type" key, so the request carries none.
    EXPECT_EQ(download.fileAction.count("type"), 0u) << "no type: none sent";
    // The server's name lends the local file only its extension.
    const std::filesystem::path local = view->tempFilePath();
    // The local file sits directly in the platform temp directory, and ".PNG" is lower-cased to
    // ".png".
    EXPECT_EQ(local.parent_path(), std::filesystem::path(base::Paths::tmpDir()));
    EXPECT_EQ(local.extension(), ".png");

    ASSERT_NE(view->image(), nullptr);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].width(), 30);
    EXPECT_EQ(sizes[0].height(), 20);
    // The filename is "indexPath_Seciton", the section, "_Row", the row, "_" and the server's file
    // name, spelled exactly as here.
    EXPECT_EQ(sizes[0].filename(), "indexPath_Seciton1_Row2_../../照片.PNG");
    // After loading, imgw and imgh hold the picture's size, the same as the reported size.
    EXPECT_EQ(view->imgw(), 30);
    EXPECT_EQ(view->imgh(), 20);
    EXPECT_TRUE(view->isStarted());

    // A second attribute, even for another file, starts nothing.
    const auto requests = server_.requestCount();
    view->setFileAttribute(attributeFor("b.png", "visits/p2"));
    robot().advance(1);
    EXPECT_EQ(server_.requestCount(), requests);

    // Gone: the transfer hears of it and the file goes too.
    int deallocs = 0;
    base::NotificationCenter::defaultCenter().addObserver(&deallocs, dao_support::kDeallocNotification, nullptr,
                                                          [&](const base::Notification&) { ++deallocs; });
    ASSERT_TRUE(std::filesystem::exists(local));
    // Dropping the last reference destroys the view, which removes its temp file and posts the
    // dealloc notification before reset returns.
    view.reset();
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_EQ(deallocs, 1);
    // The counter is a local, so its observer has to go before the test ends.
    base::NotificationCenter::defaultCenter().removeObserver(&deallocs);
}

TEST_F(ImageViewTest, TheSpinnerTurnsWhereTheWindowShowsTheView) {
    server_.addFile("visits/p1", pngOf(30, 20));
    auto view = DKImageView::initWithFrame(ui::Rect{110, 10, 200, 40});
    // Here the view sits in the top controller's view, so its place in the window can be measured.
    nav_->topViewController()->view()->addSubview(view);
    view->setFileAttribute(attributeFor("a.png", "visits/p1"));
    ASSERT_TRUE(view->spinner()->isAnimating());
    const ui::Rect shown = robot().visibleRect(*view);
    ASSERT_FALSE(shown.isEmpty());
    // The spinner's on-screen rect is the view's shown origin moved right by the same 84 as in its
    // own frame.
    EXPECT_EQ(robot().visibleRect(*view->spinner()), (ui::Rect{shown.x() + 84, shown.y(), 32, 32}));
    robot().waitFor([&] { return !view->spinner()->isAnimating(); }, "the picture");
}

TEST_F(ImageViewTest, TheDisplaySizeAppliesOnlyWhenBothAreSetAndTurnsWithThePicture) {
    // Each case gives the served bytes, the display size set on the view, and the size that must
    // be reported, stored in imgw and imgh, and given to the image.
    struct Case {
        const char* name;
        std::string bytes;
        int imgw, imgh;
        // With orientation 6, width and height swap: a 30 by 20 JPEG is 20 by 30 at its own size,
        // and a display size of 100 by 80 becomes 80 by 100.
        int width, height;
    } cases[] = {
        {"no display size: its own", pngOf(30, 20), 0, 0, 30, 20},
        {"a width alone: its own", pngOf(30, 20), 100, 0, 30, 20},
        {"both: redrawn to them", pngOf(30, 20), 100, 80, 100, 80},
        {"a picture to be turned: turned", jpegTurned(30, 20, 6), 100, 80, 80, 100},
        {"a turned picture at its own size", jpegTurned(30, 20, 6), 0, 0, 20, 30},
    };
    // Each case is served from its own location (p/0, p/1, …), so no view picks up another case's
    // file.
    int n = 0;
    for (const Case& c : cases) {
        // sizes collects across views, so it is emptied before each case.
        sizes.clear();
        const std::string location = "p/" + std::to_string(n++);
        server_.addFile(location, c.bytes);
        // Every case uses a .jpg name, PNG bytes included, and each still decodes.
        auto view = load(attributeFor("a.jpg", location), c.imgw, c.imgh);
        ASSERT_EQ(sizes.size(), 1u) << c.name;
        EXPECT_EQ(sizes[0].width(), c.width) << c.name;
        EXPECT_EQ(sizes[0].height(), c.height) << c.name;
        EXPECT_EQ(view->imgw(), c.width) << c.name;
        EXPECT_EQ(view->imgh(), c.height) << c.name;
        ASSERT_NE(view->image(), nullptr);
        // The image itself is redrawn at the final size, not only the reported numbers.
        EXPECT_EQ(view->image()->size(), (ui::Size{double(c.width), double(c.height)})) << c.name;
    }
}

TEST_F(ImageViewTest, APictureThatCannotBeHadLeavesTheViewEmptyAndSaysNothing) {
    // These are two ways to fail: bytes that do not decode, and a file that exists but whose
    // download is answered with status 404.
    server_.addFile("p/bad", "not a picture at all");
    server_.addFile("p/gone", pngOf(10, 10));
    for (const char* location : {"p/bad", "p/gone"}) {
        sizes.clear();
        // The fault is armed just before the second load and for one download only.
        if (std::string(location) == "p/gone") server_.injectFault("download", FakeServer::Faults::status(404), 1);
        auto view = load(attributeFor("a.png", location));
        EXPECT_EQ(view->image(), nullptr) << location;
        EXPECT_TRUE(sizes.empty()) << location;
        // A failed attempt still counts as started.
        EXPECT_TRUE(view->isStarted()) << location;
        EXPECT_EQ(alertMessage(), "") << location;
    }
}

TEST_F(ImageViewTest, NoFileNameStartsNothing) {
    // A missing name key, an empty name and an empty attribute each leave the view idle, with no
    // spinner and no temp path.
    for (const Value& attribute : {Value{{"fileLocation", "p/1"}}, attributeFor("", "p/1"), Value()}) {
        auto view = DKImageView::initWithFrame(ui::Rect{0, 0, 50, 50});
        view->setFileAttribute(attribute);
        EXPECT_FALSE(view->isStarted());
        EXPECT_FALSE(view->spinner()->isAnimating());
        EXPECT_EQ(view->tempFilePath(), "");
    }
    // Even after a clock tick, the fake server has had no request from any of the three views.
    robot().advance(1);
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(ImageViewTest, PicturesBeyondTheScreensBudgetShowTheTooLargeNote) {
    // Form rows show their pictures at their own size: each of these takes a quarter of the
    // screen's budget, so the fifth does not fit while the others are shown.
    server_.addFile("p/big", pngOf(4096, 2048));
    auto screen = ui::ViewController::create();
    std::vector<std::shared_ptr<DKImageView>> views;
    // Each load finishes before the next begins, and every view is kept in views so that its share
    // stays taken.
    for (int i = 0; i < 5; ++i) {
        auto view = DKImageView::initWithFrame(ui::Rect{0, 40.0 * i, 200, 35});
        screen->view()->addSubview(view);
        view->setFileAttribute(attributeFor("big.png", "p/big"));
        robot().waitFor([&] { return !view->spinner()->isAnimating(); }, "the picture");
        views.push_back(view);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(views[static_cast<std::size_t>(i)]->image(), nullptr) << i;
        EXPECT_EQ(views[static_cast<std::size_t>(i)]->tooLargeLabel(), nullptr) << i;
    }
    // The fifth view gets no image but a label carrying the note text, and it posts no size, so
    // four sizes are reported in all.
    EXPECT_EQ(views[4]->image(), nullptr);
    ASSERT_NE(views[4]->tooLargeLabel(), nullptr);
    EXPECT_EQ(views[4]->tooLargeLabel()->text(), "图片太大");
    EXPECT_EQ(sizes.size(), 4u);
    // A picture that goes gives its share back: the next one fits again.
    views[0]->removeFromSuperview();
    views[0].reset();
    auto again = DKImageView::initWithFrame(ui::Rect{0, 0, 200, 35});
    screen->view()->addSubview(again);
    again->setFileAttribute(attributeFor("big.png", "p/big"));
    robot().waitFor([&] { return !again->spinner()->isAnimating(); }, "the picture");
    EXPECT_NE(again->image(), nullptr);
}

TEST(DKImageViewNames, TheLocalExtensionIsLettersAndDigitsOfTheLastComponent) {
    // The extension is whatever follows the last dot of the last component, lower-cased, keeping
    // only letters and digits: "tar.gz" gives "gz", "t$x;t" gives "txt", and a last component of
    // "c", "..", "." or one with no dot gives "".
    struct Case {
        const char* fileName;
        const char* extension;
    } cases[] = {
        {"photo.JPG", "jpg"},    {"../../etc/passwd", ""}, {"a/b.png/../c", ""},   {"dir\\x.Png", "png"},
        {"x.p/n g", ""},         {"..", ""},               {".", ""},               {"name.t$x;t", "txt"},
        {"archive.tar.gz", "gz"}, {"noext", ""},           {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DKImageView::localExtension(c.fileName), c.extension) << c.fileName;
}

}  // namespace
