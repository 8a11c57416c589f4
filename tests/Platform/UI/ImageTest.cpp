// Images: bundle lookup with "@2x" variants, sizes and orientation, stretch caps, derived images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/Base/Bundle.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ViewController.h"
#include "testing/TempDir.h"

using namespace ui;

namespace {

// Writes the bytes in binary, replacing any existing file. Write errors are not reported, so they
// show up only as a failed lookup later.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test points the main bundle's resources at a fresh temporary directory and clears the
// named-image cache. Lookups from other tests cannot leak in. TearDown restores the previous
// resource path and deletes the directory.
class ImageBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::makeTempDir("dravik-ui-image").string();
        oldResources = base::Bundle::main().resourcePath();
        base::Bundle::main().setResourcePath(dir);
        // Named images are cached by name across tests, so the cache is cleared on both sides of
        // each test.
        Image::clearNamedCache();
        Device::current().reset();
    }
    void TearDown() override {
        base::Bundle::main().setResourcePath(oldResources);
        Image::clearNamedCache();
        std::filesystem::remove_all(dir);
    }
    // Encodes a solid w by h bitmap in the given colour as PNG, stored under the given file name.
    void png(const std::string& name, int w, int h, gfx::Rgba c = {10, 20, 30, 255}) {
        writeFile(dir + "/" + name, gfx::encodePng(gfx::Bitmap(w, h, c)));
    }
    std::string dir, oldResources;
};

TEST_F(ImageBundleTest, NamedFindsTheDoubleScaleVariantFirstAndCachesByName) {
    png("back.png", 20, 10);
    png("back@2x.png", 40, 20);
    writeFile(dir + "/logo.jpg", gfx::encodeJpeg(gfx::Bitmap(30, 12, {1, 2, 3, 255}), 0.9));
    png("only1x.png", 16, 16);

    struct Case {
        const char* name;
        Size size;
        double scale;
    };
    // For "back", the 40x20 "@2x" file loads at scale 2, giving 40/2 by 20/2 = 20x10 points, the
    // same as the 1x file. name() returns the string asked for, with any extension or suffix kept.
    const Case cases[] = {
        {"back", {20, 10}, 2},        // "@2x" preferred on a scale-2 device, same size in points
        {"back.png", {20, 10}, 2},
        {"back@2x", {20, 10}, 2},
        {"logo", {30, 12}, 1},        // no png: the jpg
        {"only1x.png", {16, 16}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = Image::named(c.name);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->size(), c.size);
        EXPECT_EQ(img->scale(), c.scale);
        EXPECT_EQ(img->name(), c.name);
    }
    // Repeated lookups return the same shared object, so pointer equality shows the cache.
    EXPECT_EQ(Image::named("back"), Image::named("back"));  // cached
    EXPECT_EQ(Image::named("missing"), nullptr);
    // A name that leads outside the resource directory is not resolved.
    EXPECT_EQ(Image::named("../etc/passwd"), nullptr);
    // Three bytes are no image; an unreadable file gives null, not a placeholder.
    writeFile(dir + "/broken.png", {1, 2, 3});
    EXPECT_EQ(Image::named("broken"), nullptr);
}

// A bundle PNG is decoded when its pixels are first asked for: its size is known at once, its
// pixels are the file's, and every copy of the image shares the one decode, from any thread.
TEST_F(ImageBundleTest, ANamedPngIsDecodedOnceWhenItsPixelsAreFirstAskedFor) {
    // One pixel differs in colour and alpha, so the later bitmap comparison catches misplaced
    // pixels or altered alpha.
    gfx::Bitmap picture(6, 4, {200, 100, 50, 255});
    picture.setPixel(5, 3, {1, 2, 3, 128});
    writeFile(dir + "/skin@2x.png", gfx::encodePng(picture));
    auto img = Image::named("skin");
    ASSERT_TRUE(img);
    // The 6x4 "@2x" file is 3x2 points. The pixel size is available before any pixels are decoded.
    EXPECT_EQ(img->size(), (Size{3, 2}));
    EXPECT_EQ(img->pixelWidth(), 6);
    EXPECT_EQ(img->pixelHeight(), 4);
    // A stretchable copy derived from the image, used to show that derived images share the same
    // lazy decode.
    auto copy = img->stretchableImage(1, 1);

    std::shared_ptr<const gfx::Bitmap> fromOther;
    // Both threads ask for the pixels at once; equal pointers show one decode served both.
    std::thread other([&] { fromOther = copy->sharedBitmap(); });
    const auto& mine = img->sharedBitmap();
    other.join();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine, fromOther);
    EXPECT_EQ(*mine, picture);
    EXPECT_TRUE(img->hasPixels());
    // The image is already upright, so uprightImage hands back the very same pixels.
    EXPECT_EQ(img->uprightImage()->sharedBitmap(), mine);

    // A file whose header reads but whose pixels do not: found, with its size, and no pixels.
    auto damaged = gfx::encodePng(gfx::Bitmap(40, 30, {9, 9, 9, 255}));
    // Cutting the last 30 bytes keeps the header readable but breaks the pixel data.
    damaged.resize(damaged.size() - 30);
    writeFile(dir + "/cut.png", damaged);
    auto cut = Image::named("cut");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), (Size{40, 30}));
    EXPECT_FALSE(cut->hasPixels());
    EXPECT_TRUE(cut->bitmap().isEmpty());
    EXPECT_TRUE(cut->pngData().empty());
}

// Orientation Right turns the 4x2 pixels a quarter turn, so at scale 2 the size is 2/2 by 4/2 =
// 1x2 points. uprightImage rotates the pixels into a 2x4 bitmap and keeps that point size.
TEST(Image, JpegOrientationSwapsThePointSizeAndUprightTurnsThePixels) {
    gfx::Bitmap b(4, 2, {255, 0, 0, 255});
    auto img = Image::fromBitmap(b, 2, ImageOrientation::Right);
    EXPECT_EQ(img->size(), (Size{1, 2}));
    auto up = img->uprightImage();
    EXPECT_EQ(up->orientation(), ImageOrientation::Up);
    EXPECT_EQ(up->pixelWidth(), 2);
    EXPECT_EQ(up->pixelHeight(), 4);
    EXPECT_EQ(up->size(), img->size());
    // PNG data is written upright.
    auto again = Image::fromData(img->pngData());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelWidth(), 2);
    // Bytes that do not decode give null.
    EXPECT_EQ(Image::fromData({0, 1, 2}), nullptr);
}

TEST(Image, StretchableCopiesKeepTheirCapsAndPixels) {
    auto img = Image::fromBitmap(gfx::Bitmap(25, 30, {9, 9, 9, 255}));
    auto s = img->stretchableImage(12, 5);
    EXPECT_EQ(s->leftCapWidth(), 12);
    EXPECT_EQ(s->topCapHeight(), 5);
    // The insets are top, left, bottom, right. The bottom is 30 - 5 - 1 = 24 and the right is 25 -
    // 12 - 1 = 12, leaving one stretchable pixel in each direction.
    EXPECT_EQ(s->capInsets(), (EdgeInsets{5, 12, 24, 12}));
    EXPECT_EQ(&s->bitmap(), &img->bitmap());  // shares the pixels
    EXPECT_FALSE(img->isStretchable());
    auto noTop = img->stretchableImage(12, 0);
    // A top cap of zero leaves the vertical axis unstretched, so both top and bottom insets are 0.
    EXPECT_EQ(noTop->capInsets(), (EdgeInsets{0, 12, 0, 12}));
    // Derived images keep working on a stretchable image.
    EXPECT_EQ(s->scaledToSize({50, 60})->pixelWidth(), 50);
}

// The rect is 50x50 at (10, 20). Aspect fit scales 200x100 by min(50/200, 50/100) = 0.25 to 50x25
// and centres it at y = 20 + (50 - 25) / 2 = 32.5. Aspect fill scales by 0.5 to 100x50 at x = 10 +
// (50 - 100) / 2 = -15. The unscaled modes keep 200x100, e.g. Center at x = 10 + (50 - 200) / 2 =
// -65.
TEST(Image, ContentModeGeometry) {
    Size image{200, 100};
    Rect r{10, 20, 50, 50};
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    const Case cases[] = {
        {ContentMode::ScaleToFill, {10, 20, 50, 50}},
        {ContentMode::ScaleAspectFit, {10, 32.5, 50, 25}},
        {ContentMode::ScaleAspectFill, {-15, 20, 100, 50}},
        {ContentMode::Center, {-65, -5, 200, 100}},
        {ContentMode::TopLeft, {10, 20, 200, 100}},
        {ContentMode::BottomRight, {-140, -30, 200, 100}},
        {ContentMode::Left, {10, -5, 200, 100}},
        {ContentMode::Top, {-65, 20, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(Image::rectForContentMode(image, r, c.mode), c.expected);
    }
}

TEST(Image, DrawnInCanvasPlacesPixelsByContentMode) {
    auto img = Image::fromBitmap(gfx::Bitmap(4, 2, {0, 0, 255, 255}));
    // Fitting 4x2 into 4x4 scales by 1 and centres vertically, filling rows 1 and 2 and leaving
    // rows 0 and 3 transparent.
    auto fit = img->drawnInCanvas({4, 4}, ContentMode::ScaleAspectFit);
    EXPECT_EQ(fit->bitmap().pixel(1, 0).a, 0);    // band above the image stays clear
    EXPECT_EQ(fit->bitmap().pixel(1, 1).b, 255);  // the image, centred vertically
    EXPECT_EQ(fit->bitmap().pixel(1, 3).a, 0);
    // At scale 1 a 2x2 crop rect gives a 2x2 point image.
    auto crop = img->cropped(Rect{1, 0, 2, 2});
    EXPECT_EQ(crop->size(), (Size{2, 2}));
}

TEST(Image, PlaceholdersHaveASizeButNoPixelsAndSayWhatTheyAre) {
    auto p = Image::placeholder("missing.png", {24, 24});
    EXPECT_TRUE(p->isPlaceholder());
    EXPECT_FALSE(p->hasPixels());
    EXPECT_EQ(p->size(), (Size{24, 24}));
    EXPECT_TRUE(p->pngData().empty());
    // The image view takes its frame from the placeholder's size, and its state reports the
    // placeholder's name.
    auto iv = ImageView::withImage(p);
    EXPECT_EQ(iv->frame(), (Rect{0, 0, 24, 24}));
    std::map<std::string, std::string> state;
    iv->describeState(state);
    EXPECT_EQ(state["image"], "missing.png");
}

TEST(Image, AReducedPictureKeepsItsSizeInPoints) {
    const gfx::Bytes png = gfx::encodePng(gfx::Bitmap(400, 300, gfx::Rgba{9, 9, 9, 255}));
    auto whole = Image::fromData(png, 2);
    // Decoding within the limits gives 134 pixels across instead of 400. The width in points still
    // equals the whole image's 400 / 2 = 200.
    auto reduced = Image::fromData(png, 2, gfx::DecodeLimits{100, 100});
    ASSERT_TRUE(whole && reduced);
    EXPECT_EQ(reduced->pixelWidth(), 134);
    EXPECT_EQ(reduced->size().width, whole->size().width);
    // One scale for both sides: the other side is within a point.
    EXPECT_NEAR(reduced->size().height, whole->size().height, 1);
}

// A budget hands out shares of a pixel limit, and a share is returned when the last copy of its
// handle is dropped. take fails for a negative amount or more than is left, as 41 > 100 - 60.
TEST(PictureBudget, SharesAreGivenBackAndEachScreenHasItsOwn) {
    auto budget = PictureBudget::create(100);
    auto a = budget->take(60);
    ASSERT_TRUE(a);
    EXPECT_FALSE(budget->take(41));
    EXPECT_FALSE(budget->take(-1));
    auto copy = a;
    a.reset();
    EXPECT_EQ(budget->used(), 60);  // a copy still holds it
    copy.reset();
    EXPECT_EQ(budget->used(), 0);
    EXPECT_TRUE(budget->take(100));

    // PictureBudget::of finds the budget of the view controller a view sits under, at any depth;
    // each controller has its own.
    auto first = ViewController::create();
    auto second = ViewController::create();
    auto inFirst = View::create();
    first->view()->addSubview(inFirst);
    auto deeper = View::create();
    inFirst->addSubview(deeper);
    EXPECT_EQ(PictureBudget::of(*deeper), PictureBudget::of(*first->view()));
    EXPECT_NE(PictureBudget::of(*deeper), PictureBudget::of(*second->view()));
    // Views on no screen share one budget of their own.
    EXPECT_EQ(PictureBudget::of(*View::create()), PictureBudget::of(*View::create()));
    EXPECT_NE(PictureBudget::of(*View::create()), PictureBudget::of(*deeper));
    EXPECT_EQ(PictureBudget::of(*deeper)->limit(), PictureBudget::kScreenPixels);
}

}  // namespace
