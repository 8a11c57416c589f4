// The renderer: pixels at known points for the view properties, text drawn where it was
// measured, images by content mode and caps, the standard controls, and the PNG output.
#include <gtest/gtest.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/Paint/Render.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/Window.h"
#include "Shell/Automation/Robot.h"
#include "testing/TestApp.h"
#include "tests/Platform/Render/Pixels.h"

namespace {

using gfx::Rgba;
using ui::Color;
using ui::Rect;

using pixels::kBlue;
using pixels::kGreen;
using pixels::kRed;
using pixels::kWhite;
using pixels::str;

// Compares channel by channel, alpha included, so rounding in blending and scaling does not fail a
// probe; with the default tolerance of 3, 128 passes against an expected 126 but not against 124.
bool near(Rgba a, Rgba b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// A plain view filled with one colour over its frame; most scenes below are built from these.
std::shared_ptr<ui::View> box(Rect frame, Color c) {
    auto v = ui::View::create(frame);
    v->setBackgroundColor(c);
    return v;
}

// The opaque white backdrop that the probes compare against. It is 100 x 100 points unless given,
// so a render at scale 2 is 200 pixels wide.
std::shared_ptr<ui::View> whiteRoot(double w = 100, double h = 100) { return box(Rect{0, 0, w, h}, Color::whiteColor()); }

// Wraps a w x h bitmap of one colour as an image at the given scale; with scale 2 the image holds
// twice as many pixels as points on each side.
ui::ImagePtr solidImage(int w, int h, Rgba c, double scale = 1) { return ui::Image::fromBitmap(gfx::Bitmap(w, h, c), scale); }

// One expected colour at a point, in points rather than pixels; the property test turns it into a
// pixel for each scale.
struct Probe {
    int x, y;  // points
    Rgba expected;
};

// ---- view properties ----

struct PropertyCase {
    // Printed with every failing probe, so the message names the case.
    const char* name;
    // Adds the case's views to a fresh white root. It runs once per case, and the same tree is
    // then rendered at both scales.
    std::function<void(ui::View& root)> build;
    std::vector<Probe> probes;
};

TEST(RendererViews, PropertiesShowAtKnownPoints) {
    // Expected colours assume white below. 50% red leaves green and blue at about 255 x 0.5 = 128.
    // Two nested alphas of 0.5 give 0.25 coverage, so 255 x 0.75 = 191.
    const PropertyCase cases[] = {
        {"a background fills the frame only",
         [](ui::View& r) { r.addSubview(box(Rect{10, 10, 30, 30}, Color::rgba(1, 0, 0))); },
         {{20, 20, kRed}, {39, 39, kRed}, {5, 5, kWhite}, {41, 20, kWhite}}},
        {"alpha blends over what is below",
         [](ui::View& r) {
             auto v = box(Rect{0, 0, 50, 50}, Color::rgba(1, 0, 0));
             v->setAlpha(0.5);
             r.addSubview(v);
         },
         {{25, 25, Rgba{255, 128, 128, 255}}, {75, 75, kWhite}}},
        {"alpha multiplies down the tree",
         [](ui::View& r) {
             // The parent has no background, so only the child's red shows, at the product of both
             // alphas.
             auto parent = ui::View::create(Rect{0, 0, 50, 50});
             parent->setAlpha(0.5);
             auto child = box(Rect{0, 0, 50, 50}, Color::rgba(1, 0, 0));
             child->setAlpha(0.5);
             parent->addSubview(child);
             r.addSubview(parent);
         },
         {{25, 25, Rgba{255, 191, 191, 255}}}},
        {"a tinted toolbar shows its tint opaque, whatever the tint's alpha",
         [](ui::View& r) {
             // The toolbar spans y 50 to 90, so (50,89) is its last row and (50,40) lies above it.
             auto bar = ui::Toolbar::create(Rect{0, 50, 100, 40});
             bar->setTintColor(Color::rgba(0, 0, 1, 0.19));
             r.addSubview(bar);
         },
         {{50, 89, kBlue}, {50, 40, kWhite}}},
        {"a colour's own alpha blends",
         [](ui::View& r) { r.addSubview(box(Rect{0, 0, 50, 50}, Color::rgba(0, 0, 1, 0.5))); },
         {{25, 25, Rgba{128, 128, 255, 255}}}},
        {"hidden views and alpha 0 are not drawn, nor their subviews",
         [](ui::View& r) {
             // The green subview at (5,5) must stay undrawn along with its hidden superview.
             auto hidden = box(Rect{0, 0, 50, 50}, Color::rgba(1, 0, 0));
             hidden->setHidden(true);
             hidden->addSubview(box(Rect{0, 0, 10, 10}, Color::rgba(0, 1, 0)));
             r.addSubview(hidden);
             auto clear = box(Rect{50, 50, 50, 50}, Color::rgba(1, 0, 0));
             clear->setAlpha(0);
             r.addSubview(clear);
         },
         {{5, 5, kWhite}, {25, 25, kWhite}, {75, 75, kWhite}}},
        {"a border lies inside the frame, over the subviews",
         [](ui::View& r) {
             // The border takes the outer 4 points of the 20..80 frame, so x 21, 23 and 78 are
             // blue, x 25 is the green subview and x 19 lies outside. The subview fills the whole
             // frame, so blue at the edges shows the border is drawn after it.
             auto v = box(Rect{20, 20, 60, 60}, Color::rgba(0, 1, 0));
             v->layer().borderWidth = 4;
             v->layer().borderColor = Color::rgba(0, 0, 1);
             v->addSubview(box(Rect{0, 0, 60, 60}, Color::rgba(0, 1, 0)));
             r.addSubview(v);
         },
         {{21, 50, kBlue}, {23, 50, kBlue}, {78, 50, kBlue}, {50, 21, kBlue}, {25, 50, kGreen}, {19, 50, kWhite}}},
        {"corner radius with clipping cuts the corners of the subviews",
         [](ui::View& r) {
             // The view has no background of its own. (11,11) is one point inside the frame's
             // corner but outside the 20-point arc, so it stays white, while the edge midpoints
             // (50,11) and (11,50) stay red.
             auto v = ui::View::create(Rect{10, 10, 80, 80});
             v->layer().cornerRadius = 20;
             v->setClipsToBounds(true);
             v->addSubview(box(Rect{0, 0, 80, 80}, Color::rgba(1, 0, 0)));
             r.addSubview(v);
         },
         {{11, 11, kWhite}, {88, 88, kWhite}, {50, 50, kRed}, {50, 11, kRed}, {11, 50, kRed}}},
        {"without clipping subviews draw outside their superview",
         [](ui::View& r) {
             // The subview lies at 40..60 in root coordinates, outside its superview's 10..30, and
             // still shows at (45,45).
             auto v = ui::View::create(Rect{10, 10, 20, 20});
             v->addSubview(box(Rect{30, 30, 20, 20}, Color::rgba(1, 0, 0)));
             r.addSubview(v);
         },
         {{45, 45, kRed}}},
        {"a clipping superview hides what lies outside it",
         [](ui::View& r) {
             // The subview covers 20..60 but the superview clips to 10..30: (25,25) lies in both,
             // (35,35) only in the subview.
             auto v = ui::View::create(Rect{10, 10, 20, 20});
             v->setClipsToBounds(true);
             v->addSubview(box(Rect{10, 10, 40, 40}, Color::rgba(1, 0, 0)));
             r.addSubview(v);
         },
         {{25, 25, kRed}, {35, 35, kWhite}}},
        {"a scaled view grows about its centre",
         [](ui::View& r) {
             // Scaling by 2 about the centre (50,50) turns 40..60 into 30..70, so 32 and 68 are
             // red while 26 and 74 are white.
             auto v = box(Rect{40, 40, 20, 20}, Color::rgba(1, 0, 0));
             v->setTransform(ui::AffineTransform::scale(2, 2));
             r.addSubview(v);
         },
         {{32, 50, kRed}, {68, 50, kRed}, {50, 32, kRed}, {26, 50, kWhite}, {50, 74, kWhite}}},
        {"a rotated view turns about its centre",
         [](ui::View& r) {
             // A quarter turn about (50,50) turns the 80 x 10 bar along y 45..55 into one along x
             // 45..55 from y 10 to 90. So (50,15) is red and (15,50) is white.
             auto v = box(Rect{10, 45, 80, 10}, Color::rgba(1, 0, 0));
             v->setTransform(ui::AffineTransform::rotation(M_PI / 2));
             r.addSubview(v);
         },
         {{50, 15, kRed}, {50, 85, kRed}, {15, 50, kWhite}, {85, 50, kWhite}}},
        {"the bounds origin scrolls the subviews",
         [](ui::View& r) {
             // The subview sits at y 50..100 in bounds coordinates. A bounds origin of y 40 moves
             // it to 10..60 in the frame, so y 15 is red and y 5 is white.
             auto v = ui::View::create(Rect{0, 0, 100, 100});
             v->addSubview(box(Rect{0, 50, 100, 50}, Color::rgba(1, 0, 0)));
             v->setBounds(Rect{0, 40, 100, 100});
             r.addSubview(v);
         },
         {{50, 15, kRed}, {50, 5, kWhite}}},
        {"a pattern colour tiles its image",
         [](ui::View& r) {
             // A 2 x 1 tile, red then blue, so across the 10 x 10 box even x are red and odd x are
             // blue in every row: (7,9) is blue.
             gfx::Bitmap tile(2, 1, kRed);
             tile.setPixel(1, 0, kBlue);
             r.addSubview(box(Rect{0, 0, 10, 10}, Color::patternImage(ui::Image::fromBitmap(tile))));
         },
         {{0, 0, kRed}, {1, 0, kBlue}, {2, 5, kRed}, {7, 9, kBlue}, {20, 20, kWhite}}},
    };
    for (const auto& c : cases) {
        // Each case gets its own root, so no case sees another's views.
        auto root = whiteRoot();
        c.build(*root);
        // Scale 2 catches point-to-pixel conversion errors that scale 1 would hide.
        for (double scale : {1.0, 2.0}) {
            gfx::Bitmap b = paint::render(*root, scale);
            // The bitmap's width must follow the scale: 100 points give 200 pixels at scale 2.
            ASSERT_EQ(b.width(), 100 * scale);
            for (const auto& p : c.probes) {
                // Picks a pixel inside the point's area. At scale 1 point x maps to pixel x. At
                // scale 2, point 20 gives 40 + 1 - 0.5 = 40.5, truncated to pixel 40, the first of
                // the two pixels that point 20 covers.
                Rgba got = b.pixel(static_cast<int>(p.x * scale + scale / 2 - 0.5), static_cast<int>(p.y * scale + scale / 2 - 0.5));
                EXPECT_TRUE(near(got, p.expected)) << c.name << " at scale " << scale << ": (" << p.x << "," << p.y
                                                   << ") is " << str(got) << ", expected " << str(p.expected);
            }
        }
    }
}

// The rendered view is taken as the root, so its frame origin, rotation and alpha do not apply. A
// 10 x 20 view at scale 2 gives a 20 x 40 bitmap with a full green corner pixel. An empty view
// renders transparent, and a zero-width one gives an empty bitmap.
TEST(RendererViews, TheRootIsDrawnWithoutItsOwnPlacementAndTransparentWhereEmpty) {
    auto v = box(Rect{50, 50, 10, 20}, Color::rgba(0, 1, 0));
    v->setAlpha(0.5);
    v->setTransform(ui::AffineTransform::rotation(1));
    v->setBounds(Rect{0, 0, 10, 20});
    gfx::Bitmap b = paint::render(*v, 2);
    EXPECT_EQ(b.width(), 20);
    EXPECT_EQ(b.height(), 40);
    EXPECT_TRUE(near(b.pixel(0, 0), kGreen)) << str(b.pixel(0, 0));
    EXPECT_EQ(paint::render(*ui::View::create(Rect{0, 0, 10, 10}), 1).pixel(5, 5).a, 0);
    EXPECT_TRUE(paint::render(*ui::View::create(Rect{0, 0, 0, 10}), 1).isEmpty());
}

// A capture holds straight (not premultiplied) colours in RGBA order, whichever mix of opaque,
// translucent and clear pixels lies side by side; seven columns, so that some pixels go four at a
// time and the last ones alone.
TEST(RendererViews, CapturesHoldStraightColoursForEveryMixOfAlphas) {
    // Each column's expected capture keeps straight channels and alpha scaled to 0..255. Blue at
    // 0.5 gives (0,0,255,128), where premultiplied it would be (0,0,128,128); 0.2, 0.4, 0.6 at 0.6
    // gives 51, 102, 153, 153.
    const std::pair<Color, Rgba> columns[] = {
        {Color::rgba(1, 0, 0), Rgba{255, 0, 0, 255}},           {Color::rgba(0, 0, 1, 0.5), Rgba{0, 0, 255, 128}},
        {Color::clear(), Rgba{0, 0, 0, 0}},                 {Color::rgba(0, 1, 0, 0.25), Rgba{0, 255, 0, 64}},
        {Color::rgba(1, 1, 1), Rgba{255, 255, 255, 255}},       {Color::rgba(0.2, 0.4, 0.6, 0.6), Rgba{51, 102, 153, 153}},
        {Color::rgba(0.8, 0.6, 0.4, 0.6), Rgba{204, 153, 102, 153}}};
    // The root is clear, so translucent columns are read against nothing rather than against
    // white.
    auto root = box(Rect{0, 0, 7, 2}, Color::clear());
    // One 1 x 2 point column per colour, side by side at x 0..6.
    for (int x = 0; x < 7; ++x) root->addSubview(box(Rect{double(x), 0, 1, 2}, columns[x].first));
    const gfx::Bitmap b = paint::render(*root, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_TRUE(near(b.pixel(x, y), columns[x].second, 2)) << x << ": " << str(b.pixel(x, y));
}

// The other way: a picture's straight RGBA pixels reach Cairo as premultiplied native-endian ARGB
// words, opaque ones four at a time and the rest one by one, in any mix; rows of seven pixels, so
// that each row ends with pixels left over.
TEST(RendererViews, PicturesReachCairoPremultipliedForEveryMixOfAlphas) {
    // Each straight pixel is paired with the word Cairo should hold for it, alpha in the top byte
    // and channels premultiplied, rounded to nearest. 51 x 153 / 255 = 30.6 gives 0x1F, 61.2 gives
    // 0x3D and 91.8 gives 0x5C. Zero alpha gives a zero word whatever the colour.
    const std::pair<Rgba, std::uint32_t> pixels[] = {
        {Rgba{255, 0, 0, 255}, 0xFFFF0000u},    {Rgba{1, 2, 3, 255}, 0xFF010203u},
        {Rgba{200, 100, 50, 255}, 0xFFC86432u}, {Rgba{9, 8, 7, 255}, 0xFF090807u},
        {Rgba{0, 0, 255, 128}, 0x80000080u},    {Rgba{255, 255, 255, 0}, 0x00000000u},
        {Rgba{51, 102, 153, 153}, 0x991F3D5Cu}};
    // Pixel x takes entry (x + shift) % 7. With shift 0 the four opaque pixels are x 0..3, with
    // shift 3 they are x 0 and 4..6, and with shift 4 they are x 3..6.
    for (int shift : {0, 3, 4}) {  // the opaque run starting at each offset within a group of four
        SCOPED_TRACE(shift);
        gfx::Bitmap bitmap(7, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 7; ++x) bitmap.setPixel(x, y, pixels[(x + shift) % 7].first);
        // The test owns the returned surface and destroys it at the end of each pass.
        cairo_surface_t* s = gfx::Renderer::surfaceFromBitmap(bitmap);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < 2; ++y) {
            // Rows are located through the stride, which Cairo may pad beyond 4 x width. Reading
            // whole words in native order matches how Cairo's ARGB32 format stores a pixel.
            const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                     y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < 7; ++x) EXPECT_EQ(row[x], pixels[(x + shift) % 7].second) << x << ", " << y;
        }
        cairo_surface_destroy(s);
    }
}

// A pad that draws its own strokes, as a signature pad does.
class StrokeView : public ui::View, public gfx::Drawing {
public:
    using ui::View::View;
    // Strokes a 4-point blue line across the vertical middle of the bounds. The test below checks
    // where this lands between the background and the subviews.
    void draw(cairo_t* cr, const Rect& bounds) const override {
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, bounds.x(), bounds.midY());
        cairo_line_to(cr, bounds.maxX(), bounds.midY());
        cairo_stroke(cr);
    }
};

// With a green background, the stroke at y 50 and a red subview at 40..60, (10,50) shows the
// stroke over the background, (10,10) shows the background alone and (50,50) shows the subview
// over the stroke.
TEST(RendererViews, OwnDrawingGoesBetweenBackgroundAndSubviews) {
    auto root = whiteRoot();
    auto pad = std::make_shared<StrokeView>(Rect{0, 0, 100, 100});
    pad->setBackgroundColor(Color::rgba(0, 1, 0));
    pad->addSubview(box(Rect{40, 40, 20, 20}, Color::rgba(1, 0, 0)));
    root->addSubview(pad);
    gfx::Bitmap b = paint::render(*root, 1);
    EXPECT_TRUE(near(b.pixel(10, 50), kBlue)) << str(b.pixel(10, 50));
    EXPECT_TRUE(near(b.pixel(10, 10), kGreen)) << str(b.pixel(10, 10));
    EXPECT_TRUE(near(b.pixel(50, 50), kRed)) << "subviews are drawn over the strokes";

}

// ---- text ----

// The box around the dark pixels of `b` (in pixels), and their count.
struct Ink {
    // A count of 0 with x1 = -1 means no dark pixel was found.
    int count = 0;
    // Minimums start huge and maximums below zero, so the first dark pixel sets both corners.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
// Scans every pixel. `within` is in pixels and by default covers any bitmap; `inside` chooses
// whether pixels in it or out of it count.
Ink inkOf(const gfx::Bitmap& b, const Rect& within = Rect{0, 0, 1e9, 1e9}, bool inside = true) {
    Ink ink;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            Rgba p = b.pixel(x, y);
            // Only the red channel and alpha decide: red at most 160 with alpha at least 100.
            // Black or blue pixels count as ink, while light grey, bright red and near-clear
            // pixels do not.
            if (p.r > 160 || p.a < 100) continue;
            // Tests the pixel's centre, so pixel 19 is outside a rect that starts at x 20.
            bool in = within.contains(ui::Point{x + 0.5, y + 0.5});
            if (in != inside) continue;
            ++ink.count;
            ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
            ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
        }
    return ink;
}

TEST(RendererText, LabelInkStaysInItsFrameWhereTheLayoutPutIt) {
    struct Case {
        const char* text;
        ui::TextAlignment alignment;
        int lines;
    } cases[] = {
        {"松溪工坊 Hello", ui::TextAlignment::Left, 1},
        {"松溪工坊 Hello", ui::TextAlignment::Center, 1},
        {"松溪工坊 Hello", ui::TextAlignment::Right, 1},
        {"一段很长很长的中文说明文字，超出标签的宽度以后在末尾截断", ui::TextAlignment::Left, 1},
        {"一段很长很长的中文说明文字，换行以后占两行，超出的部分不再显示出来了，还有更多更多", ui::TextAlignment::Left, 2},
    };
    // At scale 2 the frame becomes pixels through the conversion below.
    const double scale = 2;
    for (const auto& c : cases) {
        auto root = whiteRoot(240, 100);
        // One line gets 30 points of height, two lines get 50.
        Rect frame{20, 20, 200, c.lines == 1 ? 30.0 : 50.0};
        auto label = ui::Label::create(frame);
        label->setText(c.text);
        label->setFont(ui::Font::system(17));
        label->setTextAlignment(c.alignment);
        label->setNumberOfLines(c.lines);
        root->addSubview(label);
        gfx::Bitmap b = paint::render(*root, scale);
        // The frame in pixels: 20, 20, 200, 30 becomes 40, 40, 400, 60.
        Rect px{frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale};
        Ink in = inkOf(b, px, true);
        // More than 100 dark pixels shows the text was drawn at all.
        EXPECT_GT(in.count, 100) << c.text;
        // The long texts must be truncated or wrapped inside the frame rather than drawn past it.
        EXPECT_EQ(inkOf(b, px, false).count, 0) << c.text << ": ink outside the label's frame";

        // The ink lies within the text rect the label computes, and fills most of its width.
        Rect tr = label->textRectForBounds(label->bounds(), 0);
        // The text rect is in the label's own bounds, so the frame origin is added before scaling
        // to pixels.
        double left = (frame.x() + tr.x()) * scale, right = (frame.x() + tr.maxX()) * scale;
        // Two pixels of slack on each side allow for antialiased glyph edges.
        EXPECT_GE(in.x0, left - 2) << c.text;
        EXPECT_LE(in.x1, right + 2) << c.text;
        // The ink's span must exceed 85% of the text rect's width. A rect much wider than the
        // drawn text fails, and so does text drawn into a narrower place.
        EXPECT_GT(in.x1 - in.x0, (right - left) * 0.85) << c.text;
        // One pixel of vertical slack above and below the text rect.
        EXPECT_GE(in.y0, (frame.y() + tr.y()) * scale - 1) << c.text;
        EXPECT_LE(in.y1, (frame.y() + tr.maxY()) * scale + 1) << c.text;
    }
}

// A scrolled text view draws every line in sight, those its top and bottom edges cut through too.
TEST(RendererText, AScrolledTextViewDrawsTheLinesItsEdgesCut) {
    auto view = ui::TextView::create();
    view->setFont(ui::Font::system(16));
    // Taken from the font, so the offsets below hold for whatever line height the system font has.
    const double lineHeight = view->font().lineHeight();
    // Five lines high, scrolled so that the middle of line 20 is at the top edge and that of
    // line 25 at the bottom edge (the text starts 8 points down).
    view->setFrame(Rect{0, 0, 200, 5 * lineHeight});
    view->setBackgroundColor(Color::whiteColor());
    std::string text;
    // 60 identical lines, far more than the five in view.
    for (int i = 0; i < 60; ++i) text += "国国国国国国国国\n";
    view->setText(text);
    view->setContentOffset(ui::Point{0, 8 + 20.5 * lineHeight});
    gfx::Bitmap b = paint::render(*view, 1);
    // Each band is 0.35 of a line deep, within the half line each edge leaves showing; for a
    // 20-point line that is 7 points.
    const double band = 0.35 * lineHeight;
    EXPECT_GT(inkOf(b, Rect{0, 0, 200, band}).count, 20) << "line 20, cut by the top edge";
    EXPECT_GT(inkOf(b, Rect{0, 5 * lineHeight - band, 200, band}).count, 20) << "line 25, cut by the bottom edge";
}

// Emoji are drawn in their own colours, not as boxes or in the text's colour, wherever text is
// shown: a label (a form's values), a text view (the long-text editor) and a text field (a form's
// field being edited), in the regular, bold and italic fonts.
TEST(RendererText, EmojiAreDrawnInTheirColours) {
    // Pixels of a colour: neither black, white nor a grey between them.
    auto coloured = [](const gfx::Bitmap& b) {
        // Counts pixels whose largest and smallest channels differ by more than 80. (0,200,0)
        // counts, but a grey (g,g,g) differs by 0 and never does, so black text and its
        // antialiasing add nothing.
        int count = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const Rgba p = b.pixel(x, y);
                count += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80;
            }
        return count;
    };
    // Each entry builds one kind of text-showing view from the given text and font.
    const std::pair<const char*, std::function<std::shared_ptr<ui::View>(const std::string&, const ui::Font&)>> views[] = {
        {"label",
         [](const std::string& text, const ui::Font& font) {
             auto label = ui::Label::create(Rect{0, 0, 120, 40});
             label->setFont(font);
             label->setText(text);
             return std::shared_ptr<ui::View>(label);
         }},
        {"text view",
         [](const std::string& text, const ui::Font& font) {
             auto view = ui::TextView::create();
             view->setFrame(Rect{0, 0, 120, 40});
             view->setFont(font);
             view->setText(text);
             return std::shared_ptr<ui::View>(view);
         }},
        {"text field",
         [](const std::string& text, const ui::Font& font) {
             auto field = ui::TextField::create(Rect{0, 0, 120, 40});
             field->setFont(font);
             field->setText(text);
             return std::shared_ptr<ui::View>(field);
         }},
    };
    // Three views, three fonts and three texts give 27 renders.
    for (const auto& [what, make] : views)
        for (const ui::Font& font : {ui::Font::system(17), ui::Font::boldSystem(17), ui::Font::italicSystem(17)})
            for (const char* text : {"🍵", "😀", "茶🍵好"}) {
                // The trace names the view, text and font of a failing render.
                SCOPED_TRACE(std::string(what) + ", " + text + ", " + font.description());
                auto root = whiteRoot(120, 40);
                root->addSubview(make(text, font));
                // At scale 2 the 120 x 40 root is 240 x 80 pixels. More than 30 coloured pixels
                // there rules out an emoji drawn as a box or in the black text colour.
                EXPECT_GT(coloured(paint::render(*root, 2)), 30);  // the tea in the cup is green
            }
}

TEST(RendererText, ShadowAndHighlightColours) {
    auto root = whiteRoot(200, 40);
    auto label = ui::Label::create(Rect{0, 0, 200, 40});
    label->setText("松溪工坊");
    // White text on the white root leaves no ink of its own, so any ink must come from the shadow.
    label->setTextColor(Color::whiteColor());
    label->setShadowColor(Color::black());
    label->setShadowOffset(ui::Size{0, 2});
    root->addSubview(label);
    EXPECT_GT(inkOf(paint::render(*root, 2)).count, 50) << "white text shows by its dark shadow";

    // Without a shadow the white text leaves no dark pixel at all.
    label->setShadowColor(std::nullopt);
    EXPECT_EQ(inkOf(paint::render(*root, 2)).count, 0);
    // The highlighted colour is set first; the ink returns only if the label draws in that colour
    // once highlighted.
    label->setHighlightedTextColor(Color::black());
    label->setHighlighted(true);
    EXPECT_GT(inkOf(paint::render(*root, 2)).count, 50);
}

// ---- images ----

TEST(RendererImages, ContentModesPlaceTheImage) {
    // Placements of the 20 x 10 point image in the 60 x 60 view. ScaleAspectFit scales by 3 to 60
    // x 30, centred at y 15..45, so y 5 and 55 stay white. ScaleAspectFill scales by 6 to 120 x 60
    // and covers the view. Center puts it at x 20..40, y 25..35. TopLeft uses 0..20, 0..10 and
    // BottomRight uses 40..60, 50..60.
    struct Case {
        ui::ContentMode mode;
        std::vector<Probe> probes;
    } cases[] = {
        {ui::ContentMode::ScaleToFill, {{2, 2, kRed}, {57, 57, kRed}}},
        {ui::ContentMode::ScaleAspectFit, {{30, 30, kRed}, {2, 30, kRed}, {30, 5, kWhite}, {30, 55, kWhite}}},
        {ui::ContentMode::ScaleAspectFill, {{2, 2, kRed}, {57, 57, kRed}, {30, 30, kRed}}},
        {ui::ContentMode::Center, {{30, 30, kRed}, {12, 30, kWhite}, {30, 20, kWhite}}},
        {ui::ContentMode::TopLeft, {{5, 3, kRed}, {25, 3, kWhite}, {5, 12, kWhite}}},
        {ui::ContentMode::BottomRight, {{55, 57, kRed}, {35, 57, kWhite}, {55, 45, kWhite}}},
    };
    // 20 x 10 points: a PNG and a JPEG of the same picture, and a "@2x" image of twice the pixels.
    gfx::Bitmap red(20, 10, kRed);
    // All three must come out at the same size in points, the third through its scale of 2 rather
    // than its 40 x 20 pixels.
    std::vector<ui::ImagePtr> images = {ui::Image::fromData(gfx::encodePng(red)),
                                        ui::Image::fromData(gfx::encodeJpeg(red, 1)),
                                        ui::Image::fromBitmap(gfx::Bitmap(40, 20, kRed), 2)};
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A failed decode stops this image before any probe is read.
        ASSERT_TRUE(images[i]) << i;
        for (const auto& c : cases) {
            auto root = whiteRoot(60, 60);
            auto view = ui::ImageView::create(Rect{0, 0, 60, 60});
            view->setImage(images[i]);
            view->setContentMode(c.mode);
            root->addSubview(view);
            gfx::Bitmap b = paint::render(*root, 1);
            // A tolerance of 12 leaves room for JPEG compression and filtering at the image's
            // edges.
            for (const auto& p : c.probes)
                EXPECT_TRUE(near(b.pixel(p.x, p.y), p.expected, 12))
                    << "image " << i << " mode " << static_cast<int>(c.mode) << " at (" << p.x << "," << p.y << "): "
                    << str(b.pixel(p.x, p.y));
        }
    }
}

TEST(RendererImages, APictureLongerThanADrawingSurfaceIsReducedAndDrawn) {
    // Few pixels in all, but a side longer than a drawing surface holds: reduced while it
    // decodes, keeping its shape and its size in points, and drawn.
    struct Case {
        const char* what;
        int width, height;
        bool jpeg;
    } cases[] = {
        {"a PNG strip", 40000, 60, false},
        {"a tall JPEG", 60, 65000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gfx::Bitmap red(c.width, c.height, kRed);
        auto image = ui::Image::fromData(c.jpeg ? gfx::encodeJpeg(red, 1) : gfx::encodePng(red));
        ASSERT_TRUE(image);
        // The decoded pixel size of the longest side must not exceed gfx::kMaxDecodedSide.
        EXPECT_LE(std::max(image->pixelWidth(), image->pixelHeight()), gfx::kMaxDecodedSide);
        // The size in points stays within 2 of the source pixels, so a 40000-pixel strip still
        // measures about 40000 points; the reduction shows only in the pixel size.
        EXPECT_NEAR(image->size().width, c.width, 2);
        EXPECT_NEAR(image->size().height, c.height, 2);
        auto root = whiteRoot(60, 60);
        auto view = ui::ImageView::create(Rect{0, 0, 60, 60});
        view->setImage(image);
        view->setContentMode(ui::ContentMode::ScaleToFill);
        root->addSubview(view);
        const gfx::Bitmap b = paint::render(*root, 1);
        // ScaleToFill squeezes the whole picture into 60 x 60, so its centre must be red.
        EXPECT_TRUE(near(b.pixel(30, 30), kRed, 12)) << str(b.pixel(30, 30));
    }
}

TEST(RendererImages, StretchableCapsKeepTheEdges) {
    // 5 x 5: a 2-pixel blue frame around a red middle; caps of 2 keep the frame 2 wide.
    gfx::Bitmap pixels(5, 5, kBlue);
    pixels.setPixel(2, 2, kRed);
    // With caps of 2, the left and top 2 pixels are kept, the next pixel is stretched, and the
    // remaining 5 - 2 - 1 = 2 pixels are kept at the far edge. In 40 x 40 the probes expect blue
    // at 0..2 and 38..40 and red from 2 to 38.
    auto image = ui::Image::fromBitmap(pixels)->stretchableImage(2, 2);
    auto root = whiteRoot(40, 40);
    auto view = ui::ImageView::create(Rect{0, 0, 40, 40});
    view->setImage(image);
    root->addSubview(view);
    gfx::Bitmap b = paint::render(*root, 1);
    for (Probe p : std::vector<Probe>{{0, 0, kBlue}, {1, 20, kBlue}, {20, 38, kBlue}, {39, 39, kBlue}, {20, 20, kRed},
                                      {5, 5, kRed}, {34, 20, kRed}})
        EXPECT_TRUE(near(b.pixel(p.x, p.y), p.expected, 8)) << p.x << "," << p.y << " " << str(b.pixel(p.x, p.y));
}

// Each turn sets a new image while the view drops the previous one, so the new image may sit at
// the address the old one freed. The pixel must follow the current colour every time, and the list
// comes back to red at the end.
TEST(RendererImages, ANewImageAtAFreedAddressIsNotShownWithTheOldPicture) {
    auto root = whiteRoot(10, 10);
    auto view = ui::ImageView::create(Rect{0, 0, 10, 10});
    root->addSubview(view);
    for (Rgba c : {kRed, kGreen, kBlue, kRed}) {
        view->setImage(solidImage(10, 10, c));
        EXPECT_TRUE(near(paint::render(*root, 1).pixel(5, 5), c)) << str(c);
    }
}

// ---- controls, keyboard, web view ----

TEST(RendererControls, SwitchShowsItsStateAndTextFieldItsCaret) {
    // The TestApp supplies the window that the switch and text field are drawn in.
    testing::TestApp app;
    auto sw = ui::Switch::create(Rect{10, 10, 51, 31});
    app.window().addSubview(box(Rect{0, 0, 320, 568}, Color::whiteColor()));
    app.window().addSubview(sw);
    // (20,25) lies in the switch's track, 10 points in from its left and at its vertical middle.
    // Each call renders the whole window again.
    auto trackColour = [&] { return paint::render(app.window(), 1).pixel(20, 25); };
    Rgba off = trackColour();
    sw->setOn(true);
    Rgba on = trackColour();
    // On must be clearly green: the green channel exceeds red by more than 80.
    EXPECT_GT(on.g, on.r + 80) << "on is green: " << str(on);
    EXPECT_TRUE(near(off, kWhite, 10)) << str(off);
    // A red on tint replaces the default green in the same track pixel.
    sw->setOnTintColor(Color::rgba(1, 0, 0));
    EXPECT_TRUE(near(trackColour(), kRed, 10));

    auto field = ui::TextField::create(Rect{10, 100, 200, 31});
    field->setPlaceholder("请输入用户名");
    app.window().addSubview(field);
    // The field's frame in pixels at scale 2: 10, 100, 200, 31 becomes 20, 200, 400, 62.
    Rect px{20, 200, 400, 62};
    auto render = [&] { return paint::render(app.window(), 2); };
    Ink placeholder = inkOf(render(), px);
    EXPECT_EQ(placeholder.count, 0) << "a placeholder is light gray, not ink";
    // Light but drawn: no pixel in the field is dark, yet more than 50 have red below 240.
    int lightPixels = 0;
    gfx::Bitmap b = render();
    for (int y = 200; y < 262; ++y)
        for (int x = 20; x < 420; ++x) lightPixels += b.pixel(x, y).r < 240 ? 1 : 0;
    EXPECT_GT(lightPixels, 50) << "the placeholder is drawn";

    // Becoming first responder starts editing and shows the keyboard; both are read from the
    // render that follows.
    field->becomeFirstResponder();
    ASSERT_TRUE(field->isEditing());
    b = render();
    // The caret: a tint-coloured bar at the start of the empty field.
    Rect tr = field->editingRectForBounds(field->bounds());
    // The editing rect is in the field's bounds, so the field's origin (10,100) is added before
    // doubling. The +1 moves one pixel right of the rect's left edge: with tr.x() 5 that gives (10
    // + 5) x 2 + 1 = 31.
    int caretX = static_cast<int>((10 + tr.x()) * 2) + 1, caretY = static_cast<int>((100 + tr.midY()) * 2);
    // The caret pixel must be blue: blue above 200 and red below 60.
    EXPECT_GT(b.pixel(caretX, caretY).b, 200) << str(b.pixel(caretX, caretY));
    EXPECT_LT(b.pixel(caretX, caretY).r, 60) << str(b.pixel(caretX, caretY));

    // The keyboard is drawn in its frame while shown.
    Rect kb = app.window().keyboardFrame();
    ASSERT_FALSE(kb.isEmpty());
    // Two points below the keyboard's top, at pixel column 4. This pixel is white only when no
    // keyboard covers it.
    Rgba below = b.pixel(4, static_cast<int>((kb.y() + 2) * 2));
    EXPECT_FALSE(near(below, kWhite, 10)) << "keyboard background " << str(below);
    // Resigning hides the keyboard, so the same pixel must be white again.
    field->resignFirstResponder();
    EXPECT_TRUE(near(render().pixel(4, static_cast<int>((kb.y() + 2) * 2)), kWhite, 3));
}

TEST(RendererControls, ShapesNeverStartFromTheTextDrawnBefore) {
    auto root = whiteRoot(200, 40);
    auto label = ui::Label::create(Rect{0, 0, 60, 40});
    label->setText("登录");
    root->addSubview(label);
    // The label spans 0..60 points and the button 150..190. At scale 2, pixel columns 130..290 are
    // points 65..145, the gap between them, over the full 80-pixel height.
    root->addSubview(ui::Button::create(ui::ButtonType::DetailDisclosure, Rect{150, 0, 40, 40}));
    gfx::Bitmap b = paint::render(*root, 2);
    // The label's own ink must be present in its first 120 pixels.
    EXPECT_GT(inkOf(b, Rect{0, 0, 120, 80}).count, 50);
    int stray = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 130; x < 290; ++x) stray += near(b.pixel(x, y), kWhite, 20) ? 0 : 1;
    EXPECT_EQ(stray, 0) << "nothing is drawn between the label and the button";
}

TEST(RendererControls, APickerRulesItsSelectionBandOnlyWhenAsked) {
    auto picker = ui::PickerView::create(Rect{0, 0, 320, 216});
    // Layout runs first so the selection band has its place.
    picker->layoutIfNeeded();
    const Rect band = picker->selectionIndicatorRect();
    ASSERT_FALSE(band.isEmpty());
    // At scale 2 the rule above the band is the device row at its top edge; outside the band
    // the wheel is plain white.
    auto at = [&](double y) { return paint::render(*picker, 2).pixel(200, static_cast<int>(y * 2)); };
    // Before setShowsSelectionIndicator is called, the band's top row is white.
    EXPECT_TRUE(near(at(band.y()), kWhite)) << "no band unless asked: " << str(at(band.y()));
    picker->setShowsSelectionIndicator(true);
    EXPECT_LT(at(band.y()).r, 200) << "the rule above: " << str(at(band.y()));
    EXPECT_LT(at(band.maxY()).r, 200) << "the rule below: " << str(at(band.maxY()));
    // The band's middle is shaded only slightly below white, so its red must be under 250, while
    // 10 points above the band stays white.
    EXPECT_LT(at(band.midY()).r, 250) << "the band is shaded: " << str(at(band.midY()));
    EXPECT_TRUE(near(at(band.y() - 10), kWhite)) << str(at(band.y() - 10));
}

TEST(RendererControls, WebViewShowsItsPageTitleAndText) {
    testing::TestApp app;  // installs the renderer with its painters
    auto web = std::make_shared<svc::WebView>(Rect{0, 0, 320, 200});
    web->setBackgroundColor(Color::whiteColor());
    app.window().addSubview(web);
    // Counts dark pixels in the web view rendered alone at scale 1.
    auto drawn = [&] { return inkOf(paint::render(*web, 1)).count; };
    // A blank white page has no ink.
    EXPECT_EQ(drawn(), 0);
    web->loadHTMLString("<html><head><title>通知</title></head><body><p>明天上午九点开会。</p></body></html>");
    // Draining the main run loop lets the load finish, so the title is set and the page is drawn
    // before the checks.
    base::RunLoop::main().drain();
    ASSERT_EQ(web->title(), "通知");
    EXPECT_GT(drawn(), 50);
}

// ---- output ----

TEST(RendererOutput, ScreenshotsAreRetinaPngsAndFailuresSaySo) {
    testing::TestApp app;
    app.window().addSubview(box(Rect{0, 0, 320, 568}, Color::rgba(0, 0, 1)));
    // The screenshot goes in its own directory, so the file count below sees only what the
    // screenshot left.
    auto dir = app.dataRoot() / "shots";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "screen.png").string();
    std::string why;
    // The 320 x 568 window is written at scale 2, so the PNG must be 640 x 1136.
    ASSERT_TRUE(app.robot().screenshot(path, &why)) << why;
    auto bytes = gfx::readFile(path);
    ASSERT_TRUE(bytes);
    auto decoded = gfx::decodePng(bytes->data(), bytes->size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 640);
    EXPECT_EQ(decoded->height(), 1136);
    // Pixel (300,600) is point (150,300), inside the blue box.
    EXPECT_TRUE(near(decoded->pixel(300, 600), kBlue));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left beside it";

    // The parent directory does not exist, so the write fails and `why` must say it cannot write.
    EXPECT_FALSE(app.robot().screenshot((dir / "missing" / "x.png").string(), &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    // An empty bitmap must fail to save as well.
    EXPECT_FALSE(gfx::Renderer::savePng(gfx::Bitmap{}, path, &why));
}

}  // namespace
