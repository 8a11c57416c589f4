#include "Platform/Gfx/PdfDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include "Platform/Gfx/TextMetrics.h"

namespace gfx {

struct PdfDocument::Impl {
    struct Page {
        ui::Size size{-1, -1};  // a negative width until read
        bool found = false;
    };

    std::string bytes;
    GBytes* data = nullptr;
    PopplerDocument* document = nullptr;
    // Held by the thread whose turn it is in the library for this document.
    std::mutex library;
    std::mutex pagesLock;
    std::vector<Page> pages;
    // The last page the library was asked for: it has passed every page before it, and finds
    // those again at once. Held under `library`.
    int passed = 0;

    std::optional<Page> known(int index) {
        std::lock_guard<std::mutex> lock(pagesLock);
        const Page& p = pages[static_cast<std::size_t>(index)];
        if (p.size.width < 0) return std::nullopt;
        return p;
    }

    // The caller holds the library.
    PopplerPage* lookUp(int index) {
        PopplerPage* page = poppler_document_get_page(document, index);
        // Past a page it did not find the library finds no later one (its list ended or broke
        // there): those are looked up alone, not walked toward.
        passed = page ? std::max(passed, index) : std::numeric_limits<int>::max();
        return page;
    }

    // Looks the page up and keeps its size. The caller holds the library.
    Page read(int index) {
        PopplerPage* page = lookUp(index);
        double w = 0, h = 0;
        if (page) {
            poppler_page_get_size(page, &w, &h);
            g_object_unref(page);
        }
        // A page of no size (or an absurd one) is drawn as an A4 sheet left blank.
        if (!(w > 0 && h > 0 && w < 20000 && h < 20000)) w = 595, h = 842;
        Page p{ui::Size{w, h}, page != nullptr};
        std::lock_guard<std::mutex> lock(pagesLock);
        pages[static_cast<std::size_t>(index)] = p;
        return p;
    }

    // The caller holds the library. A page that was not found is not looked for again: a damaged
    // page list would be searched anew.
    bool paint(cairo_t* cr, int index, const Page& p) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, p.size.width, p.size.height);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        PopplerPage* page = p.found ? poppler_document_get_page(document, index) : nullptr;
        if (page) {
            poppler_page_render(page, cr);
            g_object_unref(page);
        }
        cairo_restore(cr);
        return page != nullptr;
    }

    ~Impl() {
        if (document) g_object_unref(document);
        if (data) g_bytes_unref(data);
    }
};

PdfDocument PdfDocument::fromBytes(std::string bytes) {
    PdfDocument pdf;
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->data = g_bytes_new_static(impl->bytes.data(), impl->bytes.size());
    // The reader substitutes the fonts a document does not embed from the system's fonts.
    TextMetrics::useSystemFontConfiguration();
    GError* error = nullptr;
    impl->document = poppler_document_new_from_bytes(impl->data, nullptr, &error);
    if (!impl->document) {
        pdf.status_ = error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED ? Status::Encrypted
                                                                                                        : Status::Damaged;
        if (error) g_error_free(error);
        return pdf;
    }
    const int count = poppler_document_get_n_pages(impl->document);
    // The first page is read now: a document whose page list leads to no first page shows
    // nothing of its pages, whatever count it declares.
    if (count <= 0) return pdf;
    impl->pages.assign(static_cast<std::size_t>(count), Impl::Page{});
    if (!impl->read(0).found) return pdf;
    pdf.pageCount_ = count;
    pdf.status_ = Status::Ok;
    pdf.impl_ = std::move(impl);
    return pdf;
}

PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

ui::Size PdfDocument::pageSize(int index) const {
    if (!impl_ || index < 0 || index >= pageCount_) return {};
    if (auto p = impl_->known(index)) return p->size;
    std::lock_guard<std::mutex> turn(impl_->library);
    if (auto p = impl_->known(index)) return p->size;  // read while this thread waited
    return impl_->read(index).size;
}

std::optional<ui::Size> PdfDocument::knownPageSize(int index) const {
    if (!impl_ || index < 0 || index >= pageCount_) return std::nullopt;
    if (auto p = impl_->known(index)) return p->size;
    return std::nullopt;
}

std::optional<ui::Size> PdfDocument::stepTowardPage(int index, std::chrono::steady_clock::duration step) const {
    if (!impl_ || index < 0 || index >= pageCount_) return ui::Size{};
    const auto end = std::chrono::steady_clock::now() + step;
    for (;;) {
        // A turn per page passed, so that pages are drawn meanwhile.
        std::lock_guard<std::mutex> turn(impl_->library);
        if (auto p = impl_->known(index)) return p->size;
        if (impl_->passed >= index - 1) return impl_->read(index).size;
        if (PopplerPage* page = impl_->lookUp(impl_->passed + 1)) g_object_unref(page);
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    }
}

bool PdfDocument::drawPage(cairo_t* cr, int index) const {
    if (!impl_ || index < 0 || index >= pageCount_) return false;
    std::lock_guard<std::mutex> turn(impl_->library);
    auto p = impl_->known(index);
    return impl_->paint(cr, index, p ? *p : impl_->read(index));
}

PdfDocument::Drawn PdfDocument::drawPageIfFree(cairo_t* cr, int index) const {
    if (!impl_ || index < 0 || index >= pageCount_) return Drawn::Blank;
    auto p = impl_->known(index);
    if (!p) return Drawn::NotNow;
    std::unique_lock<std::mutex> turn(impl_->library, std::try_to_lock);
    if (!turn.owns_lock()) return Drawn::NotNow;
    return impl_->paint(cr, index, *p) ? Drawn::Yes : Drawn::Blank;
}

}  // namespace gfx
