// Arbitrary bytes as a PDF document: opening it, reading its page sizes, drawing its first pages
// and showing it as the web view does (pages stacked, a frame at the top and one in the middle)
// must take any input (truncated, damaged, encrypted, of very many pages) without crashing, and
// a frame must cost what it shows whatever the page count.
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Gfx/PdfDocument.h"
#include "Platform/Services/WebPageView.h"

// Fontconfig keeps the patterns and caches it builds for the whole process; they are not leaks
// of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024 * 1024) return 0;
    auto pdf = gfx::PdfDocument::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (pdf.status() != gfx::PdfDocument::Status::Ok) return 0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    for (int i = 0; i < std::min(pdf.pageCount(), 3); ++i) {
        ui::Size s = pdf.pageSize(i);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, 64 / std::max(1.0, s.width), 64 / std::max(1.0, s.height));
        pdf.drawPage(cr, i);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);

    svc::WebPageView page;
    page.showPdf(std::move(pdf));
    ui::Size content = page.layoutContent(ui::Size{80, 120}, true);
    page.setFrame(ui::Rect{0, 0, content.width, content.height});
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 120);
    for (double top : {0.0, content.height / 2}) {
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, 0, -top);
        cairo_rectangle(cr, 0, top, 80, 120);
        cairo_clip(cr);
        page.draw(cr, page.bounds());
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
    return 0;
}
