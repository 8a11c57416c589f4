#pragma once
// A PDF document read with poppler and drawn page by page into Cairo. Opening never throws:
// a damaged or truncated file, or one that needs a password, opens as a document with no pages
// and a status saying why.
//
//     auto pdf = gfx::PdfDocument::fromBytes(bytes);
//     if (pdf.status() == gfx::PdfDocument::Status::Ok) pdf.drawPage(cr, 0);
#include <memory>
#include <string>

#include "Platform/Geometry/Geometry.h"

typedef struct _cairo cairo_t;

namespace gfx {

class PdfDocument {
public:
    enum class Status { Ok, Encrypted, Damaged };

    // Reads `bytes` (kept by the document while it lives).
    static PdfDocument fromBytes(std::string bytes);
    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    Status status() const { return status_; }
    int pageCount() const { return pageCount_; }
    // The page's size in points (0 x 0 outside the document).
    ui::Size pageSize(int index) const;
    // Draws page `index` with its top-left corner at the context's origin, one PDF point to one
    // unit, over white. False when the page cannot be drawn.
    bool drawPage(cairo_t* cr, int index) const;

private:
    PdfDocument() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Status status_ = Status::Damaged;
    int pageCount_ = 0;
};

}  // namespace gfx
