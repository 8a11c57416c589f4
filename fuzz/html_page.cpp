// Arbitrary bytes as a web page: reading its charset, text and title, flattening deep markup,
// laying it out at two widths and drawing it must take any input without crashing. The first
// byte chooses the encoding the bytes are read in; images named by the page get pixels (or fail)
// in turn.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/HtmlDocument.h"
#include "Platform/Services/HtmlText.h"

// Fontconfig keeps the patterns and caches it builds for the whole process; they are not leaks
// of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64 * 1024) return 0;
    static const char* encodings[] = {"", "GBK", "GB18030", "Big5", "UTF-16LE", "ISO-8859-1"};
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string encoding = encodings[data[0] % 6];
    if (encoding.empty()) encoding = svc::html::declaredCharset(bytes);
    std::string text = svc::html::decodeText(bytes, encoding);
    (void)svc::html::visibleBlocks(text, "text/html");
    std::string page = svc::html::limitNesting(text, 256);

    std::vector<std::string> images;
    gfx::HtmlDocument doc(page, "http://fuzz.invalid/dir/", [&](const std::string& src, const std::string&) {
        images.push_back(src);
        return src;
    });
    doc.layout(320, 480);
    bool fail = true;
    for (const auto& key : images) {
        doc.setImage(key, fail ? gfx::Bitmap() : gfx::Bitmap(3, 2, gfx::Rgba{10, 20, 30, 255}));
        fail = !fail;
    }
    doc.layout(57, 100);
    (void)doc.linkAt(ui::Point{10, 10});

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 240);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 0.5, 0.5);
    doc.draw(cr, ui::Rect{0, 0, 320, 480});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
