// Picture bytes from outside (card photos, form pictures, skins, page images): decoding must take
// any bytes without crashing, never hold more than the decoded cap, and draw what it decodes. What
// it decodes, written as PNG, reads back the same, and gives libpng's own bytes where the rows fit
// one segment of our writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Platform/Gfx/Codecs.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)gfx::readPixelSize(data, size);
    (void)gfx::jpegExifOrientation(data, size);
    // A small box as for a card picture, and the defaults.
    for (const gfx::DecodeLimits& limits : {gfx::DecodeLimits{114, 114}, gfx::DecodeLimits{}}) {
        auto picture = gfx::decodePicture(data, size, limits);
        if (!picture) continue;
        const gfx::Bitmap& b = picture->bitmap;
        if (static_cast<long long>(b.width()) * b.height() > limits.maxPixels) std::abort();
        if (b.width() > 512 || b.height() > 512) continue;
        const gfx::Bytes png = gfx::encodePng(b);
        if ((b.stride() + 1) * static_cast<std::size_t>(b.height()) <= gfx::detail::kPngSegmentBytes &&
            png != gfx::detail::encodePngWithLibpng(b))
            std::abort();
        const auto back = gfx::decodeImage(png);
        if (!back || back->width() != b.width() || back->height() != b.height() ||
            !std::equal(back->data(), back->data() + back->stride() * static_cast<std::size_t>(back->height()), b.data()))
            std::abort();
    }
    auto image = ui::Image::fromData(std::vector<std::uint8_t>(data, data + size), 1, gfx::DecodeLimits{64, 64});
    if (image) {
        auto view = ui::ImageView::create(ui::Rect{0, 0, 40, 30});
        view->setContentMode(ui::ContentMode::ScaleAspectFill);
        view->setImage(image);
        (void)paint::render(*view, 2);
    }
    return 0;
}
