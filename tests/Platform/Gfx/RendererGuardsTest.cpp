// What hostile geometry, fonts and pictures may not do to a frame: put Cairo in error (the rest of
// the frame, and the frames after, drawn blank), write through a surface Cairo could not make, or
// resample the same picture again on every frame.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

using namespace ui;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A red square, the hostile view, then a blue square: the blue one shows only when the hostile
// view left the context usable.
gfx::Bitmap drawAround(const std::shared_ptr<View>& hostile) {
    auto root = View::create(Rect{0, 0, 60, 20});
    auto before = View::create(Rect{0, 0, 10, 10});
    before->setBackgroundColor(Color::rgba(1, 0, 0));
    auto after = View::create(Rect{40, 0, 10, 10});
    after->setBackgroundColor(Color::rgba(0, 0, 1));
    root->addSubview(before);
    root->addSubview(hostile);
    root->addSubview(after);
    return paint::render(*root, 1);
}

std::shared_ptr<Label> labelWithFont(double size) {
    auto label = Label::create(Rect{12, 0, 20, 20});
    label->setText("标题 Title");
    label->setFont(Font::system(size));
    return label;
}

}  // namespace

TEST(RendererGuards, NonFiniteGeometryAndAbsurdFontsLeaveTheFrameDrawing) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<View>()> make;
    };
    const Case cases[] = {
        {"a NaN frame", [] { return View::create(Rect{kNaN, 0, 10, 10}); }},
        {"an infinite size", [] { return View::create(Rect{12, 0, kInf, 10}); }},
        {"a NaN transform",
         [] {
             auto v = View::create(Rect{12, 0, 10, 10});
             v->setTransform(AffineTransform::scale(kNaN, 1));
             return v;
         }},
        {"a flattening transform",
         [] {
             auto v = View::create(Rect{12, 0, 10, 10});
             v->setTransform(AffineTransform::scale(0, 0));
             auto inner = View::create(Rect{0, 0, 5, 5});
             inner->setBackgroundColor(Color::black());
             v->addSubview(inner);
             return std::static_pointer_cast<View>(v);
         }},
        {"a label at a NaN font size", [] { return std::static_pointer_cast<View>(labelWithFont(kNaN)); }},
        {"a label at an infinite font size", [] { return std::static_pointer_cast<View>(labelWithFont(kInf)); }},
        {"a label at 100,000 points", [] { return std::static_pointer_cast<View>(labelWithFont(100000)); }},
        {"a label at 1e12 points", [] { return std::static_pointer_cast<View>(labelWithFont(1e12)); }},
        {"a label 1e12 points wide",
         [] {
             auto label = labelWithFont(12);
             label->setFrame(Rect{12, 0, 1e12, 20});
             return std::static_pointer_cast<View>(label);
         }},
        {"a picture Cairo cannot hold (40,000 pixels wide)",
         [] {
             auto v = ImageView::create(Rect{12, 0, 20, 10});
             v->setImage(Image::fromBitmap(gfx::Bitmap(40000, 1, gfx::Rgba{0, 255, 0, 255})));
             return std::static_pointer_cast<View>(v);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gfx::Bitmap shot = drawAround(c.make());
        ASSERT_FALSE(shot.isEmpty());
        EXPECT_EQ(shot.pixel(5, 5), (gfx::Rgba{255, 0, 0, 255}));
        EXPECT_EQ(shot.pixel(45, 5), (gfx::Rgba{0, 0, 255, 255}));
        // The next frame draws too.
        EXPECT_EQ(drawAround(View::create(Rect{12, 0, 1, 1})).pixel(45, 5), (gfx::Rgba{0, 0, 255, 255}));
    }
    // A root Cairo cannot draw into gives an empty picture, not a crash.
    EXPECT_TRUE(paint::render(*View::create(Rect{0, 0, kInf, 10}), 1).isEmpty());
    EXPECT_TRUE(paint::render(*View::create(Rect{0, 0, 1e12, 10}), 1).isEmpty());
    EXPECT_EQ(gfx::Renderer::surfaceFromBitmap(gfx::Bitmap(40000, 1)), nullptr);
}

TEST(RendererGuards, APictureIsConvertedOnceAndResampledOncePerSizeNotPerFrame) {
    // A whole-screen picture at one pixel a point, drawn at 2x like the login screen's skin.
    gfx::Bitmap pixels(32, 56, gfx::Rgba{10, 120, 200, 255});
    for (int y = 0; y < 56; ++y) pixels.setPixel(y % 32, y, gfx::Rgba{250, 250, 0, 255});
    auto picture = Image::fromBitmap(pixels, 1);
    auto screen = View::create(Rect{0, 0, 32, 56});
    auto background = ImageView::create(screen->bounds());
    background->setImage(picture);
    screen->addSubview(background);

    // The first frame samples the picture straight onto itself; the second makes the copy that
    // the frames after it use. Every frame shows the same pixels.
    const auto start = gfx::Renderer::cacheStats();
    const gfx::Bitmap first = paint::render(*screen, 2);
    const auto afterFirst = gfx::Renderer::cacheStats();
    EXPECT_EQ(afterFirst.converted - start.converted, 1u);
    EXPECT_EQ(afterFirst.resampled - start.resampled, 0u);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(paint::render(*screen, 2), first);
    const auto later = gfx::Renderer::cacheStats();
    EXPECT_EQ(later.converted, afterFirst.converted);
    EXPECT_EQ(later.resampled, afterFirst.resampled + 1);

    // Away from the origin too; a step Cairo cannot hold exactly is copied from the first frame.
    struct Placement {
        Rect frame;
        double scale;
        unsigned resampledByFirstFrame;
    };
    for (const Placement& p : {Placement{Rect{3, 5, 32, 56}, 2, 0}, Placement{Rect{7, 1, 16, 28}, 1, 0},
                               Placement{Rect{1, 3, 64, 112}, 1, 0}, Placement{Rect{3, 5, 27, 61}, 3, 1},
                               Placement{Rect{1, 1, 30, 50}, 2, 1}}) {
        SCOPED_TRACE(p.frame.width());
        auto moved = View::create(Rect{0, 0, 80, 130});
        auto inner = ImageView::create(p.frame);
        inner->setImage(Image::fromBitmap(pixels, 1));
        moved->addSubview(inner);
        const auto before = gfx::Renderer::cacheStats().resampled;
        const gfx::Bitmap once = paint::render(*moved, p.scale);
        EXPECT_EQ(gfx::Renderer::cacheStats().resampled - before, p.resampledByFirstFrame);
        EXPECT_EQ(paint::render(*moved, p.scale), once);
        EXPECT_EQ(gfx::Renderer::cacheStats().resampled - before, 1u);
    }

    // The resampled copy shows exactly what sampling it on every frame showed.
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 112);
    cairo_t* cr = cairo_create(target);
    cairo_surface_t* source = gfx::Renderer::surfaceFromBitmap(pixels);
    cairo_scale(cr, 2, 2);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_surface_flush(target);
    int differing = 0;
    for (int y = 0; y < 112; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(target) +
                                                                 y * cairo_image_surface_get_stride(target));
        for (int x = 0; x < 64; ++x) {
            const gfx::Rgba want{static_cast<std::uint8_t>(row[x] >> 16), static_cast<std::uint8_t>(row[x] >> 8),
                                 static_cast<std::uint8_t>(row[x]), static_cast<std::uint8_t>(row[x] >> 24)};
            if (first.pixel(x, y) != want) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);

    // A picture that goes takes its surfaces with it at the next conversion.
    const long long held = gfx::Renderer::cacheStats().pixels;
    background->setImage(nullptr);
    picture.reset();
    paint::render(*screen, 2);
    auto other = ImageView::create(Rect{0, 0, 4, 4});
    other->setImage(Image::fromBitmap(gfx::Bitmap(4, 4, gfx::Rgba{1, 1, 1, 255})));
    screen->addSubview(other);
    paint::render(*screen, 1);
    EXPECT_LT(gfx::Renderer::cacheStats().pixels, held);
}
