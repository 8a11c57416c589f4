#include "Platform/Gfx/PdfDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <vector>

#include "Platform/Gfx/TextMetrics.h"

namespace gfx {

struct PdfDocument::Impl {
    std::string bytes;
    GBytes* data = nullptr;
    PopplerDocument* document = nullptr;
    std::vector<ui::Size> sizes;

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
    int count = poppler_document_get_n_pages(impl->document);
    for (int i = 0; i < count; ++i) {
        PopplerPage* page = poppler_document_get_page(impl->document, i);
        double w = 0, h = 0;
        if (page) {
            poppler_page_get_size(page, &w, &h);
            g_object_unref(page);
        }
        // A page of no size (or an absurd one) is drawn as an A4 sheet left blank.
        if (!(w > 0 && h > 0 && w < 20000 && h < 20000)) w = 595, h = 842;
        impl->sizes.push_back(ui::Size{w, h});
    }
    pdf.pageCount_ = count;
    pdf.status_ = count > 0 ? Status::Ok : Status::Damaged;
    pdf.impl_ = std::move(impl);
    return pdf;
}

PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

ui::Size PdfDocument::pageSize(int index) const {
    if (!impl_ || index < 0 || index >= pageCount_) return {};
    return impl_->sizes[static_cast<std::size_t>(index)];
}

bool PdfDocument::drawPage(cairo_t* cr, int index) const {
    if (!impl_ || index < 0 || index >= pageCount_) return false;
    ui::Size size = impl_->sizes[static_cast<std::size_t>(index)];
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    PopplerPage* page = poppler_document_get_page(impl_->document, index);
    if (page) {
        poppler_page_render(page, cr);
        g_object_unref(page);
    }
    cairo_restore(cr);
    return page != nullptr;
}

}  // namespace gfx
