// The archive entry list against the fake server over HTTP: the server lists the entries, a tap
// previews an entry on the server (a nested archive opens another list), entries of any shape
// or name are shown or refused without touching the disk, and a failed or late reply is safe.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/RarOrZipController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"

namespace archive_test {

using base::Value;
using testing::FakeServer;
using testing::json;

// Every file below `root`, by its path relative to it, once the settings' delayed write (made off
// the loop) has reached its file.
std::set<std::string> filesUnder(const std::filesystem::path& root) {
    // The settings store is flushed first, so a pending settings write cannot show up as a
    // difference between two snapshots.
    base::UserDefaults::synchronizeStandard();
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (!e.is_directory()) out.insert(std::filesystem::relative(e.path(), root).string());
    return out;
}

class ArchiveTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        DKUserDefaults::instance().setIsShowOpenOffice(true);
        // The page viewer is someone else's screen: record what it is asked to show.
        saved_ = DKFieldEditors::setOpener(DKFieldEditorKind::PageImageViewer, [this](const DKFieldEditorContext& c) {
            previews_.push_back(c.fileAttribute);
            return true;
        });
    }
    void TearDown() override {
        DKFieldEditors::setOpener(DKFieldEditorKind::PageImageViewer, std::move(saved_));
        ClientScreenTest::TearDown();
    }

    // Opens "x.zip" at location "L" from the top screen as a field tap does, with `entries` as the reply.
    std::shared_ptr<RarOrZipController> openArchive(const Value& entries, const std::string& name = "x.zip") {
        server_.reply("getFileList", FakeServer::Reply::success(entries));
        // Counting earlier requests lets the wait target exactly one more reply, even after other
        // archives were opened.
        const std::size_t asked = server_.requestsFor("getFileList").size();
        DKFieldTap::filePreview_dataFrom_fileInfo(nav_->topViewController(), "DF", Value{{"fname", name}, {"lcn", "L"}});
        waitForReplies("getFileList", asked + 1);
        // Returns null when the top screen is not an archive list; callers assert on the result.
        return std::dynamic_pointer_cast<RarOrZipController>(nav_->topViewController());
    }

    // The (name, size) texts of the rows.
    std::vector<std::pair<std::string, std::string>> rowsOf(RarOrZipController& list) {
        std::vector<std::pair<std::string, std::string>> rows;
        auto& table = *list.tableview();
        // Each cell comes from the data source itself, so rows off screen are counted too. Every
        // cell is expected to carry both tagged labels.
        for (int r = 0; r < list.tableView_numberOfRowsInSection(table, 0); ++r) {
            auto cell = list.tableView_cellForRowAtIndexPath(table, ui::IndexPath{0, r});
            auto content = cell->contentView();
            rows.emplace_back(content->viewWithTag(RarOrZipController::kNameTag)->text(),
                              content->viewWithTag(RarOrZipController::kSizeTag)->text());
        }
        return rows;
    }

    DKFieldEditors::Opener saved_;
    std::vector<Value> previews_;
};

TEST_F(ArchiveTest, TheServerListsTheEntriesAndATapPreviewsOne) {
    auto list = openArchive(json(R"([
        {"fname": "readme.txt", "size": "2KB", "lcn": "readme.txt"},
        {"fname": "r.doc", "size": "18KB", "lcn": "d/r.doc"},
        {"fname": "in.zip", "size": "1MB", "lcn": "in.zip"}])"));
    ASSERT_TRUE(list) << "the archive list is on top";
    EXPECT_EQ(list->title(), "x.zip");
    EXPECT_EQ(server_.requestsFor("getFileList").back().req,
              json(R"({"at": "download", "df": "DF", "fp": {"fname": "x.zip", "lcn": "L"}})"));
    EXPECT_EQ(rowsOf(*list), (std::vector<std::pair<std::string, std::string>>{
                                 {"readme.txt", "2KB"}, {"r.doc", "18KB"}, {"in.zip", "1MB"}}));
    auto cell = list->tableView_cellForRowAtIndexPath(*list->tableview(), ui::IndexPath{0, 0});
    auto name = cell->contentView()->viewWithTag(RarOrZipController::kNameTag);
    auto size = cell->contentView()->viewWithTag(RarOrZipController::kSizeTag);
    // Pins the name label's frame and the size label's right edge, so a layout change shows up
    // here.
    EXPECT_EQ(name->frame(), (ui::Rect{15, 6, 200, 32}));
    EXPECT_EQ(size->frame().maxX(), list->width() - 10) << "the size ends 10 points before the edge";

    // Tapping row 1 sends the entry's "lcn" "d/r.doc" as fileName, with the archive's own location
    // "L" as fileLocation.
    robot().selectRow(0, 1, list->tableview());
    ASSERT_EQ(previews_.size(), 1u);
    EXPECT_EQ(previews_[0], (Value{{"fileName", "d/r.doc"}, {"fileLocation", "L"}, {"actionType", "preview"},
                                   {"dataFrom", "DF"}}));

    // A nested archive is listed by the server too, inside the outer one.
    server_.reply("getFileList", FakeServer::Reply::success(json(R"([{"fname": "a.pdf", "size": 9, "lcn": "a.pdf"}])")));
    robot().selectRow(0, 2, list->tableview());
    waitForReplies("getFileList", 2);
    auto inner = std::dynamic_pointer_cast<RarOrZipController>(nav_->topViewController());
    ASSERT_TRUE(inner && inner != list);
    EXPECT_EQ(inner->title(), "in.zip");
    // The inner request names the entry "in.zip" but keeps the outer location "L".
    EXPECT_EQ(server_.requestsFor("getFileList").back().req["fp"], (Value{{"fname", "in.zip"}, {"lcn", "L"}}));
    // The numeric size 9 is shown with its unit, as "9 B".
    EXPECT_EQ(rowsOf(*inner), (std::vector<std::pair<std::string, std::string>>{{"a.pdf", "9 B"}}));
}

// A size the server sends as a bare count of bytes is shown with its unit, in the form of the
// sizes it sends with one; any other size as it comes.
TEST(ArchiveSizes, ABareByteCountGetsItsUnit) {
    // Worked cases: 1024 becomes "1.0 KB", and 3379/1024 ≈ 3.30 becomes "3.3 KB". 1048524/1024 ≈
    // 1023.949 stays "1023.9 KB", while 1048525/1024 ≈ 1023.950 would round to 1024.0, so it
    // becomes "1.0 MB". Text with units, signs, letters or too many digits passes through
    // unchanged, and null or an object shows nothing.
    const struct {
        Value size;
        const char* shown;
    } cases[] = {
        {"71", "71 B"},          {"66", "66 B"},          {" 71 ", "71 B"},       {0, "0 B"},
        {1023, "1023 B"},        {1024, "1.0 KB"},        {3379, "3.3 KB"},       {1048524, "1023.9 KB"},    {1048525, "1.0 MB"},
        {1258291, "1.2 MB"},     {5368709120, "5.0 GB"},  {"3.3 KB", "3.3 KB"},   {"2KB", "2KB"},
        {"12a", "12a"},          {"-5", "-5"},            {-5, "-5"},             {1.5, "1.5"},
        {"", ""},                {nullptr, ""},           {Value::object(), ""},
        {"99999999999999999999999", "99999999999999999999999"},
    };
    // The Value streamed after the check names the failing size.
    for (const auto& c : cases) EXPECT_EQ(RarOrZipController::sizeText(Value{{"size", c.size}}), c.shown) << c.size;
}

TEST_F(ArchiveTest, EntriesOfAnyShapeAreShownAndOpenedWithoutTouchingTheDisk) {
    // Snapshot of the data root before the list opens, for comparison at the end.
    const auto before = filesUnder(client_->dataRoot());
    struct Case {
        const char* entry;
        const char* shownName;
        const char* shownSize;
        const char* opened;  // the file name the server is asked to preview; null: nothing opens
    };
    const Case cases[] = {
        {R"({"fname": "../../etc/passwd", "size": "1KB", "lcn": "../../etc/passwd"})", "../../etc/passwd", "1KB",
         "../../etc/passwd"},
        {R"({"fname": "/abs/x.doc", "size": 1024, "lcn": "/abs/x.doc"})", "/abs/x.doc", "1.0 KB", "/abs/x.doc"},
        {R"({"fname": "half", "size": 1.5, "lcn": "a\\b.xls"})", "half", "1.5", "a\\b.xls"},
        {R"({"fname": "", "size": null, "lcn": ""})", "", "", nullptr},
        {R"({"fname": "no place"})", "no place", "", nullptr},
        {R"({"fname": 7, "size": {"a": 1}, "lcn": ["x.doc"]})", "7", "", nullptr},
        {R"("not an entry")", "", "", nullptr},
        {R"(null)", "", "", nullptr},
    };
    Value entries = Value::array();
    for (const Case& c : cases) entries.push_back(json(c.entry));
    auto list = openArchive(entries);
    ASSERT_TRUE(list);
    const auto rows = rowsOf(*list);
    // Every entry gets a row, including the ones that are not objects.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(rows[i], (std::pair<std::string, std::string>{c.shownName, c.shownSize}));
        // Previews are cleared per case, and the half-second advance gives any request or pushed
        // screen time to appear before the checks.
        previews_.clear();
        robot().selectRow(0, i, list->tableview());
        robot().advance(0.5);
        EXPECT_EQ(nav_->topViewController(), list) << "no other list opens";
        if (c.opened) {
            ASSERT_EQ(previews_.size(), 1u);
            EXPECT_EQ(base::textAt(previews_[0], "fileName"), c.opened) << "the server's own name goes back unchanged";
            EXPECT_EQ(base::textAt(previews_[0], "fileLocation"), "L");
        } else {
            EXPECT_TRUE(previews_.empty());
        }
    }
    // The list is popped, released and the loop advanced, so anything it would write on closing
    // lands before the second snapshot.
    nav_->popViewController(false);
    list.reset();
    robot().advance(1);
    EXPECT_EQ(filesUnder(client_->dataRoot()), before) << "the list writes nothing";
}

TEST_F(ArchiveTest, AFailedOrOddReplyLeavesAnEmptyList) {
    struct Case {
        const char* name;
        FakeServer::Reply reply;
        bool alert;
    };
    // Only a server error raises an alert; the other odd replies just leave zero rows.
    const Case cases[] = {
        {"a server error", FakeServer::Reply::error("1", "归档读取失败"), true},
        {"an empty list", FakeServer::Reply::success(Value::array()), false},
        {"not a list", FakeServer::Reply::success(Value{{"fname", "x"}}), false},
        {"no result", FakeServer::Reply::success(nullptr), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.reply("getFileList", c.reply);
        const std::size_t asked = server_.requestsFor("getFileList").size();
        // "x.ZIP" checks that the extension is matched regardless of case.
        DKFieldTap::filePreview_dataFrom_fileInfo(nav_->topViewController(), "DF", Value{{"fname", "x.ZIP"}, {"lcn", "L"}});
        waitForReplies("getFileList", asked + 1);
        auto list = std::dynamic_pointer_cast<RarOrZipController>(nav_->topViewController());
        ASSERT_TRUE(list) << "an upper-case extension is an archive too";
        EXPECT_EQ(list->tableView_numberOfRowsInSection(*list->tableview(), 0), 0);
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), c.alert ? 1u : 0u);
        if (c.alert) { EXPECT_EQ(alertMessage(), "归档读取失败"); }
        // Each round clears the alert and pops the list, so the next case starts from the same
        // screen with no alerts.
        ui::AlertView::removeAll();
        nav_->popViewController(false);
        robot().advance(0.5);
    }
}

TEST_F(ArchiveTest, AListClosedBeforeTheReplyIsGoneAndHearsNothing) {
    server_.reply("getFileList", FakeServer::Reply::success(json(R"([{"fname": "a", "lcn": "a.doc"}])")));
    // Only the next getFileList reply is delayed by 0.3 s, which leaves time to pop the list
    // before the reply arrives.
    server_.injectFault("getFileList", FakeServer::Faults::delay(0.3), 1);
    DKFieldTap::filePreview_dataFrom_fileInfo(nav_->topViewController(), "DF", Value{{"fname", "x.zip"}, {"lcn", "L"}});
    std::weak_ptr<RarOrZipController> list = std::dynamic_pointer_cast<RarOrZipController>(nav_->topViewController());
    ASSERT_FALSE(list.expired());
    nav_->popViewController(false);
    // Advancing one second, past the 0.3 s delay, lets the reply come due after the list has been
    // popped.
    robot().advance(1);
    EXPECT_TRUE(list.expired()) << "the request does not keep the screen";
    waitForReplies("getFileList");
    // The late reply produced no alert and no preview, so it reached no screen.
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(previews_.empty());
}

}  // namespace archive_test
