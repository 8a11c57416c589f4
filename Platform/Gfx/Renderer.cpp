/*
 * Draws text, colours, rounded rectangles and whole frames with Cairo and Pango, and saves frames
 * as PNG files. Text flows from drawText through TextMetrics::layout to drawLayout, and then line
 * by line to drawLine, which tries the plain-line path before it builds a Pango layout on one
 * shared context. A frame is sized by frameSize, drawn by drawFrame straight into a Bitmap's
 * memory and converted there from premultiplied words to straight-alpha bytes. prepareFrame lets
 * another thread map that memory ahead of time through preparePixels. writePng writes to a
 * temporary file, syncs it, then renames it over the target path.
 */
#include "Platform/Gfx/Renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/PixelMemory.h"
#include "Platform/Gfx/Surfaces.h"

namespace gfx {
namespace {

using ui::Rect;

// The context is made on first use and kept for the rest of the run; every layout drawn here is
// built on it.
PangoContext* drawingContext() {
    static PangoContext* context = TextMetrics::createContext();
    return context;
}

}  // namespace

// ---- text ----

void Renderer::drawLine(cairo_t* cr, const std::string& text, const FontSpec& font, double x, double y) {
    // Empty text or a non-finite position draws nothing, so Cairo is never moved to a NaN point.
    if (text.empty() || !std::isfinite(x) || !std::isfinite(y)) return;
    // Plain text is drawn from the glyph advances already known, without a layout.
    if (TextMetrics::showPlainLine(cr, text, font, x, y)) {
        // Cleared as on the layout path, so no current point is left for the next shape.
        cairo_new_path(cr);
        return;
    }
    PangoLayout* layout = pango_layout_new(drawingContext());
    PangoFontDescription* d = TextMetrics::newFontDescription(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    // In single-paragraph mode a newline is shown within the line rather than starting a new one,
    // so one call always draws one line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Pango ends a text at a NUL: it takes its place as a blank, as it was laid out.
    if (text.find('\0') != std::string::npos) {
        // The text is copied only when it holds a NUL, so the common case passes the caller's
        // bytes as they are.
        std::string blanked = text;
        std::replace(blanked.begin(), blanked.end(), '\0', ' ');
        pango_layout_set_text(layout, blanked.data(), static_cast<int>(blanked.size()));
    } else {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    }
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);  // no current point left for the next shape to start from
    g_object_unref(layout);
}

double Renderer::alignedX(const Rect& r, double width, ui::TextAlignment a) {
    if (a == ui::TextAlignment::Center) return r.x() + (r.width() - width) / 2;
    if (a == ui::TextAlignment::Right) return r.maxX() - width;
    return r.x();
}

void Renderer::drawLayout(cairo_t* cr, const TextLayout& layout, const FontSpec& font, const ui::Color& color,
                          const Rect& area, double top, double maxHeight, ui::TextAlignment a) {
    if (layout.lines.empty()) return;
    std::size_t fit = layout.lines.size();
    if (layout.lineHeight > 0 && maxHeight >= 0) {
        // The epsilon stops an exact fit from rounding down: a maxHeight of 60 with a lineHeight
        // of 20 gives 3 lines even if the division comes out as 2.9999999.
        const double room = std::floor(maxHeight / layout.lineHeight + 1e-6);  // may be huge
        // At least one line is drawn: a maxHeight of 10 with a lineHeight of 20 gives room 0, so
        // fit is 1.
        if (room < static_cast<double>(fit)) fit = std::max<std::size_t>(1, static_cast<std::size_t>(room));
    }
    setSource(cr, color);
    for (std::size_t i = 0; i < fit; ++i) {
        const TextLine& line = layout.lines[i];
        // The width is clamped to the area, so a line wider than the area starts at its left edge
        // whatever the alignment.
        drawLine(cr, line.text, font, alignedX(area, std::min(line.width, area.width()), a),
                 top + layout.lineHeight * static_cast<double>(i));
    }
}

// ---- colours and shapes ----

void Renderer::setSource(cairo_t* cr, const ui::Color& color) {
    if (color.pattern) {
        const Picture& picture = *color.pattern;
        if (cairo_surface_t* s = surfaces::pictureSurface(picture)) {
            cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            // Tiles keep their pixels sharp where they meet.
            cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
            cairo_matrix_t m;
            // The pattern matrix maps user space to pattern space, so a picture of 2 pixels per
            // point tiles at its size in points; a picture without a positive scale is tiled 1:1.
            double scale = picture.pixelsPerPoint() > 0 ? picture.pixelsPerPoint() : 1;
            cairo_matrix_init_scale(&m, scale, scale);
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(cr, p);
            // cairo_set_source holds its own reference, so the pattern is released here.
            cairo_pattern_destroy(p);
            return;
        }
    }
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
}

void Renderer::roundedRect(cairo_t* cr, const ui::Rect& r, double radius) {
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    // The radius is capped at half the shorter side so the arcs never cross: a 30×10 rect with
    // radius 8 uses 5.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    // A new sub-path keeps the first arc from being joined by a line to an earlier current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Renderer::drawText(cairo_t* cr, std::string_view text, const FontSpec& font, const ui::Color& color,
                        const ui::Rect& rect, ui::TextAlignment alignment, int maxLines, Truncation truncation) {
    if (text.empty() || !isFinite(rect)) return;
    TextLayout layout = TextMetrics::layout(text, font, rect.width(), maxLines, Wrap::Word, truncation);
    drawLayout(cr, layout, font, color, rect, rect.y(), rect.height(), alignment);
}

// ---- frames ----

std::optional<std::pair<int, int>> Renderer::frameSize(const Rect& b, double scale) {
    if (!isFinite(b) || !std::isfinite(scale)) return std::nullopt;
    // The conversion to int stays in range.
    const double dw = std::ceil(b.width() * scale - 1e-6), dh = std::ceil(b.height() * scale - 1e-6);
    // Written as a negated test, so anything under one pixel or over Cairo's limit gives none
    // before the cast to int.
    if (!(dw >= 1 && dh >= 1 && dw <= surfaces::kCairoMaxSide && dh <= surfaces::kCairoMaxSide)) return std::nullopt;
    return std::pair{static_cast<int>(dw), static_cast<int>(dh)};
}

namespace {

// `bounds` drawn at `scale` into a frame of `size` pixels.
Bitmap drawFrame(const Rect& b, double scale, std::pair<int, int> size, const Renderer::FrameDrawer& draw) {
    const auto [w, h] = size;
    // Drawn straight into the result's own memory, which starts out transparent, and converted
    // there: a capture touches one screen-sized buffer, not a surface and then a copy of it.
    Bitmap out(w, h);
    // The surface is laid over the bitmap's bytes, so its rows must match Cairo's stride; if they
    // do not, the frame is empty.
    if (out.isEmpty() || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) != static_cast<int>(out.stride()))
        return Bitmap{};
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(out.data(), CAIRO_FORMAT_ARGB32, w, h, static_cast<int>(out.stride()));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Bitmap{};
    }
    cairo_t* cr = cairo_create(surface);
    // Translate is applied to points first, then scale, so the bounds origin lands on pixel (0,
    // 0).
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.x(), -b.y());
    draw(cr);
    cairo_destroy(cr);
    // The surface only borrows out's memory: it is flushed and finished so that every pixel is
    // written before the bytes are converted, and destroying it leaves the bitmap intact.
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    surfaces::unpremultiplyInPlace(out);
    return out;
}

}  // namespace

Bitmap Renderer::renderFrame(const Rect& bounds, double scale, const FrameDrawer& draw) {
    const auto size = frameSize(bounds, scale);
    return size ? drawFrame(bounds, scale, *size, draw) : Bitmap{};
}

void Renderer::prepareFrame(const Rect& bounds, double scale) {
    // The byte count of a w×h ARGB32 frame, so the prepared block has the same size as the one
    // drawFrame will ask for.
    if (const auto size = frameSize(bounds, scale))
        preparePixels(static_cast<std::size_t>(size->first) * static_cast<std::size_t>(size->second) * 4);
}

namespace {

bool writePng(const Bitmap& bitmap, PngWriter& writer, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (bitmap.isEmpty()) return fail("nothing to save: the image is empty");
    Bytes png = writer.encode(bitmap);
    if (png.empty()) return fail("cannot encode the image as PNG");
    // The process id in the name keeps two processes saving to the same path from sharing one
    // temporary file.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail("cannot write " + path);
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Each step runs even after an earlier one fails, so the file is always closed; fsync comes
    // before the rename so the renamed file already holds its bytes.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // On any failure the temporary file is removed and the file at `path` is left as it was.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot write " + path);
    }
    return true;
}

}  // namespace

bool Renderer::savePng(const Bitmap& bitmap, const std::string& path, std::string* error) {
    PngWriter writer(bitmap.width(), bitmap.height());
    return writePng(bitmap, writer, path, error);
}

bool Renderer::renderFrameToPng(const Rect& bounds, double scale, const FrameDrawer& draw, const std::string& path,
                                std::string* error) {
    const auto size = frameSize(bounds, scale);
    // The writer's threads get ready while the frame is drawn.
    PngWriter writer(size ? size->first : 0, size ? size->second : 0);
    return writePng(size ? drawFrame(bounds, scale, *size, draw) : Bitmap{}, writer, path, error);
}

}  // namespace gfx
