// The editable forms' base on a real navigation stack against the fake server over HTTP: the file
// sheet, the picker, the upload chain, one upload at a time, delete, view, download with names from
// the server, the decimal filter and the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <future>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Classes/Core/DKFunction.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TableViewCell.h"
#include "testing/ClientScreenTest.h"
#include "testing/StandInForm.h"

namespace {

using base::Value;
using testing::FakeServer;
using Base = DKEditTableViewController;

// The stand-in form as a small editable form: `sections` x `rows` rows, each holding a text field
// that knows its row; what the file sheet works on is its record's.
class TestForm : public testing::StandInForm {
public:
    TestForm() {
        sections = 2;
        rows = 5;
        makeCell = [this](ui::TableView&, const ui::IndexPath& path) {
            auto cell = ui::TableViewCell::create();
            auto field = DKTextField::create(ui::Rect{100, 5, 200, 34});
            field->setTagEx(path.section * 100 + path.row);
            field->setFieldType(path.row == 1 ? 'E' : 'F');
            if (path.row == 2) field->setKeyboardType(ui::KeyboardType::NumberPad);
            field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
            cell->contentView()->addSubview(field);
            return cell;
        };
    }

    // What the edit form does on a tap of a file field.
    void tapFileField(const std::string& name, const std::string& shown, const Value& definition) {
        setFileAttachField(name);
        setFileField(shown);
        showActionSheetOfFile(definition);
    }

    // The record's entry of `name` becomes `entry`.
    void setEntry(const std::string& name, const Value& entry) { record().writeField(DKFieldWrite{name, entry, Value(), {}}); }

    // The text field of a row on screen (null when the row is not).
    std::shared_ptr<DKTextField> fieldAt(int section, int row) {
        tableview()->layoutIfNeeded();
        auto cell = tableview()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section));
        if (!cell) return nullptr;
        for (const auto& sub : cell->contentView()->subviews())
            if (auto field = std::dynamic_pointer_cast<DKTextField>(sub)) return field;
        return nullptr;
    }
};

std::vector<std::string> titlesOf(const ui::ActionSheet& sheet) {
    std::vector<std::string> out;
    for (int i = 0; i < sheet.numberOfButtons(); ++i) out.push_back(sheet.buttonTitleAtIndex(i));
    return out;
}

std::vector<std::string> alertTexts() {
    std::vector<std::string> out;
    for (const auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->title() + "/" + a->message());
    return out;
}

void closeAlerts() {
    for (const auto& a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
}

// The error presenter's box for a screen this build does not carry.
const std::string kMissing = std::string("系统提示/") + DKUrlProcess::kNotSupportedMessage;

class EditBaseTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        svc::ImagePicker::resetDevice();
        ui::ActionSheet::removeAll();
        form_ = std::make_shared<TestForm>();
        push(form_);
        gfx::Bitmap bitmap(3, 2, {200, 10, 10, 255});
        auto png = gfx::encodePng(bitmap);
        photo_ = (client_->dataRoot() / "photo.png").string();
        ASSERT_TRUE(base::Files::writeFileAtomically(photo_, std::string(png.begin(), png.end())));
    }
    void TearDown() override {
        ui::ActionSheet::removeAll();
        ui::Keyboard::shared().reset();
        svc::ImagePicker::resetDevice();
        form_.reset();
        ClientScreenTest::TearDown();
    }

    std::shared_ptr<ui::ActionSheet> sheet() {
        auto sheets = ui::ActionSheet::visibleSheets();
        return sheets.empty() ? nullptr : sheets.back();
    }
    // Presses the sheet's button titled `title`.
    void choose(const std::string& title) {
        auto s = sheet();
        ASSERT_TRUE(s);
        int index = s->indexOfButtonWithTitle(title);
        ASSERT_GE(index, 0) << title;
        ASSERT_TRUE(s->clickButton(index));
        robot().advance(1);
    }
    std::shared_ptr<svc::ImagePicker> picker() {
        return std::dynamic_pointer_cast<svc::ImagePicker>(nav_->presentedViewController());
    }
    std::vector<FakeServer::RecordedRequest> transfers(const std::string& action) {
        std::vector<FakeServer::RecordedRequest> out;
        for (auto& rq : server_.requests())
            if (rq.fileAction.count("action") && rq.fileAction.at("action") == action) out.push_back(rq);
        return out;
    }
    Value entry(const std::string& field) { return form_->data()[field]["fi"][0]; }

    std::shared_ptr<TestForm> form_;
    std::string photo_;
};

// The capture buttons a field's "fun" switches on, always in the same order, then view and delete
// for a field that shows a file, then "取消".
TEST_F(EditBaseTest, TheFileSheetOffersWhatTheFieldAllows) {
    struct Row {
        const char* name;
        Value definition;
        const char* shown;
        std::vector<std::string> titles;
    };
    const std::vector<Row> rows = {
        {"J library only, with a file", {{"type", "J"}, {"fun", "3"}}, "a.jpg", {"从图片库选择", "查阅文件", "删除文件", "取消"}},
        {"J codes out of order", {{"type", "J"}, {"fun", "3;1;2"}}, "", {"拍摄照片", "录制视频", "从图片库选择", "取消"}},
        {"S codes", {{"type", "S"}, {"fun", "2;1"}}, "", {"拍摄照片", "手写签名", "取消"}},
        {"S library, code twice", {{"type", "S"}, {"fun", "3;3"}}, "", {"从图片库选择", "取消"}},
        {"no known code", {{"type", "J"}, {"fun", "7;x"}}, "", {"取消"}},
        {"a number as fun", {{"type", "S"}, {"fun", 2}}, "", {"手写签名", "取消"}},
        {"no fun: all four, also for J", {{"type", "J"}}, "b.doc", {"拍摄照片", "录制视频", "从图片库选择", "手写签名", "查阅文件", "删除文件", "取消"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui::ActionSheet::removeAll();
        form_->tapFileField("f", row.shown, row.definition);
        auto s = sheet();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->title(), "选择操作");
        EXPECT_EQ(s->tag(), 1);
        EXPECT_EQ(titlesOf(*s), row.titles);
        EXPECT_EQ(s->cancelButtonIndex(), s->numberOfButtons() - 1);
    }
}

// A photo from the library goes up as JPEG: the location request, the upload with its
// "File-Action" and bytes, and the record's own entry afterwards; during the upload no second file
// is taken, neither from the sheet nor from another screen, and the result lands in the field the
// upload started for.
TEST_F(EditBaseTest, APickedPhotoIsUploadedIntoTheRecordsEntryOneUploadAtATime) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up/20240101/7"));
    // The upload is held on the server until the checks made while it runs are done. (Leaving
    // the test drops the promise, which lets a held reply go.)
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    server_.injectFault("upload", [held](FakeServer::Reply&) { held.wait(); });
    form_->setEntry("photo", Value{{"value", ""}, {"fi", {{{"fname", "old.jpg"}, {"lcn", "srv/old"}, {"id", 9}}}}});

    form_->tapFileField("photo", "old.jpg", {{"type", "S"}, {"fun", "3"}});
    choose("从图片库选择");
    auto p = picker();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sourceType(), svc::ImagePickerSourceType::PhotoLibrary);
    ASSERT_TRUE(p->pick(photo_));
    base::RunLoop::main().drain();
    EXPECT_FALSE(picker()) << "the picker is dismissed";
    EXPECT_EQ(form_->operateFlag(), "getUploadFileName");
    EXPECT_TRUE(form_->isUploadRunning());
    const std::string name = form_->cacheFile();
    EXPECT_TRUE(name.ends_with(".jpeg")) << name;
    const std::string path = base::Files::appendPathComponent(base::Paths::tmpDir(), name);
    EXPECT_EQ(form_->fileData(), path);

    // While it runs: the capture choices only say so, another sender's file is not taken.
    svc::ImagePicker::setCameraAvailable(true);
    form_->tapFileField("sign", "", {{"type", "S"}});
    choose("拍摄照片");
    EXPECT_FALSE(picker());
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"提示/文件正在上传，请稍候!"});
    closeAlerts();
    EXPECT_FALSE(form_->getUploadFileName());
    form_->setCacheFile("9.png");
    form_->setFileData("/elsewhere/9.png");
    EXPECT_EQ(form_->cacheFile(), name);
    EXPECT_EQ(form_->fileData(), path);

    release.set_value();
    robot().waitFor([&] { return !form_->isUploadRunning(); }, "the upload");
    base::RunLoop::main().drain();
    EXPECT_EQ(server_.requestsFor("getUploadFileName").size(), 1u);
    auto ups = transfers("upload");
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].method, "POST");
    EXPECT_EQ(ups[0].fileActionText, "action=upload;location=up/20240101/7");
    auto bytes = base::Files::readFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(ups[0].body == *bytes);
    ASSERT_GE(bytes->size(), 3u);
    EXPECT_EQ(bytes->substr(0, 3), "\xFF\xD8\xFF") << "written as JPEG";
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    EXPECT_EQ(entry("photo"), (Value{{"fname", name}, {"lcn", "up/20240101/7"}, {"opt", "A"}, {"id", 9}}))
        << "the record's entry, its other keys kept";
    EXPECT_FALSE(form_->data().contains("sign")) << "the field tapped during the upload is untouched";
    EXPECT_EQ(form_->operateFlag(), "uploadFile");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"操作成功/上传成功!"});
    closeAlerts();

    // Once it is in, the camera opens again.
    form_->tapFileField("photo", name, {{"type", "S"}});
    choose("拍摄照片");
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->sourceType(), svc::ImagePickerSourceType::Camera);
    EXPECT_EQ(picker()->mediaTypes(), std::vector<std::string>{"public.image"});
    picker()->cancel();
    base::RunLoop::main().drain();
    EXPECT_FALSE(picker());
}

// A failed upload is shown, leaves the entry as it was and lets the next capture start.
TEST_F(EditBaseTest, AFailedUploadChangesNothingAndEndsTheUpload) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up/8"));
    server_.injectFault("upload", FakeServer::Faults::status(500));
    form_->setEntry("doc", Value{{"fi", {{{"fname", "a.pdf"}, {"lcn", "srv/a"}}}}});
    form_->setFileAttachField("doc");
    ASSERT_TRUE(form_->getUploadFileName());
    const std::string name = DKFunction::getTempFileName("png");
    form_->setCacheFile(name);
    form_->setFileData(DKFunction::tempFilePath(name));
    robot().waitFor([&] { return !form_->isUploadRunning(); }, "the upload");
    base::RunLoop::main().drain();
    EXPECT_EQ(transfers("upload").size(), 1u);
    EXPECT_EQ(entry("doc"), (Value{{"fname", "a.pdf"}, {"lcn", "srv/a"}}));
    EXPECT_EQ(alertMessage(), "文件上传失败！");
}

// A picked item that cannot be read is reported, the picker goes and no upload starts.
TEST_F(EditBaseTest, AnUnreadablePickIsReportedWithoutUpload) {
    svc::ImagePicker::setCameraAvailable(true);
    const std::string movie = (client_->dataRoot() / "clip.mov").string();
    ASSERT_TRUE(base::Files::writeFileAtomically(movie, "movie bytes"));
    form_->tapFileField("f", "", {{"type", "J"}});
    choose("录制视频");
    auto p = picker();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->pickMovie(movie));
    ASSERT_TRUE(base::Files::removeItem(movie));
    base::RunLoop::main().drain();
    robot().advance(1);
    EXPECT_FALSE(picker());
    EXPECT_FALSE(form_->isUploadRunning());
    EXPECT_EQ(alertMessage(), "main: Caught NSInvalidArgumentException: the movie cannot be read");
    EXPECT_TRUE(server_.requestsFor("getUploadFileName").empty());
}

// Without a camera the capture buttons do nothing; a camera without movies says so.
TEST_F(EditBaseTest, CaptureChoicesFollowTheCamera) {
    form_->tapFileField("f", "", {{"type", "J"}});
    choose("拍摄照片");
    EXPECT_FALSE(picker());
    form_->tapFileField("f", "", {{"type", "J"}});
    choose("录制视频");
    EXPECT_FALSE(picker());
    EXPECT_TRUE(alertTexts().empty());

    svc::ImagePicker::setCameraAvailable(true);
    svc::ImagePicker::setCameraRecordsMovies(false);
    form_->tapFileField("f", "", {{"type", "J"}});
    choose("录制视频");
    EXPECT_FALSE(picker());
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"提示/您的手机硬件不支持视频录制功能!"});
    closeAlerts();

    svc::ImagePicker::setCameraRecordsMovies(true);
    form_->tapFileField("f", "", {{"type", "J"}});
    choose("录制视频");
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->mediaTypes(), std::vector<std::string>{"public.movie"});
    picker()->cancel();
    base::RunLoop::main().drain();

    // The signature pad is pushed over the form.
    form_->tapFileField("f", "", {{"type", "S"}});
    choose("手写签名");
    EXPECT_TRUE(alertTexts().empty());
    ASSERT_TRUE(nav_->topViewController());
    EXPECT_EQ(nav_->topViewController()->className(), "CASignUntitledViewController");
}

// "确定" deletes: the name goes, the location stays, the state becomes "D"; "取消" keeps it.
TEST_F(EditBaseTest, DeletingKeepsTheLocationAndMarksTheEntry) {
    struct Row {
        const char* name;
        Value before;
        int button;
        Value after;
        const char* shownAfter;
    };
    const std::vector<Row> rows = {
        {"cancel", {{"fname", "a.jpg"}, {"lcn", "srv/a"}}, 0, {{"fname", "a.jpg"}, {"lcn", "srv/a"}}, "a.jpg"},
        {"server file", {{"fname", "a.jpg"}, {"lcn", "srv/a"}}, 1, {{"fname", ""}, {"lcn", "srv/a"}, {"opt", "D"}}, ""},
        {"uploaded here", {{"fname", "3.jpeg"}, {"lcn", "up/3"}, {"opt", "A"}}, 1,
         {{"fname", ""}, {"lcn", "up/3"}, {"opt", "D"}}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form_->setEntry("pic", Value{{"fi", {row.before}}});
        form_->tapFileField("pic", base::textAt(row.before, "fname"), {{"type", "S"}});
        choose("删除文件");
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "确定删除?");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "取消");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "确定");
        alerts[0]->clickButton(row.button);
        robot().advance(1);
        EXPECT_EQ(entry("pic"), row.after);
        EXPECT_EQ(form_->fileField(), row.shownAfter);
        closeAlerts();
    }
}

// A record whose entry is not a dictionary is left alone: the sheet's delete changes nothing there.
TEST_F(EditBaseTest, AnEntryOfAnotherShapeIsNeverOverwritten) {
    form_->setEntry("a", Value{{"fi", "not a list"}});
    form_->setFileAttachField("a");
    EXPECT_FALSE(form_->fileAttach());
    form_->clickedButtonAtIndex(*ui::AlertView::create("确定删除?", "", {}, "取消", {"确定"}), 1);
    EXPECT_EQ(form_->data()["a"], (Value{{"fi", "not a list"}}));
    form_->setFileAttachField("b");
    EXPECT_EQ(form_->fileAttach(), Value::object()) << "no file yet";
    form_->setFileAttachField("");
    EXPECT_FALSE(form_->fileAttach());
}

// Viewing: a file added here is shown from the private folder by the file viewer, an HTML page
// with no origin of a real site, and a movie added here plays in the movie player; a server file
// is downloaded by the file viewer; a server movie is not played.
TEST_F(EditBaseTest, ViewingShowsLocalFilesSafelyAndServerFilesThroughTheViewer) {
    const std::string page = DKFunction::getTempFileName("html");
    ASSERT_TRUE(base::Files::writeFileAtomically(DKFunction::tempFilePath(page), "<p>hi<script>x()</script></p>"));
    const std::string movie = DKFunction::getTempFileName("mov");
    enum class Opens { Nothing, Viewer, Player };
    struct Row {
        const char* name;
        Value entry;
        Opens opens;
        std::vector<std::string> alerts;
    };
    const std::vector<Row> rows = {
        {"local page", {{"fname", page}, {"opt", "A"}}, Opens::Viewer, {}},
        {"local movie", {{"fname", movie}, {"opt", "A"}}, Opens::Player, {}},
        {"server file", {{"fname", "r.pdf"}, {"lcn", "srv/r"}}, Opens::Viewer, {}},
        {"server movie", {{"fname", "c.mov"}, {"lcn", "srv/c"}}, Opens::Nothing, {"提示/视频文件暂不支持播放功能!"}},
        {"no file", {{"fname", ""}, {"lcn", "srv/c"}}, Opens::Nothing, {}},
    };
    server_.addFile("srv/r", "%PDF-1.4");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form_->setEntry("f", Value{{"fi", {row.entry}}});
        form_->tapFileField("f", "x", {{"type", "J"}});
        choose("查阅文件");
        EXPECT_EQ(alertTexts(), row.alerts);
        closeAlerts();
        auto viewer = std::dynamic_pointer_cast<FileViewController>(nav_->topViewController());
        EXPECT_EQ(static_cast<bool>(viewer), row.opens == Opens::Viewer);
        auto player = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(nav_->presentedViewController());
        EXPECT_EQ(static_cast<bool>(player), row.opens == Opens::Player);
        if (player) {
            EXPECT_EQ(player->movieURL(), "file://" + DKFunction::tempFilePath(movie));
            player->doneButtonClick();
            robot().advance(1);
            EXPECT_FALSE(nav_->presentedViewController());
        }
        if (viewer && row.entry.contains("lcn")) {
            robot().waitFor([&] { return !viewer->isDownloading(); }, "the download");
            EXPECT_EQ(transfers("download").back().fileAction["fileName"], "r.pdf");
        }
        if (viewer) {
            nav_->popViewController(false);
            robot().advance(1);
        }
        EXPECT_EQ(nav_->topViewController(), form_);
        EXPECT_TRUE(alertTexts().empty());
    }

    // The local page is shown as HTML with no site's origin.
    form_->setEntry("f", Value{{"fi", {{{"fname", page}, {"opt", "A"}}}}});
    form_->viewFileContent();
    robot().advance(1);
    auto viewer = std::dynamic_pointer_cast<FileViewController>(nav_->topViewController());
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->webViewCtrl());
    EXPECT_EQ(viewer->webViewCtrl()->currentURL(), Base::kLocalPageBaseUrl);
    EXPECT_EQ(viewer->webViewCtrl()->mimeType(), "text/html");
    EXPECT_NE(viewer->webViewCtrl()->pageData().find("hi"), std::string::npos);
    EXPECT_TRUE(alertTexts().empty());
}

// A download lands in Documents under the plain last part of the server's name, whatever path the
// name spells; a name without one is refused before anything is asked. The process's current
// folder never changes.
TEST_F(EditBaseTest, DownloadsKeepServerNamesInsideDocuments) {
    server_.addFile("srv/f", "file bytes");
    char before[PATH_MAX];
    ASSERT_TRUE(getcwd(before, sizeof before));
    const std::string docs = base::Paths::documentsDir();
    struct Row {
        const char* serverName;
        const char* savedAs;  // nullptr: refused
    };
    const std::vector<Row> rows = {{"../x", "x"}, {"a/b", "b"}, {"..", nullptr}, {"c\\..\\d.txt", "d.txt"}, {"sub/", nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.serverName);
        server_.clearRequests();
        form_->setEntry("f", Value{{"fi", {{{"fname", row.serverName}, {"lcn", "srv/f"}}}}});
        form_->setFileAttachField("f");
        form_->setDataFrom("Att");
        form_->downloadFile();
        if (!row.savedAs) {
            robot().advance(1);
            EXPECT_TRUE(transfers("download").empty());
            EXPECT_EQ(alertMessage(), DravikServerStreamDAO::kDownloadFailedMessage);
            closeAlerts();
            continue;
        }
        EXPECT_EQ(form_->operateFlag(), "downloadFile");
        robot().waitFor([&] { return !alertTexts().empty(); }, "the download");
        EXPECT_EQ(alertTexts(), std::vector<std::string>{"操作成功/下载成功!"});
        closeAlerts();
        auto rq = transfers("download");
        ASSERT_EQ(rq.size(), 1u);
        EXPECT_EQ(rq[0].fileAction["fileName"], row.serverName);
        EXPECT_EQ(rq[0].fileAction["dataFrom"], "Att");
        EXPECT_EQ(base::Files::readFile(base::Files::appendPathComponent(docs, row.savedAs)), "file bytes");
    }
    EXPECT_FALSE(base::Files::exists(base::Files::appendPathComponent(base::Files::deletingLastPathComponent(docs), "x")));
    char after[PATH_MAX];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);

    // A file added on this device needs no download.
    form_->setEntry("f", Value{{"fi", {{{"fname", "1.jpeg"}, {"opt", "A"}}}}});
    form_->downloadFile();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"操作提示/文件已在本地文件库中，无需下载！"});
}

// The decimal filter judges the text as it would be after the edit, anywhere in the field.
TEST_F(EditBaseTest, TheDecimalFilterKeepsAWellFormedDecimal) {
    struct Row {
        const char* text;
        std::size_t at, length;
        const char* typed;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"0", 1, 0, ".", true},      // a zero followed by a point
        {"", 0, 0, ".", false},      // a point first
        {"12", 0, 0, ".", false},    // a point put in front
        {"0", 1, 0, "0", false},     // a second zero after a leading zero
        {"5", 0, 0, "0", true},      // "05"
        {"1.5", 3, 0, ".", false},   // a second point
        {"1.5", 1, 1, ".", true},    // the point replaced by a point
        {"15", 1, 0, ".", true},     // a point in the middle
        {"1.5", 0, 0, ".", false},   // a second point at the front
        {"12", 2, 0, "a1", false},   // a pasted text with letters
        {"12", 2, 0, "3.25", true},  // a pasted number
        {"12", 2, 0, "3.2.5", false},
        {"1.2", 3, 0, "3.4", false},
        {"0.5", 0, 1, "", true},     // a deletion, even one that leaves ".5"
        {"12", 2, 0, "\n", true},
        {"12", 2, 0, "-", false},
        {"99", 1, 1, "8", true},     // a replacement in place
        {"5", 0, 1, "00", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " <- " + row.typed + " at " + std::to_string(row.at));
        EXPECT_EQ(Base::acceptsDecimalEdit(row.text, ui::TextRange{row.at, row.length}, row.typed), row.accepted);
    }

    // Only "E" fields are filtered, through the form as their delegate.
    auto decimal = DKTextField::create();
    decimal->setFieldType('E');
    decimal->setText("1.5");
    auto other = DKTextField::create();
    other->setFieldType('F');
    other->setText("1.5");
    EXPECT_FALSE(form_->shouldChangeCharactersInRange(*decimal, ui::TextRange{3, 0}, "x"));
    EXPECT_TRUE(form_->shouldChangeCharactersInRange(*other, ui::TextRange{3, 0}, "x"));
}

// The table ends above the keyboard and the focused row scrolls to its foot; the first row does
// not scroll; the number pad's "Done" key closes the keyboard and the table fills the screen again.
TEST_F(EditBaseTest, TheKeyboardKeepsTheFocusedRowVisibleAndDoneClosesIt) {
    auto table = form_->tableview();
    ASSERT_TRUE(table);
    const ui::Rect full = table->frame();
    const double top = table->contentOffset().y;
    auto& keyboard = ui::Keyboard::shared();

    auto first = form_->fieldAt(0, 0);
    ASSERT_TRUE(first);
    first->becomeFirstResponder();
    robot().advance(1);
    ASSERT_TRUE(keyboard.isVisible());
    EXPECT_EQ(table->frame().height(), full.height() - keyboard.size().height);
    EXPECT_EQ(table->contentOffset().y, top) << "tagEx 0 does not scroll";
    EXPECT_TRUE(keyboard.accessoryKeyTitles().empty());
    first->resignFirstResponder();
    robot().advance(1);
    EXPECT_EQ(table->frame(), full);

    auto last = form_->fieldAt(1, 4);
    ASSERT_TRUE(last);
    last->becomeFirstResponder();
    robot().advance(1);
    const ui::Rect row = table->rectForRowAtIndexPath(ui::IndexPath::forRow(4, 1));
    const double visibleBottom = table->contentOffset().y + table->frame().height() - table->contentInset().bottom;
    EXPECT_TRUE(last->isFirstResponder());
    EXPECT_EQ(table->frame().height(), full.height() - keyboard.size().height);
    EXPECT_NEAR(row.y() + row.height(), visibleBottom, 0.5) << "scrolled to the bottom position";

    auto pad = form_->fieldAt(0, 2);
    ASSERT_TRUE(pad);
    pad->becomeFirstResponder();
    robot().advance(1);
    EXPECT_EQ(keyboard.accessoryKeyTitles(), std::vector<std::string>{"Done"});
    bool drawn = false;
    for (const auto& key : keyboard.keys(keyboard.frame()))
        drawn = drawn || (key.kind == ui::KeyboardKey::Kind::Accessory && key.title == "Done");
    EXPECT_TRUE(drawn) << "the drawn number pad shows the key";
    EXPECT_TRUE(keyboard.pressAccessoryKey("Done"));
    robot().advance(1);
    EXPECT_FALSE(pad->isFirstResponder());
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_EQ(table->frame(), (ui::Rect{0, 0, form_->width(), form_->height()}));

    // The return key of a form field closes the keyboard too.
    first->becomeFirstResponder();
    robot().advance(1);
    form_->textFieldDone(*first);
    robot().advance(1);
    EXPECT_FALSE(keyboard.isVisible());
}

}  // namespace
