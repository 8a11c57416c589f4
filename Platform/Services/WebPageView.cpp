#include "Platform/Services/WebPageView.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "Platform/Base/RunLoop.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Font.h"

namespace svc {

namespace {
// How long the reader of the pages goes toward a page before it looks again at what it is asked
// for: the view may be gone, or the screen elsewhere.
constexpr std::chrono::milliseconds kPdfReadStep{50};
}  // namespace

// What the view and the reader of its pages share.
struct WebPageView::PdfReader {
    std::mutex lock;
    // The pages to read, top first (held under `lock`): those near the screen whose size is not
    // read. The view replaces them as the screen moves, and empties them when it lets the reader go.
    std::vector<int> pages;
    // Set when a page was left blank because the reader had the library's turn: it is drawn
    // again after the reader's step.
    std::atomic<bool> drawWaited{false};
};

WebPageView::WebPageView(ui::Rect frame) : View(frame) {}

WebPageView::~WebPageView() {
    stopReadingPdfPages();
    dropRendered();
    if (picture_) cairo_surface_destroy(picture_);
}

void WebPageView::dropRendered() const {
    for (auto& [index, r] : rendered_) cairo_surface_destroy(r.surface);
    rendered_.clear();
}

void WebPageView::showNothing() {
    if (html_ && html_->hasOwnFonts()) {
        // A large page takes milliseconds to free. One with fonts of its own shares nothing
        // with this thread, so it is let go on a worker and the next page does not wait for it.
        base::RunLoop::main().runOnWorker([page = std::shared_ptr<gfx::HtmlDocument>(std::move(html_))]() mutable {
            page.reset();
        });
    }
    html_.reset();
    stopReadingPdfPages();
    for (auto& [index, spinner] : pdfSpinners_) spinner->removeFromSuperview();
    pdfSpinners_.clear();
    pdf_.reset();
    pdfTops_.clear();
    pdfMeasured_.clear();
    dropRendered();
    if (picture_) cairo_surface_destroy(picture_);
    picture_ = nullptr;
    pictureWidth_ = pictureHeight_ = 0;
    line_.clear();
    pageRenders_ = 0;
    laidWidth_ = -1;
    scale_ = 1;
    touch();
}

std::unique_ptr<gfx::HtmlDocument> WebPageView::takePageWithOwnFonts() {
    if (!html_ || !html_->hasOwnFonts()) return nullptr;
    auto page = std::move(html_);
    showNothing();
    return page;
}

void WebPageView::showHtml(std::unique_ptr<gfx::HtmlDocument> page, double laidWidth) {
    showNothing();
    html_ = std::move(page);
    laidWidth_ = laidWidth;
}

void WebPageView::showPdf(gfx::PdfDocument pdf) {
    showNothing();
    pdf_ = std::make_shared<gfx::PdfDocument>(std::move(pdf));
    // The first page's size is known; the others are read as they come near the screen.
    pdfMeasured_.assign(static_cast<std::size_t>(std::max(0, pdf_->pageCount())), false);
    if (!pdfMeasured_.empty()) pdfMeasured_[0] = true;
    placePdfPages();
}

ui::Size WebPageView::pdfLaidSize(int index) const {
    return pdf_->pageSize(pdfMeasured_[static_cast<std::size_t>(index)] ? index : 0);
}

ui::Size WebPageView::pdfShownSize(int index) const {
    // The first page fills the viewport's width, and sets the scale of all; a page wider than
    // that is shrunk to the width.
    const ui::Size s = pdfLaidSize(index);
    const double usable = std::max(1.0, std::max(1.0, viewport_.width) - 2 * kPageGap);
    const double k = s.width * scale_ > usable ? usable / s.width : scale_;
    return ui::Size{s.width * k, s.height * k};
}

bool WebPageView::measurePdfPagesNear(const ui::Rect& visible) {
    const int count = pdf_ ? pdf_->pageCount() : 0;
    const double bottom = visible.maxY() + std::max(0.0, visible.height());
    bool changed = false;
    std::vector<int> unread;
    for (int i = pdfPageAt(visible.y()); i < count && pdfTops_[static_cast<std::size_t>(i)] < bottom; ++i) {
        if (pdfMeasured_[static_cast<std::size_t>(i)]) continue;
        if (!pdf_->knownPageSize(i)) {
            unread.push_back(i);
            continue;
        }
        const ui::Size guess = pdfShownSize(i);
        pdfMeasured_[static_cast<std::size_t>(i)] = true;
        if (pdfShownSize(i) == guess) continue;
        // The pages below move.
        changed = true;
        if (auto it = rendered_.find(i); it != rendered_.end()) {
            cairo_surface_destroy(it->second.surface);
            rendered_.erase(it);
        }
        placePdfPages();
    }
    if (pdfReader_) {
        // Pages that left the screen are not read.
        std::lock_guard<std::mutex> lock(pdfReader_->lock);
        pdfReader_->pages = std::move(unread);
    } else if (!unread.empty()) {
        readPdfPages(std::move(unread));
    }
    placePdfSpinners(visible);
    return changed;
}

void WebPageView::readPdfPages(std::vector<int> pages) {
    // On a worker: the library may take minutes to reach a far page, and this thread goes on
    // meanwhile (the pages wait as blank sheets with a spinner). It goes in short steps and takes
    // before each the top page of those it is asked for then: it turns to where the screen went,
    // and it stops once the view is gone. The document is let go with the last of its users.
    auto reader = std::make_shared<PdfReader>();
    reader->pages = std::move(pages);
    pdfReader_ = reader;
    std::weak_ptr<View> weak = weak_from_this();
    auto report = [weak, reader](bool done) {
        base::RunLoop::main().post([weak, reader, done] {
            if (auto self = std::static_pointer_cast<WebPageView>(weak.lock())) self->pdfPagesRead(reader, done);
        });
    };
    base::RunLoop::main().runOnWorker([document = pdf_, reader, report]() mutable {
        for (;;) {
            int page = 0;
            {
                std::lock_guard<std::mutex> lock(reader->lock);
                if (reader->pages.empty()) break;
                page = reader->pages.front();
            }
            const bool read = document->stepTowardPage(page, kPdfReadStep).has_value();
            if (read) {
                std::lock_guard<std::mutex> lock(reader->lock);
                std::erase(reader->pages, page);
            }
            if (read || reader->drawWaited.exchange(false)) report(false);
        }
        document.reset();
        report(true);
    });
}

void WebPageView::pdfPagesRead(const std::shared_ptr<PdfReader>& reader, bool done) {
    if (pdfReader_ != reader) return;
    if (done) {
        pdfReader_.reset();
        // Pages handed to it after it last looked.
        std::vector<int> left;
        {
            std::lock_guard<std::mutex> lock(reader->lock);
            left = std::move(reader->pages);
        }
        if (!left.empty()) readPdfPages(std::move(left));
    }
    touch();  // pages that waited can be drawn
    if (onPdfPagesRead) onPdfPagesRead();
}

void WebPageView::stopReadingPdfPages() {
    if (pdfReader_) {
        std::lock_guard<std::mutex> lock(pdfReader_->lock);
        pdfReader_->pages.clear();
    }
    pdfReader_.reset();
}

void WebPageView::placePdfSpinners(const ui::Rect& visible) {
    std::map<int, std::shared_ptr<ui::ActivityIndicator>> placed;
    const int count = pdf_ ? pdf_->pageCount() : 0;
    for (int i = pdfPageAt(visible.y()); i < count && pdfTops_[static_cast<std::size_t>(i)] < visible.maxY(); ++i) {
        if (pdfMeasured_[static_cast<std::size_t>(i)]) continue;
        const ui::Rect shown = pdfPageFrame(i).intersection(visible);
        if (shown.isEmpty()) continue;
        std::shared_ptr<ui::ActivityIndicator> spinner;
        if (auto it = pdfSpinners_.find(i); it != pdfSpinners_.end()) {
            spinner = std::move(it->second);
            pdfSpinners_.erase(it);
        } else {
            spinner = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::Gray);
            spinner->startAnimating();
            addSubview(spinner);
        }
        // In the middle of what shows of the page, as the first page's is in the middle of the view.
        spinner->setCenter(ui::Point{shown.midX(), shown.midY()});
        placed.emplace(i, std::move(spinner));
    }
    for (auto& [index, spinner] : pdfSpinners_) spinner->removeFromSuperview();
    pdfSpinners_ = std::move(placed);
}

void WebPageView::placePdfPages() {
    // Tops as running sums, added in page order: the same figures a walk from the first page gives.
    int count = pdf_ ? pdf_->pageCount() : 0;
    pdfTops_.assign(static_cast<std::size_t>(count) + 1, 0);
    double y = kPageGap;
    for (int i = 0; i < count; ++i) {
        pdfTops_[static_cast<std::size_t>(i)] = y;
        y += pdfShownSize(i).height + kPageGap;
    }
    pdfTops_[static_cast<std::size_t>(count)] = y;
}

void WebPageView::showPicture(const gfx::Bitmap& picture) {
    showNothing();
    picture_ = gfx::Renderer::surfaceFromBitmap(picture);
    if (picture_) {
        pictureWidth_ = picture.width();
        pictureHeight_ = picture.height();
    }
}

void WebPageView::showLine(std::string line) {
    showNothing();
    line_ = std::move(line);
}

ui::Size WebPageView::layoutContent(ui::Size viewport, bool fit) {
    viewport_ = viewport;
    double w = std::max(1.0, viewport.width);
    if (html_) {
        if (html_->needsLayout() || laidWidth_ != w) html_->layout(w, viewport.height);
        laidWidth_ = w;
        double pageWidth = html_->width();
        scale_ = fit && pageWidth > w ? w / pageWidth : 1;
        return ui::Size{std::max(w, pageWidth * scale_), html_->height() * scale_};
    }
    if (pdf_) {
        const double first = pdf_->pageCount() > 0 ? pdf_->pageSize(0).width : 0;
        const double s = first > 0 ? std::max(1.0, w - 2 * kPageGap) / first : 1;
        if (s != scale_ || laidWidth_ != w) {
            dropRendered();
            scale_ = s;
            laidWidth_ = w;
            placePdfPages();
        }
        return ui::Size{w, pdf_->pageCount() > 0 ? pdfTops_.back() : 0};
    }
    if (picture_) {
        // A picture is shown at its own size, shrunk to the viewport's width when wider.
        scale_ = pictureWidth_ > w ? w / pictureWidth_ : 1;
        return ui::Size{w, pictureHeight_ * scale_};
    }
    scale_ = 1;
    return ui::Size{w, line_.empty() ? 0 : viewport.height};
}

ui::Rect WebPageView::pdfPageFrame(int index) const {
    if (!pdf_ || index < 0 || index >= pdf_->pageCount()) return {};
    ui::Size s = pdfShownSize(index);
    // Across the width laid out: the web view places the pages' spinners before it gives this
    // view that width.
    const double width = laidWidth_ > 0 ? laidWidth_ : bounds().size.width;
    double x = std::max(kPageGap, (width - s.width) / 2);
    return ui::Rect{x, pdfTops_[static_cast<std::size_t>(index)], s.width, s.height};
}

int WebPageView::pdfPageAt(double y) const {
    int count = pdf_ ? pdf_->pageCount() : 0;
    if (count == 0) return 0;
    // The last page starting at or above y, unless it ends above y (in the gap after it).
    auto after = std::upper_bound(pdfTops_.begin(), pdfTops_.begin() + count, y);
    int i = std::max(0, static_cast<int>(after - pdfTops_.begin()) - 1);
    while (i < count && pdfPageFrame(i).maxY() <= y) ++i;
    return i;
}

void WebPageView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    ui::Rect visible{cx0, cy0, cx1 - cx0, cy1 - cy0};
    if (html_) {
        cairo_save(cr);
        cairo_scale(cr, scale_, scale_);
        html_->draw(cr, ui::Rect{visible.x() / scale_, visible.y() / scale_, visible.width() / scale_,
                                 visible.height() / scale_});
        cairo_restore(cr);
        return;
    }
    if (pdf_) {
        drawPdf(cr, visible);
        return;
    }
    if (picture_) {
        cairo_save(cr);
        cairo_scale(cr, scale_, scale_);
        cairo_set_source_surface(cr, picture_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    if (!line_.empty()) {
        gfx::Renderer::drawText(cr, line_, gfx::FontSpec{15, false, false}, ui::Color::white(0.33),
                                ui::Rect{8, 16, std::max(0.0, bounds.width() - 16), 60}, ui::TextAlignment::Center, 3);
    }
}

void WebPageView::drawPdf(cairo_t* cr, const ui::Rect& visible) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Drawn without rotation or skew (always, on screen), a page's pixels are copied to whole
    // device pixels one to one: no resampling however the pages scroll.
    bool aligned = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.xx == m.yy;
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    double pixelScale = std::max(0.05, std::hypot(dx, dy));
    int first = pdfPageAt(visible.y()), last = first - 1;
    while (last + 1 < pdf_->pageCount() && pdfPageFrame(last + 1).y() < visible.maxY()) ++last;
    // Pages that left the screen (or were rendered for another scale) give their pixels back.
    for (auto it = rendered_.begin(); it != rendered_.end();) {
        if (it->first >= first && it->first <= last && it->second.pixelScale == pixelScale) {
            ++it;
            continue;
        }
        cairo_surface_destroy(it->second.surface);
        it = rendered_.erase(it);
    }
    for (int i = first; i <= last; ++i) {
        ui::Rect frame = pdfPageFrame(i);
        Rendered& r = rendered_[i];
        bool keep = true;
        if (!r.surface) {
            int pw = std::max(1, static_cast<int>(std::ceil(frame.width() * pixelScale)));
            int ph = std::max(1, static_cast<int>(std::ceil(frame.height() * pixelScale)));
            r.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
            r.pixelScale = pixelScale;
            cairo_t* pc = cairo_create(r.surface);
            const double k = frame.width() / pdfLaidSize(i).width;
            cairo_scale(pc, pixelScale * k, pixelScale * k);
            // A page whose size is not read yet waits as a blank sheet under its spinner; one
            // whose document the reader is in, until the reader's step is over.
            const bool measured = pdfMeasured_[static_cast<std::size_t>(i)];
            keep = measured && pdf_->drawPageIfFree(pc, i) != gfx::PdfDocument::Drawn::NotNow;
            if (measured && !keep && pdfReader_) pdfReader_->drawWaited = true;
            if (keep) {
                ++pageRenders_;
            } else {
                cairo_set_source_rgb(pc, 1, 1, 1);
                cairo_paint(pc);
            }
            cairo_destroy(pc);
        }
        cairo_save(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        if (aligned) {
            double x = frame.x(), y = frame.y();
            cairo_user_to_device(cr, &x, &y);
            x = std::round(x);
            y = std::round(y);
            double w = cairo_image_surface_get_width(r.surface), h = cairo_image_surface_get_height(r.surface);
            double line = std::max(1.0, std::round(pixelScale));
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, line);
            cairo_rectangle(cr, x - line / 2, y - line / 2, w + line, h + line);
            cairo_stroke(cr);
            cairo_set_source_surface(cr, r.surface, x, y);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
        } else {
            cairo_set_line_width(cr, 1);
            cairo_rectangle(cr, frame.x() - 0.5, frame.y() - 0.5, frame.width() + 1, frame.height() + 1);
            cairo_stroke(cr);
            cairo_translate(cr, frame.x(), frame.y());
            cairo_scale(cr, 1 / pixelScale, 1 / pixelScale);
            cairo_set_source_surface(cr, r.surface, 0, 0);
            cairo_paint(cr);
        }
        cairo_restore(cr);
        if (!keep) {
            cairo_surface_destroy(r.surface);
            rendered_.erase(i);
        }
    }
}

void WebPageView::touchesBegan(const std::vector<ui::Touch>& touches) {
    touchStart_.reset();
    if (touches.size() == 1) touchStart_ = touches.front().location;
}

void WebPageView::touchesMoved(const std::vector<ui::Touch>& touches) {
    if (!touchStart_ || touches.empty()) return;
    ui::Point p = touches.front().location;
    if (std::hypot(p.x - touchStart_->x, p.y - touchStart_->y) > 10) touchStart_.reset();
}

void WebPageView::touchesEnded(const std::vector<ui::Touch>& touches) {
    if (!touchStart_ || touches.empty()) return;
    touchStart_.reset();
    ui::Point p = touches.front().location;
    if (onTap && scale_ > 0) onTap(ui::Point{p.x / scale_, p.y / scale_});
}

}  // namespace svc
