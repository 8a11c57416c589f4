// Arbitrary bytes as a PDF document: opening it, reading its page sizes and drawing its first
// pages must take any input (truncated, damaged, encrypted) without crashing.
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Gfx/PdfDocument.h"

// Fontconfig keeps the patterns and caches it builds for the whole process; they are not leaks
// of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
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
    return 0;
}
