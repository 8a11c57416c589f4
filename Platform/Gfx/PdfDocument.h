#pragma once
// A PDF document read with poppler and drawn page by page into Cairo. Opening never throws:
// a damaged or truncated file, one whose first page cannot be read, or one that needs a password,
// opens as a document with no pages and a status saying why.
//
// Opening reads the first page's size only. Finding any other page can take the library time that
// grows with the page count, so a page's size is read the first time it is asked for: the library
// finds page N by passing the pages before it in order (it keeps those it passed), and in a page
// list held in an object of its own it reads that whole object again for each page it passes, so
// a far page of a large document costs it minutes or hours; a damaged page list is searched again
// for a page it lacks. stepTowardPage goes that way a short step at a time, so that a reader can
// stop between steps. Its calls may come from several threads: they take turns in the library
// (page by page), and knownPageSize and drawPageIfFree never wait for a turn.
//
//     auto pdf = gfx::PdfDocument::fromBytes(bytes);
//     if (pdf.status() == gfx::PdfDocument::Status::Ok) pdf.drawPage(cr, 0);
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Geometry/Geometry.h"

typedef struct _cairo cairo_t;

namespace gfx {

class PdfDocument {
public:
    enum class Status { Ok, Encrypted, Damaged };
    // What drawPageIfFree did: drew the page; painted it white (it cannot be drawn); or drew
    // nothing, to be asked again later (its size is not read yet, or another thread has the
    // library's turn).
    enum class Drawn { Yes, Blank, NotNow };

    // Reads `bytes` (kept by the document while it lives).
    static PdfDocument fromBytes(std::string bytes);
    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    Status status() const { return status_; }
    int pageCount() const { return pageCount_; }
    // The page's size in points (0 x 0 outside the document), read on the first call for it. A
    // page that cannot be read, or of no size, is an A4 sheet left blank.
    ui::Size pageSize(int index) const;
    // The page's size when it has been read already; none otherwise.
    std::optional<ui::Size> knownPageSize(int index) const;
    // Reads toward page `index` for about `step` and returns its size once read (as pageSize
    // does); none while the library has further to go. A step passes one page at least, and
    // keeps the size of none but `index`.
    std::optional<ui::Size> stepTowardPage(int index, std::chrono::steady_clock::duration step) const;
    // Draws page `index` with its top-left corner at the context's origin, one PDF point to one
    // unit, over white. False when the page cannot be drawn.
    bool drawPage(cairo_t* cr, int index) const;
    // The same without waiting, for a page whose size is known. A page the library did not find
    // is painted white, not searched for again.
    Drawn drawPageIfFree(cairo_t* cr, int index) const;

private:
    PdfDocument() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Status status_ = Status::Damaged;
    int pageCount_ = 0;
};

}  // namespace gfx
