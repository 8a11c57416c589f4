#pragma once
// What a web view shows inside its scroll view: an HTML page laid out by gfx::HtmlDocument, a
// PDF document (pages stacked top to bottom, only the pages on screen rendered and kept), a
// picture, or one line saying why the document cannot be shown. It is sized to the content at
// the scale it is shown at; a tap reports the point in page coordinates.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/HtmlDocument.h"
#include "Platform/Gfx/PdfDocument.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/View.h"

typedef struct _cairo_surface cairo_surface_t;

namespace svc {

class WebPageView : public ui::View, public gfx::Drawing {
public:
    // Points between two PDF pages, and around them.
    static constexpr double kPageGap = 8;

    explicit WebPageView(ui::Rect frame = {});
    ~WebPageView() override;
    std::string className() const override { return "WebPageView"; }

    void showNothing();
    // `laidWidth`: the width the page was laid out at already (none when negative).
    void showHtml(std::unique_ptr<gfx::HtmlDocument> page, double laidWidth = -1);
    void showPdf(gfx::PdfDocument pdf);
    void showPicture(const gfx::Bitmap& picture);
    void showLine(std::string line);

    gfx::HtmlDocument* html() const { return html_.get(); }
    // Hands over the page shown when it has fonts of its own (so that it may be let go on
    // another thread) and shows nothing; null, and nothing changes, otherwise.
    std::unique_ptr<gfx::HtmlDocument> takePageWithOwnFonts();
    const gfx::PdfDocument* pdf() const { return pdf_ ? &*pdf_ : nullptr; }
    const std::string& line() const { return line_; }
    bool hasPicture() const { return picture_ != nullptr; }

    // Lays the content out for a viewport of `viewport` points; `fit` shrinks a page wider than
    // the viewport to its width. Returns the size the content takes at its scale.
    ui::Size layoutContent(ui::Size viewport, bool fit);
    // Page points per view point shown (1 unless shrunk to fit).
    double scale() const { return scale_; }
    // The PDF page at `index`: its frame in this view's coordinates.
    ui::Rect pdfPageFrame(int index) const;
    // The first PDF page whose frame reaches below `y` (the page count when none does).
    int pdfPageAt(double y) const;
    // Pages whose pixels are kept at the moment, and pages rendered since the document came.
    std::size_t renderedPageCount() const { return rendered_.size(); }
    std::size_t pageRenders() const { return pageRenders_; }

    // Called with the point of a tap in page coordinates.
    std::function<void(ui::Point)> onTap;

    void draw(cairo_t* cr, const ui::Rect& bounds) const override;
    void touchesBegan(const std::vector<ui::Touch>& touches) override;
    void touchesMoved(const std::vector<ui::Touch>& touches) override;
    void touchesEnded(const std::vector<ui::Touch>& touches) override;

private:
    struct Rendered {
        cairo_surface_t* surface = nullptr;
        double pixelScale = 0;
    };
    void dropRendered() const;
    void drawPdf(cairo_t* cr, const ui::Rect& visible) const;
    void placePdfPages();

    std::unique_ptr<gfx::HtmlDocument> html_;
    std::optional<gfx::PdfDocument> pdf_;
    cairo_surface_t* picture_ = nullptr;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    std::string line_;
    double scale_ = 1;
    double laidWidth_ = -1;
    ui::Size viewport_;
    // The widest page, and the top of each page at scale_ (the page's height follows from the
    // next top), so that finding and placing a page does not depend on how many there are.
    double pdfWidest_ = 0;
    std::vector<double> pdfTops_;
    mutable std::map<int, Rendered> rendered_;
    mutable std::size_t pageRenders_ = 0;
    std::optional<ui::Point> touchStart_;
};

}  // namespace svc
