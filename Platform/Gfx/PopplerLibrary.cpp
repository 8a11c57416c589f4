// The PDF reader's library is opened when the first PDF document is read (see LazyLibrary.h): a
// run that shows no PDF never maps it. Every poppler function the client calls is listed here.
// unity: alone (so that it leaves the batches of the library's other sources as they are)
#include <poppler.h>

#include "Platform/Base/LazyLibrary.h"

#ifndef DRAVIK_POPPLER_LIBRARY
#define DRAVIK_POPPLER_LIBRARY "libpoppler-glib.so.8"
#endif

namespace {
base::LazyLibrary popplerLibrary(DRAVIK_POPPLER_LIBRARY);
}  // namespace

DRAVIK_LAZY_FUNCTION(popplerLibrary, GQuark, poppler_error_quark, (void), ())
DRAVIK_LAZY_FUNCTION(popplerLibrary, PopplerDocument*, poppler_document_new_from_bytes,
                     (GBytes * bytes, const char* password, GError** error), (bytes, password, error))
DRAVIK_LAZY_FUNCTION(popplerLibrary, int, poppler_document_get_n_pages, (PopplerDocument * document), (document))
DRAVIK_LAZY_FUNCTION(popplerLibrary, PopplerPage*, poppler_document_get_page, (PopplerDocument * document, int index),
                     (document, index))
DRAVIK_LAZY_FUNCTION(popplerLibrary, void, poppler_page_get_size, (PopplerPage * page, double* width, double* height),
                     (page, width, height))
DRAVIK_LAZY_FUNCTION(popplerLibrary, void, poppler_page_render, (PopplerPage * page, cairo_t* cairo), (page, cairo))
