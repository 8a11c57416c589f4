// The paged-download model both viewers share: the page count of "Content-Page", the extension
// page files are saved under, and the pages through their states (missing, on the way, kept, past
// the end), with the files that go with them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Attachment/PagedDownload.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "testing/TestApp.h"

namespace {

using base::Value;
using State = PagedDownload::PageState;

// Each case pairs a "Content-Page" text with the count pageCountOf must give. The count is the
// leading integer after the first slash, so "3/12abc" gives 12 and "1/2/3" gives 2. A leading
// space or plus sign is read. No digits or a negative gives 0, anything above the limit gives
// kMaxPages, and a text with no slash gives nullopt.
TEST(PagedDownloadReading, ThePageCountIsTheNumberAfterTheSlashAsThePlatformReadsIt) {
    struct Case {
        const char* text;
        std::optional<int> count;
    } cases[] = {
        {"1/5", 5},
        {"3/12abc", 12},  // the leading number, as everywhere else
        {"1/ 7", 7},
        {"1/+4", 4},
        {"1/abc", 0},
        {"1/", 0},
        {"1/-4", 0},
        {"/3", 3},
        {"1/2/3", 2},
        {"1/1000000", PagedDownload::kMaxPages},
        {"1/1000001", PagedDownload::kMaxPages},
        {"1/99999999999999999999999", PagedDownload::kMaxPages},
        {"5", std::nullopt},
        {"", std::nullopt},
    };
    // The text is streamed into the failure message so that a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(PagedDownload::pageCountOf(c.text), c.count) << c.text;
}

// Each case sets the file attribute and checks the extension that page files are saved under. For
// downloads, the cases show the last extension lowercased when it is one to ten ASCII letters or
// digits, and "bin" otherwise. For previews, the policy decides: under Always a pdf becomes "jpg",
// while under OfDocAndText a pdf stays "pdf" and doc and txt become "jpg".
TEST(PagedDownloadReading, PageFilesTakeAPlainExtensionAndPreviewsArePictures) {
    struct Case {
        const char* fileName;
        const char* actionType;
        PagedDownload::PreviewPictures previews;
        const char* extension;
    };
    using P = PagedDownload::PreviewPictures;
    const Case cases[] = {
        {"plan.DOC", "download", P::Always, "doc"},
        {"dir/a.tar.gz", "download", P::Always, "gz"},
        {"a.abcdefghij", "download", P::Always, "abcdefghij"},
        {"a.abcdefghijk", "download", P::Always, "bin"},  // longer than ten
        {"a.p$p", "download", P::Always, "bin"},
        {"a.文档", "download", P::Always, "bin"},
        {"noext", "download", P::Always, "bin"},
        {".profile", "download", P::Always, "bin"},
        {"a.pdf", "preview", P::Always, "jpg"},
        {"a.pdf", "preview", P::OfDocAndText, "pdf"},
        {"a.Doc", "preview", P::OfDocAndText, "jpg"},
        {"a.txt", "preview", P::OfDocAndText, "jpg"},
        {"a.x/y", "preview", P::OfDocAndText, "bin"},
    };
    // A new download is made for each case, because the extension follows the policy and the
    // attribute set on that download.
    for (const Case& c : cases) {
        PagedDownload download(c.previews);
        download.setFileAttribute(Value{{"fileName", c.fileName}, {"actionType", c.actionType}});
        EXPECT_EQ(download.pageExtension(), c.extension) << c.fileName << " " << c.actionType;
    }
}

// Each test gets a TestApp and a download of a previewed .doc, whose page files are expected to
// carry "jpg".
class PagedDownloadTest : public ::testing::Test {
protected:
    PagedDownloadTest() { download_.setFileAttribute(Value{{"fileName", "plan.doc"}, {"actionType", "preview"}}); }

    // A folder that cannot be listed counts as empty. The counts compared against this list assume
    // that nothing but the download writes to the temporary folder during a test.
    static std::vector<std::string> tmpFiles() {
        auto names = base::Files::listDirectory(base::Paths::tmpDir());
        return names ? *names : std::vector<std::string>{};
    }

    // app_ is declared before download_, so it is constructed first and destroyed last, and it
    // outlives the download.
    testing::TestApp app_;
    PagedDownload download_;
};

// One page at a time through its states, as the viewers drive it; each step's expectations.
TEST_F(PagedDownloadTest, PagesGoMissingOnTheirWayKeptAndMissingAgainOnFailure) {
    // The steps run in order on one download, each starting from the state the previous step left.
    // After each step, the listed pages must be in the given states, and files must equal both the
    // download's list and the folder's size.
    struct Step {
        const char* what;
        std::function<void(PagedDownload&)> act;
        std::vector<std::pair<int, State>> states;
        std::size_t files;
    };
    // This count is captured by reference by the arrival step's lambda, so it must outlive the
    // steps.
    const Value fivePages{{"Content-Page", "1/5"}};
    // Traced: begin(1) makes one file, and the count 5 puts page 6 past the end. Beginning pages 2
    // and 3 raises the files to 3, and failing page 2 drops its file, leaving 2. Re-asking page 2
    // and its arrival bring 3, and forgetting page 3 leaves 2. Page 0 is past the end even before
    // any count is read.
    const std::vector<Step> steps = {
        {"nothing asked", [](PagedDownload&) {}, {{0, State::PastTheEnd}, {1, State::Missing}, {9, State::Missing}}, 0},
        {"page 1 begun", [](PagedDownload& d) { EXPECT_FALSE(d.begin(1).empty()); }, {{1, State::OnItsWay}}, 1},
        {"page 1 again: nothing new", [](PagedDownload& d) { EXPECT_TRUE(d.begin(1).empty()); }, {{1, State::OnItsWay}}, 1},
        {"page 1 came with the count",
         [&](PagedDownload& d) {
             d.arrived(1);
             EXPECT_EQ(d.readPageCount(fivePages), 5);
         },
         {{1, State::Kept}, {5, State::Missing}, {6, State::PastTheEnd}},
         1},
        {"a later count is not read",
         [](PagedDownload& d) { EXPECT_EQ(d.readPageCount(Value{{"Content-Page", "1/9"}}), std::nullopt); },
         {{6, State::PastTheEnd}},
         1},
        {"pages 2 and 3 on their way", [](PagedDownload& d) { d.begin(2), d.begin(3); },
         {{2, State::OnItsWay}, {3, State::OnItsWay}}, 3},
        {"page 3 came before page 2", [](PagedDownload& d) { d.arrived(3); }, {{2, State::OnItsWay}, {3, State::Kept}}, 3},
        {"page 2 failed", [](PagedDownload& d) { d.failed(2); }, {{2, State::Missing}}, 2},
        {"page 2 asked again and came", [](PagedDownload& d) { d.begin(2), d.arrived(2); }, {{2, State::Kept}}, 3},
        {"page 3 was no use", [](PagedDownload& d) { d.forget(3); }, {{3, State::Missing}, {2, State::Kept}}, 2},
        {"an arrival nobody asked for changes nothing", [](PagedDownload& d) { d.arrived(4), d.failed(4); },
         {{4, State::Missing}}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(download_);
        // Only the pages listed for a step are checked; the other pages are not checked.
        for (const auto& [page, state] : step.states) EXPECT_EQ(download_.stateOf(page), state) << "page " << page;
        EXPECT_EQ(download_.files().size(), step.files);
        EXPECT_EQ(tmpFiles().size(), step.files) << "the files are the download's, and only those";
    }
    // Page 2's file carries the fixture's "jpg" and lies directly in the temporary folder. The
    // forgotten page 3 has no path at all.
    EXPECT_EQ(base::Files::pathExtension(download_.pageFile(2)), "jpg");
    EXPECT_EQ(base::Files::deletingLastPathComponent(download_.pageFile(2)), base::Paths::tmpDir());
    EXPECT_TRUE(download_.pageFile(3).empty());
    // Page 2 was the last page passed to begin, in the re-ask step.
    EXPECT_EQ(download_.lastAsked(), 2);
}

// Reading a count of 1 returns 1 but leaves no pages, so page 2 stays Missing rather than past the
// end. A later text count is still read, unlike the state test where the first count stuck. A
// numeric value, or no "Content-Page" at all, gives nullopt and leaves the later count readable.
TEST_F(PagedDownloadTest, ACountBelowTwoLeavesNoPagesAndALaterCountIsRead) {
    EXPECT_EQ(download_.readPageCount(Value{{"Content-Page", "1/1"}}), 1);
    EXPECT_FALSE(download_.hasPages());
    EXPECT_EQ(download_.stateOf(2), State::Missing);
    EXPECT_EQ(download_.readPageCount(Value{{"Content-Page", 3}}), std::nullopt) << "a count that is no text";
    EXPECT_EQ(download_.readPageCount(Value()), std::nullopt);
    EXPECT_EQ(download_.readPageCount(Value{{"Content-Page", "2/3"}}), 3);
    EXPECT_EQ(download_.pageCount(), 3);
}

TEST_F(PagedDownloadTest, EverythingTheDownloadHeldGoesWithIt) {
    {
        // This download holds one kept page and one page on its way, which makes two temporary
        // files. When its destructor runs at the closing brace, both files must be gone.
        PagedDownload download;
        download.setFileAttribute(Value{{"fileName", "a.png"}, {"actionType", "download"}});
        download.begin(1);
        download.arrived(1);
        download.begin(2);
        EXPECT_EQ(tmpFiles().size(), 2u);
    }
    EXPECT_TRUE(tmpFiles().empty());
}

}  // namespace
