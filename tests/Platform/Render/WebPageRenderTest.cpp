// Pages as the web view draws them: HTML boxes, text and pictures where the layout put them,
// pages shrunk to fit, the file viewer's image page, PDF pages as they scroll into view, and the
// line shown for documents that cannot be drawn.
#include <gtest/gtest.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Base/Base64.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/HtmlDocument.h"
#include "Platform/Gfx/PdfDocument.h"
#include "Platform/Paint/Render.h"
#include "Platform/Services/WebPageView.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "testing/FakeServer.h"
#include "testing/PdfBytes.h"
#include "testing/TestApp.h"
#include "tests/Platform/Render/Pixels.h"

namespace {

using gfx::Rgba;

using pixels::kBlue;
using pixels::kGreen;
using pixels::kRed;
using pixels::kWhite;
using pixels::str;

bool sameColour(Rgba a, Rgba b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

bool dark(Rgba c) { return c.a > 0 && c.r < 100 && c.g < 100 && c.b < 100; }

std::string pngDataUrl(int w, int h, Rgba c) {
    auto png = gfx::encodePng(gfx::Bitmap(w, h, c));
    return "data:image/png;base64," + base::base64Encode(std::string(png.begin(), png.end()));
}

// A PDF of pages of the given sizes in points, each filled with its colour inside a 10-point margin.
std::string pdfOfPages(const std::vector<std::pair<ui::Size, Rgba>>& pages) {
    std::string out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(write, &out, pages[0].first.width, pages[0].first.height);
    cairo_t* cr = cairo_create(s);
    for (const auto& [size, c] : pages) {
        cairo_pdf_surface_set_size(s, size.width, size.height);
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        cairo_rectangle(cr, 10, 10, size.width - 20, size.height - 20);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return out;
}

// A PDF of `colours.size()` pages of w x h points, each filled with its colour inside a 10-point margin.
std::string makePdf(const std::vector<Rgba>& colours, double w = 300, double h = 400) {
    std::vector<std::pair<ui::Size, Rgba>> pages;
    for (const auto& c : colours) pages.emplace_back(ui::Size{w, h}, c);
    return pdfOfPages(pages);
}

// A PDF of pages of the given sizes in points, each filled with grey inside a 10-point margin.
std::string pdfOfSizes(const std::vector<ui::Size>& sizes) {
    std::vector<std::pair<ui::Size, Rgba>> pages;
    for (const auto& size : sizes) pages.emplace_back(size, Rgba{128, 128, 128, 255});
    return pdfOfPages(pages);
}

// `doc` drawn on white into a bitmap of w x h points.
gfx::Bitmap drawnOnWhite(const gfx::HtmlDocument& doc, int w, int h) {
    gfx::Bitmap b(w, h, kWhite);
    cairo_surface_t* s = cairo_image_surface_create_for_data(b.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    doc.draw(cr, ui::Rect{0, 0, static_cast<double>(w), static_cast<double>(h)});
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return b;
}

// A PDF that declares `pages` pages in a page tree whose entries are none of them pages.
std::string pdfWithoutReadablePages(int pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Pages /MediaBox [0 0 200 300] /Count " + std::to_string(pages) + " /Kids [" + kids +
                      "] >>");
    objects.resize(objects.size() + pages, "42");
    return testing::pdfOfObjects(objects);
}

// A PDF of `pages` pages of 300 x 400 points, each filled with grey inside a 10-point margin, whose
// list of pages (the Kids array) is an object of its own: the library reads that whole object
// again for each page it passes on its way to another, so a far page costs it time that grows
// with the square of its number.
std::string pdfWithPageListApart(int pages) {
    std::string kids = "[";
    for (int i = 0; i < pages; ++i) kids += std::to_string(i + 5) + " 0 R ";
    const std::string content = "0.5 g 10 10 280 380 re f";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids 3 0 R /Count " + std::to_string(pages) + " /MediaBox [0 0 300 400] >>",
        kids + "]",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.resize(objects.size() + static_cast<std::size_t>(pages), "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    return testing::pdfOfObjects(objects);
}

// A one-page PDF whose trailer names a standard security handler: it needs a password.
std::string encryptedPdf() {
    return testing::pdfOfObjects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
            "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, 'a') + "> /U <" + std::string(64, 'b') + "> >>",
        },
        "/Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

struct WebPageRender : ::testing::Test {
    WebPageRender() {
        web->setBackgroundColor(ui::Color::whiteColor());
        app.window().addSubview(web);
    }
    gfx::Bitmap shot() { return paint::render(*web, 1); }
    void settle() {
        base::RunLoop::main().drain();
        base::RunLoop::main().runUntil([&] { return web->resourcesLoading() == 0; }, testing::Robot::kWaitBackstop);
        base::RunLoop::main().drain();
    }

    testing::TestApp app;
    std::shared_ptr<svc::WebView> web = svc::WebView::create({0, 0, 320, 480});
};

TEST_F(WebPageRender, BoxesTextAndPicturesLandWhereThePageSays) {
    web->loadHTMLString(
        "<body style='margin:0'>"
        "<h1 style='margin:0;height:40px;line-height:40px;font-size:30px'>标题Ag</h1>"
        "<table cellspacing='0' cellpadding='0'><tr>"
        "<td style='width:50px;height:30px;border:2px solid #0000ff;background:#ff0000'></td>"
        "<td style='width:50px;height:30px;border:2px solid #0000ff;background:#00ff00'></td></tr></table>"
        "<img src='" + pngDataUrl(10, 5, kRed) + "' width='40' height='20' style='display:block'>"
        "<p style='margin:0;text-align:right;color:#0000ff'>右</p></body>");
    settle();
    gfx::Bitmap b = shot();
    ASSERT_EQ(b.width(), 320);

    // The heading's ink lies inside its 40-point box, away from its edges; no other ink is black.
    int top = 1000, bottom = -1, inkCount = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (dark(b.pixel(x, y))) {
                ++inkCount;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(inkCount, 100);
    EXPECT_GT(top, 2);
    EXPECT_LT(bottom, 38);

    struct Probe {
        int x, y;
        Rgba expected;
        const char* what;
    } probes[] = {
        {1, 57, kBlue, "the first cell's left border"},
        {25, 57, kRed, "the first cell"},
        {50, 57, kBlue, "the border between the cells"},
        {75, 57, kGreen, "the second cell"},
        {130, 57, kWhite, "right of the table"},
        {20, 84, kRed, "the picture, stretched to its 40 x 20"},
        {45, 84, kWhite, "right of the picture"},
    };
    for (const auto& p : probes) EXPECT_TRUE(sameColour(b.pixel(p.x, p.y), p.expected)) << p.what << ": " << str(b.pixel(p.x, p.y));

    // Right-aligned blue text ends near the right edge.
    int blueRight = -1;
    for (int y = 94; y < 120; ++y)
        for (int x = 0; x < 320; ++x)
            if (sameColour(b.pixel(x, y), kBlue, 60)) blueRight = std::max(blueRight, x);
    EXPECT_GT(blueRight, 300);
}

TEST(HtmlLines, PunctuationStaysWithTheCharacterBeforeIt) {
    // Three ideographs fill the 48-point box; the full stop may not begin the next line, so the
    // third ideograph goes down with it and the first line's last em stays empty. An opening
    // bracket likewise goes down with what follows it.
    struct Case {
        const char* text;
        bool thirdEmInked;
    } cases[] = {{"一二三四", true}, {"一二三。", false}, {"一二（三", false}};
    for (const auto& c : cases) {
        gfx::HtmlDocument doc(std::string("<body style='margin:0'><p style='margin:0;width:48px;font-size:16px'>") +
                                  c.text + "</p></body>",
                              "");
        doc.layout(100);
        const gfx::Bitmap b = drawnOnWhite(doc, 100, 60);
        int ink = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 34; x < 46; ++x) ink += dark(b.pixel(x, y)) ? 1 : 0;
        EXPECT_EQ(ink > 0, c.thirdEmInked) << c.text << ": " << ink;
        EXPECT_GT(doc.height(), 30) << c.text;
    }
}

// A page's table cells may claim spans near or past an int's end (read back wrapped); the page is
// laid out and drawn as if they spanned the most a browser keeps, and spans in range still span.
TEST(HtmlTables, SpansPastTheirRangeAreHeldToIt) {
    for (const char* cell :
         {"<td colspan=2147483647>a</td>", "<td colspan=59999999998>a</td>", "<td rowspan=59999999998>a</td>",
          "<td colspan=-4 rowspan=2147483647>a</td>", "<div style='display:table-cell' colspan=2147483647>a</div>"}) {
        SCOPED_TRACE(cell);
        gfx::HtmlDocument doc(std::string("<table><tr>") + cell + "<td>b</td></tr><tr><td>c</td></tr></table>", "");
        doc.layout(320);
        EXPECT_GT(doc.height(), 0);
        (void)drawnOnWhite(doc, 320, 100);
    }
    // A cell over two columns is as wide as the two below it.
    gfx::HtmlDocument wide("<body style='margin:0'><table cellspacing=0 cellpadding=0><tr><td colspan=2 "
                           "style='background:#000'>&nbsp;</td></tr><tr><td style='width:40px'>x</td>"
                           "<td style='width:60px'>y</td></tr></table></body>",
                           "");
    wide.layout(320);
    EXPECT_NEAR(wide.width(), 320, 0.5);
    const gfx::Bitmap b = drawnOnWhite(wide, 320, 60);
    EXPECT_TRUE(dark(b.pixel(90, 5))) << "the spanning cell reaches into the second column";
}

TEST_F(WebPageRender, AWidePageShrinksToTheViewOnlyWhenAsked) {
    const std::string page = "<body style='margin:0'><div style='width:640px;height:100px;background:#ff0000'></div>"
                             "<div style='width:640px;height:100px;background:#0000ff'></div></body>";
    web->loadHTMLString(page);
    settle();
    gfx::Bitmap b = shot();
    EXPECT_TRUE(sameColour(b.pixel(300, 90), kRed)) << str(b.pixel(300, 90));
    EXPECT_EQ(web->scrollView()->contentSize().width, 640);

    web->setScalesPageToFit(true);
    b = shot();
    EXPECT_TRUE(sameColour(b.pixel(300, 40), kRed)) << str(b.pixel(300, 40));
    EXPECT_TRUE(sameColour(b.pixel(300, 60), kBlue)) << str(b.pixel(300, 60));
    EXPECT_TRUE(sameColour(b.pixel(160, 150), kWhite)) << str(b.pixel(160, 150));
    EXPECT_EQ(web->scrollView()->contentSize().width, 320);
}

TEST_F(WebPageRender, ALineBreakStartsANewLine) {
    // Rich text of the forms is stored with "<br>" between its lines.
    web->loadHTMLString("<body style='margin:0'>甲<br>乙</body>");
    settle();
    shot();
    const double broken = web->scrollView()->contentSize().height;
    web->loadHTMLString("<body style='margin:0'>甲乙</body>");
    settle();
    shot();
    const double single = web->scrollView()->contentSize().height;
    EXPECT_GT(broken, 1.5 * single) << broken << " against " << single;
}

TEST_F(WebPageRender, TheFileViewersImagePageShowsThePicture) {
    std::string small = (app.dataRoot() / "照片.png").string();
    std::string tall = (app.dataRoot() / "tall.png").string();
    auto write = [](const std::string& path, int w, int h, Rgba c) {
        auto png = gfx::encodePng(gfx::Bitmap(w, h, c));
        return base::Files::writeFileAtomically(path, std::string(png.begin(), png.end()));
    };
    ASSERT_TRUE(write(small, 100, 50, kGreen));
    ASSERT_TRUE(write(tall, 100, 900, kBlue));
    const std::string head =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /><title>照片.png</title>";

    // The picture fits: its own size as attributes.
    web->setScalesPageToFit(true);
    web->loadHTMLString(head + "</head><body><img src='file://" + small + "' width='100.000000' height='50.000000'></body></html>");
    settle();
    EXPECT_EQ(web->title(), "照片.png");
    gfx::Bitmap b = shot();
    EXPECT_TRUE(sameColour(b.pixel(58, 33), kGreen)) << str(b.pixel(58, 33));
    EXPECT_TRUE(sameColour(b.pixel(120, 33), kWhite)) << str(b.pixel(120, 33));

    // Too tall: a style rule gives its width, the height follows the picture's shape.
    web->loadHTMLString(head + "<style type=\"text/css\">.customImg { width: 100px; }</style></head>"
                               "<body><img class='customImg' src='file://" + tall + "'></body></html>");
    settle();
    b = shot();
    EXPECT_GE(web->scrollView()->contentSize().height, 900);
    EXPECT_TRUE(sameColour(b.pixel(58, 400), kBlue)) << str(b.pixel(58, 400));
}

TEST_F(WebPageRender, APictureReplyIsDrawnInASmallWebView) {
    // The picture code of the login check: a 60 x 20 web view loading a PNG reply.
    testing::FakeServer server;
    gfx::Bitmap code(60, 20, kWhite);
    for (int y = 4; y < 16; ++y)
        for (int x = 10; x < 50; ++x) code.setPixel(x, y, kBlue);
    auto png = gfx::encodePng(code);
    server.addPage("/tolva/tpcode", std::string(png.begin(), png.end()), "image/png");
    server.start();
    web->setFrame(ui::Rect{0, 0, 60, 20});
    web->setBackgroundColor(ui::Color::clear());
    web->loadRequest(server.baseUrl() + "/tolva/tpcode?pid=songxi");
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !web->isLoading(); }, testing::Robot::kWaitBackstop));
    gfx::Bitmap b = shot();
    EXPECT_TRUE(sameColour(b.pixel(30, 10), kBlue)) << str(b.pixel(30, 10));
    EXPECT_TRUE(sameColour(b.pixel(5, 10), kWhite)) << str(b.pixel(5, 10));

    // A picture larger than the view is shrunk to its width.
    web->loadData(std::string(png.begin(), png.end()), "image/png");
    web->setFrame(ui::Rect{0, 0, 30, 10});
    base::RunLoop::main().drain();
    b = shot();
    EXPECT_TRUE(sameColour(b.pixel(15, 5), kBlue)) << str(b.pixel(15, 5));
    EXPECT_TRUE(sameColour(b.pixel(2, 5), kWhite, 40)) << str(b.pixel(2, 5));
}

TEST_F(WebPageRender, PdfPagesAreDrawnAsTheyScrollIntoView) {
    web->loadData(makePdf({kRed, kBlue, kGreen}), "application/pdf");
    settle();
    auto page = web->pageView();
    ASSERT_NE(page->pdf(), nullptr);
    ASSERT_EQ(page->pdf()->pageCount(), 3);
    gfx::Bitmap b = shot();
    EXPECT_TRUE(sameColour(b.pixel(160, 200), kRed)) << str(b.pixel(160, 200));
    EXPECT_EQ(page->renderedPageCount(), 2u) << "the first page and the top of the second";

    ui::Rect second = page->pdfPageFrame(1), third = page->pdfPageFrame(2);
    EXPECT_GT(second.y(), page->pdfPageFrame(0).maxY());
    web->scrollView()->setContentOffset(ui::Point{0, third.y()});
    b = shot();
    EXPECT_TRUE(sameColour(b.pixel(160, 200), kGreen)) << str(b.pixel(160, 200));
    EXPECT_EQ(page->renderedPageCount(), 1u) << "pages off screen give their pixels back";

    // Pages are shown across the view's width.
    EXPECT_NEAR(page->pdfPageFrame(0).width(), 320 - 2 * svc::WebPageView::kPageGap, 0.5);
    EXPECT_GT(web->scrollView()->contentSize().height, 3 * second.height());
}

// Finding a page can cost the PDF library time that grows with the page count: a document shows
// once its first page is read, and each other page takes the first page's size until it comes
// near the screen, where its own is read (on a worker). The first page fills the width; a wider
// page is shrunk to it.
TEST_F(WebPageRender, PdfPagesAreMeasuredWhenTheyComeNearTheScreen) {
    std::vector<ui::Size> sizes(30, ui::Size{300, 400});
    sizes.back() = ui::Size{600, 400};
    web->loadData(pdfOfSizes(sizes), "application/pdf");
    settle();
    web->layoutIfNeeded();
    auto page = web->pageView();
    ASSERT_NE(page->pdf(), nullptr);
    const double width = 320 - 2 * svc::WebPageView::kPageGap, scale = width / 300;
    EXPECT_NEAR(page->pdfPageFrame(0).width(), width, 0.01);
    EXPECT_TRUE(page->pdf()->knownPageSize(1).has_value()) << "under the first";
    EXPECT_FALSE(page->pdf()->knownPageSize(15).has_value());
    EXPECT_FALSE(page->pdf()->knownPageSize(29).has_value());
    const ui::Rect last = page->pdfPageFrame(29);
    EXPECT_NEAR(last.width(), width, 0.01);
    EXPECT_NEAR(last.height(), 400 * scale, 0.01) << "the first page's size";

    web->scrollView()->setContentOffset(ui::Point{0, last.y() - 200});
    settle();
    web->layoutIfNeeded();
    EXPECT_TRUE(page->pdf()->knownPageSize(29).has_value());
    EXPECT_FALSE(page->pdf()->knownPageSize(15).has_value());
    EXPECT_NEAR(page->pdfPageFrame(29).width(), width, 0.01);
    EXPECT_NEAR(page->pdfPageFrame(29).height(), 200 * scale, 0.01) << "shrunk to the width";
    EXPECT_NEAR(page->pdfPageFrame(0).width(), width, 0.01);
    EXPECT_DOUBLE_EQ(web->scrollView()->contentSize().height,
                     page->pdfPageFrame(29).maxY() + svc::WebPageView::kPageGap);
    gfx::Bitmap b = shot();
    const double top = page->pdfPageFrame(29).y() - web->scrollView()->contentOffset().y;
    EXPECT_TRUE(sameColour(b.pixel(160, static_cast<int>(top) + 20), Rgba{128, 128, 128, 255}))
        << str(b.pixel(160, static_cast<int>(top) + 20));
    EXPECT_TRUE(sameColour(b.pixel(160, static_cast<int>(top + 200 * scale) + 4), kWhite, 40)) << "below it, the gap";
}

// While a document is read and nothing of it shows, a spinner turns over the view; it goes when
// the document shows.
TEST_F(WebPageRender, ASpinnerTurnsWhileAPdfIsRead) {
    auto spinning = [this] {
        for (const auto& v : web->subviews())
            if (auto s = std::dynamic_pointer_cast<ui::ActivityIndicator>(v); s && s->isAnimating() && !s->isHidden())
                return true;
        return false;
    };
    web->loadData(makePdf({kRed}), "application/pdf");
    // Posted now, this runs after the document has been handed to its reader and before the
    // reader's result, which is posted later.
    bool whileRead = false;
    base::RunLoop::main().post([&] { whileRead = web->isLoading() && !web->pageView()->pdf() && spinning(); });
    settle();
    EXPECT_TRUE(whileRead);
    ASSERT_NE(web->pageView()->pdf(), nullptr);
    EXPECT_FALSE(spinning());
}

// A page not drawn yet because its size is still being read shows a spinner, as the first page
// does while the document is opened: a page far down a document whose page list is an object of
// its own takes the library long to reach.
TEST_F(WebPageRender, AFarPdfPageShowsASpinnerUntilItIsRead) {
    constexpr int kPages = 1000;
    web->loadData(pdfWithPageListApart(kPages), "application/pdf");
    settle();
    web->layoutIfNeeded();
    auto page = web->pageView();
    ASSERT_NE(page->pdf(), nullptr);
    auto spinners = [&] {
        std::vector<ui::Point> at;
        for (const auto& v : page->subviews())
            if (auto s = std::dynamic_pointer_cast<ui::ActivityIndicator>(v); s && s->isAnimating() && !s->isHidden())
                at.push_back(s->center());
        return at;
    };
    EXPECT_TRUE(spinners().empty());

    // Each in the middle of what shows of its page.
    auto spinnersLieOnTheirPages = [&] {
        const ui::Rect seen = web->scrollView()->bounds();
        const auto at = spinners();
        for (ui::Point p : at) {
            const ui::Rect frame = page->pdfPageFrame(page->pdfPageAt(p.y)), shown = frame.intersection(seen);
            EXPECT_NEAR(p.x, shown.midX(), 0.5);
            EXPECT_NEAR(p.y, shown.midY(), 0.5);
        }
        return at.size();
    };
    const ui::Rect last = page->pdfPageFrame(kPages - 1);
    web->scrollView()->setContentOffset(ui::Point{0, last.y() - 100});
    ASSERT_FALSE(page->pdf()->knownPageSize(kPages - 1).has_value());
    EXPECT_EQ(spinnersLieOnTheirPages(), 2u) << "on the last two pages";
    const auto shown = spinners();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](ui::Point p) { return last.contains(p); }));
    const gfx::Bitmap b = shot();
    const int top = static_cast<int>(last.y() - web->scrollView()->contentOffset().y);
    EXPECT_TRUE(sameColour(b.pixel(160, top + 20), kWhite)) << "a blank sheet: " << str(b.pixel(160, top + 20));
    // Turned sideways and back, the pages are laid out anew: the spinners with them. The reader
    // goes on meanwhile and may have read the pages by then (a fast machine does), so what holds is
    // that no page shown is a blank sheet without its spinner.
    for (ui::Size size : {ui::Size{480, 320}, ui::Size{320, 480}}) {
        web->setFrame(ui::Rect{ui::Point{0, 0}, size});
        web->layoutIfNeeded();
        spinnersLieOnTheirPages();
        const ui::Rect seen = web->scrollView()->bounds();
        const auto at = spinners();
        for (int i = page->pdfPageAt(seen.y()); i < kPages && page->pdfPageFrame(i).y() < seen.maxY(); ++i) {
            const ui::Rect frame = page->pdfPageFrame(i);
            if (page->pdf()->knownPageSize(i) || frame.intersection(seen).isEmpty()) continue;
            EXPECT_TRUE(std::any_of(at.begin(), at.end(), [&](ui::Point p) { return frame.contains(p); }))
                << "page " << i << " at " << size.width;
        }
    }
    web->scrollView()->setContentOffset(ui::Point{0, last.y() - 100});

    settle();
    web->layoutIfNeeded();
    EXPECT_TRUE(page->pdf()->knownPageSize(kPages - 1).has_value());
    EXPECT_TRUE(spinners().empty());
    EXPECT_TRUE(sameColour(shot().pixel(160, top + 20), Rgba{128, 128, 128, 255}));
}

// The reader of the pages goes toward a far page in short steps and turns to where the screen is
// before each: a page that left the screen is not read (a fling to the end and back leaves no
// walk to the end behind it), and the screen's own pages are read at once.
TEST_F(WebPageRender, PdfPagesThatLeftTheScreenAreNotRead) {
    web->loadData(pdfWithPageListApart(3000), "application/pdf");
    settle();
    web->layoutIfNeeded();
    auto page = web->pageView();
    ASSERT_NE(page->pdf(), nullptr);
    const ui::Rect last = page->pdfPageFrame(2999);
    web->scrollView()->setContentOffset(ui::Point{0, last.y() - 100});
    ASSERT_TRUE(page->isReadingPdfPages());
    web->scrollView()->setContentOffset(ui::Point{0, page->pdfPageFrame(5).y()});
    settle();
    web->layoutIfNeeded();
    EXPECT_TRUE(page->pdf()->knownPageSize(5).has_value());
    for (int i : {2997, 2998, 2999}) EXPECT_FALSE(page->pdf()->knownPageSize(i).has_value()) << i;
}

TEST_F(WebPageRender, APdfStillBeingOpenedWhenTheNextPageLoadsIsNotShown) {
    // The document is opened on a worker; the page loaded meanwhile is what stays on screen.
    web->loadData(makePdf({kRed, kBlue}), "application/pdf");
    EXPECT_TRUE(web->isLoading());
    web->loadHTMLString("<p>下一页</p>", "");
    settle();
    EXPECT_EQ(web->pageView()->pdf(), nullptr);
    ASSERT_NE(web->pageView()->html(), nullptr);
    EXPECT_FALSE(web->isLoading());
    // And alone, the load ends only once the document shows.
    web->loadData(makePdf({kRed}), "application/pdf");
    settle();
    ASSERT_NE(web->pageView()->pdf(), nullptr);
    EXPECT_EQ(web->pageView()->pdf()->pageCount(), 1);
}

TEST_F(WebPageRender, PdfPagesLieOnWholeDevicePixels) {
    // The second page starts between pixels, and the view is scrolled by a fraction of one: the
    // page's pixels are still copied one to one, never resampled.
    const std::string bytes = makePdf({kRed, kBlue}, 297, 401.7);
    web->loadData(bytes, "application/pdf");
    settle();
    web->layoutIfNeeded();
    const ui::Rect second = web->pageView()->pdfPageFrame(1);
    ASSERT_NE(second.y(), std::floor(second.y()));
    web->scrollView()->setContentOffset(ui::Point{0, second.y() - 100.3});
    const double top = second.y() - web->scrollView()->contentOffset().y;  // the page's top in the view
    auto pdf = gfx::PdfDocument::fromBytes(bytes);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        gfx::Bitmap b = paint::render(*web, scale);
        // The page alone, rendered at the size it is shown at.
        int pw = static_cast<int>(std::ceil(second.width() * scale)), ph = static_cast<int>(std::ceil(second.height() * scale));
        cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
        cairo_t* cr = cairo_create(alone);
        cairo_scale(cr, scale * second.width() / 297, scale * second.width() / 297);
        pdf.drawPage(cr, 1);
        cairo_destroy(cr);
        cairo_surface_flush(alone);
        const unsigned char* data = cairo_image_surface_get_data(alone);
        int stride = cairo_image_surface_get_stride(alone);
        int x0 = static_cast<int>(std::lround(second.x() * scale)), y0 = static_cast<int>(std::lround(top * scale));
        int differing = 0;
        for (int y = 0; y < ph && y0 + y < b.height(); ++y) {
            auto p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[pw / 2];
            Rgba want{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), 255};
            if (!sameColour(b.pixel(x0 + pw / 2, y0 + y), want, 0)) ++differing;
        }
        cairo_surface_destroy(alone);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(WebPageRender, DocumentsThatCannotBeDrawnShowOneLine) {
    std::string pdf = makePdf({kRed});
    auto png = gfx::encodePng(gfx::Bitmap(8, 8, kRed));
    std::string brokenPng = std::string(png.begin(), png.begin() + 33) + "not the picture's data";
    struct Case {
        std::string bytes, mime, url, line;
    } cases[] = {
        {"PK\x03\x04 not really", "application/msword", "http://files.invalid/docs/%E6%8A%A5%E4%BB%B7%E5%8D%95.doc",
         "无法显示“报价单.doc”（application/msword）"},
        {pdf.substr(0, pdf.size() / 3), "application/pdf", "http://files.invalid/cut.pdf",
         "无法显示“cut.pdf”（application/pdf）：文件已损坏"},
        {encryptedPdf(), "application/pdf", "http://files.invalid/secret.pdf",
         "无法显示“secret.pdf”（application/pdf）：文件有密码保护"},
        // It declares its pages, but its page tree leads to none.
        {pdfWithoutReadablePages(1000), "application/pdf", "http://files.invalid/tree.pdf",
         "无法显示“tree.pdf”（application/pdf）：文件已损坏"},
        {"GIF89a\x01\x00\x01\x00", "image/gif", "http://files.invalid/动图.gif", "无法显示“动图.gif”（image/gif）"},
        {brokenPng, "image/png", "file:///tmp/broken.png", "无法显示“broken.png”（image/png）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        web->loadData(c.bytes, c.mime, {}, c.url);
        settle();
        EXPECT_EQ(web->pageView()->line(), c.line);
        gfx::Bitmap b = shot();
        int ink = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 320; ++x) ink += sameColour(b.pixel(x, y), kWhite, 40) ? 0 : 1;
        EXPECT_GT(ink, 50);
    }
}

}  // namespace
