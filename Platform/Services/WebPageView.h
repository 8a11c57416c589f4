#pragma once
// What a web view shows inside its scroll view: an HTML page laid out by gfx::HtmlDocument, a
// PDF document (pages stacked top to bottom, only the pages on screen rendered and kept), a
// picture, or one line saying why the document cannot be shown. It is sized to the content at
// the scale it is shown at; a tap reports the point in page coordinates.
//
// PDF pages are shown at the scale at which the first page fills the width (a wider page is shrunk
// to it). Finding a page can cost the PDF library time that grows with the page count, or a long
// search in a damaged document, so a document shows without its other pages being looked for: a
// page takes the first page's size, and shows as a blank sheet with a spinner turning on it, until
// its own size is read on a worker when it comes near the screen (measurePdfPagesNear). The worker
// reads in short steps; between two it turns to the pages near the screen then (those that left it
// are not read), and it stops once the view is gone.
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

namespace ui {
class ActivityIndicator;
}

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
    const gfx::PdfDocument* pdf() const { return pdf_.get(); }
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
    // Lays out at their own size the PDF pages whose frames lie in `visible` (this view's
    // coordinates) or in the screenful below it; those whose size is not read yet are handed to
    // a reader on a worker, in place of those handed to it before, and a spinner turns on each of
    // them in `visible`. onPdfPagesRead is called after each step of the reader that read one
    // (or left a page waiting for the library), and when it is done.
    // True when the content's layout changed.
    bool measurePdfPagesNear(const ui::Rect& visible);
    bool isReadingPdfPages() const { return pdfReader_ != nullptr; }
    std::function<void()> onPdfPagesRead;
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
    struct PdfReader;
    struct Rendered {
        cairo_surface_t* surface = nullptr;
        double pixelScale = 0;
    };
    void dropRendered() const;
    void drawPdf(cairo_t* cr, const ui::Rect& visible) const;
    void placePdfPages();
    void readPdfPages(std::vector<int> pages);
    void pdfPagesRead(const std::shared_ptr<PdfReader>& reader, bool done);
    void stopReadingPdfPages();
    // A spinner on each page in `visible` whose size is not read yet, and on no other.
    void placePdfSpinners(const ui::Rect& visible);
    // The size page `index` is laid out at: its own once read here, else the first page's.
    ui::Size pdfLaidSize(int index) const;
    // The size page `index` is shown at, in this view's points.
    ui::Size pdfShownSize(int index) const;

    std::unique_ptr<gfx::HtmlDocument> html_;
    // Shared with the reader of its pages while it reads.
    std::shared_ptr<gfx::PdfDocument> pdf_;
    cairo_surface_t* picture_ = nullptr;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    std::string line_;
    double scale_ = 1;
    double laidWidth_ = -1;
    ui::Size viewport_;
    // The top of each page as shown (the page's height follows from the next top), so that
    // finding and placing a page does not depend on how many there are.
    std::vector<double> pdfTops_;
    // The pages laid out at their own size.
    std::vector<bool> pdfMeasured_;
    // The reader of the pages at work, if any, shared with it.
    std::shared_ptr<PdfReader> pdfReader_;
    std::map<int, std::shared_ptr<ui::ActivityIndicator>> pdfSpinners_;
    mutable std::map<int, Rendered> rendered_;
    mutable std::size_t pageRenders_ = 0;
    std::optional<ui::Point> touchStart_;
};

}  // namespace svc
