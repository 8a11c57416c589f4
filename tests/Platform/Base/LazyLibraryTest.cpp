// Libraries opened on first use: nothing is mapped before a call needs it, the first call opens it,
// and a library that cannot be opened makes its functions fail softly. Opened late, such a library
// tears its own state down at exit before the run loop goes.
#include <gtest/gtest.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>

#include "Platform/Base/LazyLibrary.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/PdfDocument.h"

namespace {

bool lazyLibraryIsMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(name) != std::string::npos;
}

std::string lazyTestOnePagePdf() {
    std::string out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &out, 200, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 10, 10, 50, 50);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

base::LazyLibrary gMissingLibrary("libdravik-no-such-library.so.1");

}  // namespace

DRAVIK_LAZY_FUNCTION(gMissingLibrary, int, dravik_missing_answer, (int x), (x))
DRAVIK_LAZY_FUNCTION(gMissingLibrary, void, dravik_missing_nothing, (int* x), (x))

TEST(LazyLibrary, ThePdfReaderIsMappedByTheFirstDocument) {
    const std::string pdf = lazyTestOnePagePdf();
    ASSERT_FALSE(lazyLibraryIsMapped("libpoppler")) << "mapped before any PDF was read";
    auto doc = gfx::PdfDocument::fromBytes(pdf);
    EXPECT_TRUE(lazyLibraryIsMapped("libpoppler"));
    EXPECT_EQ(doc.status(), gfx::PdfDocument::Status::Ok);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_DOUBLE_EQ(doc.pageSize(0).width, 200);
}

// The client's end when a PDF reader is still at work: the document it posts once the loop has
// ended must not wait in the loop's queue for the loop's destructor, which runs after the PDF
// library's state is gone (freeing the document then crashed the exit).
TEST(LazyLibrary, ADocumentPostedAfterTheLoopEndedDoesNotCrashTheExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, the library not yet open
    const std::string pdf = lazyTestOnePagePdf();
    EXPECT_EXIT(
        {
            auto& loop = base::RunLoop::main();  // made at the start, as the client's is
            std::promise<void> ended;
            std::shared_future<void> hasEnded = ended.get_future().share();
            loop.runOnWorker([&loop, &pdf, hasEnded] {
                auto document = std::make_shared<gfx::PdfDocument>(gfx::PdfDocument::fromBytes(pdf));
                hasEnded.wait();
                loop.post([document] {});
            });
            loop.end();
            ended.set_value();
            loop.joinWorkers();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LazyLibrary, ALibraryThatCannotBeOpenedFailsItsCallsSoftly) {
    EXPECT_FALSE(gMissingLibrary.load());
    EXPECT_EQ(gMissingLibrary.symbol("dravik_missing_answer"), nullptr);
    EXPECT_EQ(dravik_missing_answer(42), 0);
    int untouched = 7;
    dravik_missing_nothing(&untouched);
    EXPECT_EQ(untouched, 7);
}
