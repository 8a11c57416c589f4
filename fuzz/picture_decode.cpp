// Picture bytes from outside (card photos, form pictures, skins, page images): decoding must take
// any bytes without crashing, never hold more than the decoded cap, and draw what it decodes. What
// it decodes, written as PNG, gives libpng's own bytes (screenshots are compared as files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Renderer.h"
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
        if (b.width() <= 512 && b.height() <= 512 && gfx::encodePng(b) != gfx::detail::encodePngWithLibpng(b))
            std::abort();
    }
    auto image = ui::Image::fromData(std::vector<std::uint8_t>(data, data + size), 1, gfx::DecodeLimits{64, 64});
    if (image) {
        auto view = ui::ImageView::create(ui::Rect{0, 0, 40, 30});
        view->setContentMode(ui::ContentMode::ScaleAspectFill);
        view->setImage(image);
        (void)gfx::Renderer::render(*view, 2);
    }
    return 0;
}
