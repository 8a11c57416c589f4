// A view lying wholly under an opaque one is not drawn at all (a screen's background under the
// next screen's costs nothing), and only then: whatever may let it show through, at any pixel,
// still draws it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"

using namespace ui;

namespace {

// A view that counts how often it is drawn and paints itself green.
class CountingView : public View, public gfx::Drawing {
public:
    using View::View;
    // Counts each call in a mutable field because draw is const; the tests read only whether the
    // count rose above zero, that is, whether the renderer called draw at all.
    void draw(cairo_t* cr, const Rect& bounds) const override {
        ++draws;
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
        cairo_fill(cr);
    }
    mutable int draws = 0;
};

// An 8 by 8 picture at one pixel a point, all opaque red but for pixel (0, 0); an alpha of 0 there
// makes a single pixel through which what lies beneath could show.
std::shared_ptr<Image> picture(gfx::Rgba corner) {
    gfx::Bitmap pixels(8, 8, gfx::Rgba{200, 40, 40, 255});
    pixels.setPixel(0, 0, corner);
    return Image::fromBitmap(pixels, 1);
}

// The blue background each case uses as its opaque cover.
std::shared_ptr<View> opaqueView(Rect frame) {
    auto v = View::create(frame);
    v->setBackgroundColor(Color::rgba(0, 0, 1));
    return v;
}

// Each case puts the counting view at (5, 5, 20, 10) under one cover on a 40 by 30 screen and
// checks whether it was drawn.
TEST(RendererOcclusion, AViewIsSkippedOnlyWhenAnOpaqueViewCoversEveryPixelOfIt) {
    const Rect screen{0, 0, 40, 30};
    struct Case {
        std::string what;
        std::function<std::shared_ptr<View>()> cover;
        bool beneathDrawn;
        // One device pixel a point unless a case asks otherwise; the filling picture is drawn at
        // 2.
        double scale = 1;
    };
    const Case cases[] = {
        {"an opaque background over the whole screen", [&] { return opaqueView(screen); }, false},
        {"an opaque picture filling an image view",
         [&] {
             auto v = ImageView::create(screen);
             v->setImage(picture(gfx::Rgba{0, 0, 0, 255}));
             return std::static_pointer_cast<View>(v);
         },
         false, 2},
        {"a plain view whose own subview covers it",
         [&] {
             auto v = View::create(screen);
             // Reaches 5 points past every edge of the 40 by 30 parent, so the parent is covered
             // wholly by its subview.
             v->addSubview(opaqueView(Rect{-5, -5, 50, 40}));
             return v;
         },
         false},
        {"a cover reaching past the screen on half points", [&] { return opaqueView(Rect{-0.5, -0.5, 41, 31}); }, false},
        {"a translucent background", [&] {
             auto v = View::create(screen);
             v->setBackgroundColor(Color::rgba(0, 0, 1, 0.5));
             return v;
         }, true},
        {"a view drawn not quite opaque", [&] {
             auto v = opaqueView(screen);
             // Any alpha below 1 blends with what lies beneath, so the view is not a cover.
             v->setAlpha(0.99);
             return v;
         }, true},
        {"a cover one point short", [&] { return opaqueView(Rect{0, 0, 40, 29}); }, true},
        {"a hidden cover", [&] {
             auto v = opaqueView(screen);
             v->setHidden(true);
             return v;
         }, true},
        {"rounded corners", [&] {
             auto v = opaqueView(screen);
             // The rounded corners leave the screen's corner pixels uncovered.
             v->layer().cornerRadius = 4;
             return v;
         }, true},
        {"a picture with one transparent pixel",
         [&] {
             auto v = ImageView::create(screen);
             v->setImage(picture(gfx::Rgba{0, 0, 0, 0}));
             return std::static_pointer_cast<View>(v);
         },
         true},
        {"an opaque picture fitted, not filling",
         [&] {
             auto v = ImageView::create(screen);
             v->setImage(picture(gfx::Rgba{0, 0, 0, 255}));
             // An aspect fit of the 8 by 8 picture into 40 by 30 scales it by min(5, 3.75) to 30
             // by 30, leaving 5-point bands uncovered at the left and right.
             v->setContentMode(ContentMode::ScaleAspectFit);
             return std::static_pointer_cast<View>(v);
         },
         true},
        {"a subview covering only part of its plain parent",
         [&] {
             auto v = View::create(screen);
             // This subview spans the counting view's rows 5 to 15 within 0 to 20, yet the case
             // expects the view drawn: the parent is not covered as a whole.
             v->addSubview(opaqueView(Rect{0, 0, 40, 20}));
             return v;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = View::create(screen);
        auto beneath = std::make_shared<CountingView>(Rect{5, 5, 20, 10});
        root->addSubview(beneath);
        // Added after the counting view, so it lies above it.
        root->addSubview(c.cover());
        const gfx::Bitmap shown = paint::render(*root, c.scale);
        EXPECT_EQ(beneath->draws > 0, c.beneathDrawn);
        // A view skipped would have changed nothing in the frame.
        beneath->removeFromSuperview();
        if (!c.beneathDrawn) { EXPECT_EQ(paint::render(*root, c.scale), shown); }
    }
}

// Two screens stacked: the lower one's picture hides the counting view but is hidden in turn, so
// only the top picture's conversion is counted.
TEST(RendererOcclusion, APictureLookedAtForWhatItHidesIsNeverConverted) {
    // The last screen's background under this screen's: the last screen hides the view beneath it
    // by its picture, and is itself hidden by this one.
    const Rect screen{0, 0, 40, 30};
    auto root = View::create(screen);
    auto beneath = std::make_shared<CountingView>(Rect{5, 5, 20, 10});
    root->addSubview(beneath);
    auto stack = View::create(screen);
    auto lastBackground = ImageView::create(screen);
    lastBackground->setImage(picture(gfx::Rgba{0, 0, 0, 255}));
    stack->addSubview(lastBackground);
    auto current = View::create(screen);
    auto background = ImageView::create(screen);
    background->setImage(picture(gfx::Rgba{0, 0, 0, 255}));
    current->addSubview(background);
    stack->addSubview(current);
    root->addSubview(stack);
    // The stats add up across the whole process, so only the change this render makes is compared.
    const auto before = gfx::Renderer::cacheStats().converted;
    paint::render(*root, 1);
    EXPECT_EQ(beneath->draws, 0);
    EXPECT_EQ(gfx::Renderer::cacheStats().converted - before, 1u);
}

TEST(RendererOcclusion, ACoverInsideAClipOffWholePixelsDrawsWhatIsBeneath) {
    // The clip's edge pixels mix the cover with what lies beneath it.
    auto root = View::create(Rect{0, 0, 40, 30});
    // At x 0.5 the clip's left and right edges fall mid-pixel, so columns 0 and 30 blend the cover
    // with what lies beneath.
    auto clip = View::create(Rect{0.5, 0, 30, 20});
    clip->setClipsToBounds(true);
    auto beneath = std::make_shared<CountingView>(Rect{0, 0, 30, 20});
    clip->addSubview(beneath);
    // Reaches past the clip on every side, but only what lies inside the clip is shown.
    clip->addSubview(opaqueView(Rect{-10, -10, 60, 60}));
    root->addSubview(clip);
    paint::render(*root, 1);
    EXPECT_EQ(beneath->draws, 1);
}

}  // namespace
