#pragma once
// An HTML page laid out with litehtml and drawn with Cairo and Pango in the pinned font, so that
// pages measure and draw like the rest of the screen (1 CSS pixel = 1 point). The page's own
// <style> rules apply over our default style sheet (html/DefaultStyle); no scripts run.
//
// Images are not fetched here: the page names each one through the image loader it was made
// with (the resolved address comes back as the image's key) and gets its pixels later through
// setImage; a page that got a new image wants a new layout (needsLayout).
//
//     gfx::HtmlDocument page(html, "http://host/dir/", loader);
//     page.layout(320);
//     page.draw(cr, ui::Rect{0, 0, 320, page.height()});
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Geometry/Geometry.h"
#include "Platform/Gfx/Bitmap.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class HtmlDocument {
public:
    // Asked once per distinct image of the page with its address as written and the page's
    // base; answers the key it will be given under (usually the resolved address), or "" when
    // the image is not to be loaded at all.
    using ImageLoader = std::function<std::string(const std::string& src, const std::string& base)>;
    // Asked for the text of a linked style sheet; nothing when it is not at hand.
    using StyleLoader = std::function<std::optional<std::string>(const std::string& href, const std::string& base)>;

    // Where the page measures its text: through the shared pinned font map (main thread only),
    // or through a font map of its own, so that it can be parsed and laid out on another thread
    // and then handed over whole (it is used by one thread at a time).
    enum class Fonts { Shared, Private };

    // `html` is UTF-8. The page is parsed at once; `base` resolves relative addresses.
    HtmlDocument(const std::string& html, const std::string& base, ImageLoader images = {}, StyleLoader styles = {},
                 Fonts fonts = Fonts::Shared);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Lays the page out for a viewport `width` points wide (and `viewportHeight` high, for
    // media queries). Returns the page's height.
    double layout(double width, double viewportHeight = 0);
    // The laid-out size: at least the viewport's width, wider when content does not fit.
    double width() const;
    double height() const;
    bool needsLayout() const { return needsLayout_; }

    // Draws the part of the page inside `clip` (page coordinates) at the context's origin.
    void draw(cairo_t* cr, const ui::Rect& clip) const;

    // The href of the link at `point` (page coordinates), as written in the page.
    std::optional<std::string> linkAt(ui::Point point);

    // The page's <title> as litehtml read it.
    const std::string& caption() const;
    // The page's base after a <base href>.
    const std::string& base() const;

    // Whether the page measures through a font map of its own (Fonts::Private): such a page
    // shares nothing with the main thread's fonts and may be destroyed on any thread.
    bool hasOwnFonts() const;

    // Replaces the loaders (a page parsed on another thread gets the main thread's ones).
    void setLoaders(ImageLoader images, StyleLoader styles);

    // Hands over the pixels of the image with `key`; an empty bitmap marks the image as failed
    // (it keeps the size its attributes give it and draws nothing).
    void setImage(const std::string& key, const Bitmap& pixels);
    bool hasImage(const std::string& key) const;

private:
    class Container;
    std::unique_ptr<Container> container_;
    bool needsLayout_ = true;
};

}  // namespace gfx
