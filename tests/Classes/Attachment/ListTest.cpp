// The attachment list of a multi-file field, opened from a real edit form against the fake server
// over HTTP: files captured, uploaded under the issued location and saved as added ("A"), server
// files deleted and saved as deleted ("D"), an added-then-deleted file never sent; a failed upload
// loses nothing; one upload at a time. Then the marks themselves, the capture bar and view mode.
#include <gtest/gtest.h>

#include <future>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/Attachment/DKAttachmentEntry.h"
#include "Classes/MainUI/UIController/Attachment/FileListViewController.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/ImagePicker.h"
#include "tests/Classes/Form/Edit/FormEditFixture.h"

namespace {

using base::Value;
using form_edit_test::FormEditTest;
using testing::FakeServer;
using testing::json;

Value filesLayout() {
    return json(R"({
        "lbl": "订单",
        "stn": [{"lbl": "基本", "item": [
            {"fld": {"name": "code", "type": "A", "lbl": "单号"}},
            {"fld": {"name": "files", "type": "Y", "lbl": "附件"}}]}],
        "btn": [{"id": "save", "lbl": "保存"}]})");
}

Value filesReply() {
    return json(R"({
        "data": {
            "code": {"value": "D-1"},
            "files": {"value": "", "df": "DF1", "fi": [
                {"fname": "a.pdf", "lcn": "/f/a.pdf", "id": 1},
                {"fname": "b.txt", "lcn": "/f/b.txt"}]}},
        "btn": [{"id": "save", "url": {"actionType": "save", "dto": "Order"}}]})");
}

class AttachmentListTest : public FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        svc::ImagePicker::resetDevice();
        server_.reply("getFormConfig", FakeServer::Reply::success(filesLayout()));
        server_.reply("getFormData", FakeServer::Reply::success(filesReply()));
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
        gfx::Bitmap bitmap(4, 3, {200, 30, 30, 255});
        auto png = gfx::encodePng(bitmap);
        photo_ = (client_->dataRoot() / "photo.png").string();
        ASSERT_TRUE(base::Files::writeFileAtomically(photo_, std::string(png.begin(), png.end())));
    }
    void TearDown() override {
        ui::ActionSheet::removeAll();
        svc::ImagePicker::resetDevice();
        FormEditTest::TearDown();
    }

    // The order's form with the attachment list opened on its "files" field.
    std::shared_ptr<FileListViewController> openList() {
        form_ = openOrder();
        if (!form_) return nullptr;
        tapRow(*form_, "files");
        auto list = std::dynamic_pointer_cast<FileListViewController>(nav_->topViewController());
        EXPECT_TRUE(list) << "the attachment list is on top";
        return list;
    }

    std::vector<std::string> rowNames(const FileListViewController& list) {
        std::vector<std::string> names;
        for (const Value& row : list.fileArrayTemp()) names.push_back(base::textAt(row, "fname"));
        return names;
    }

    std::shared_ptr<svc::ImagePicker> picker() {
        for (auto vc = nav_->presentedViewController(); vc; vc = vc->presentedViewController())
            if (auto p = std::dynamic_pointer_cast<svc::ImagePicker>(vc)) return p;
        return nullptr;
    }

    // Taps the capture bar's item `title`.
    void tapBar(FileListViewController& list, const std::string& title) {
        const auto& items = list.captureBar()->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->title() == title) {
                list.captureBar()->tapItem(i);
                robot().advance(0.5);
                return;
            }
        ADD_FAILURE() << "no capture item " << title;
    }

    // Picks the photo from the library and waits until the upload chain has ended.
    void uploadPhoto(FileListViewController& list) {
        tapBar(list, "从照片库中选择");
        auto p = picker();
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->pick(photo_));
        base::RunLoop::main().drain();
        robot().waitFor([&] { return !list.upload().isRunning(); }, "the upload");
        base::RunLoop::main().drain();
        robot().advance(0.5);
    }

    // Taps row `row` and deletes it through the sheet and the confirmation.
    void deleteRow(FileListViewController& list, std::size_t row) {
        robot().selectRow(0, row, list.tableview());
        robot().advance(0.5);
        robot().answerAlert("删除");
        robot().advance(0.5);
        EXPECT_EQ(ui::AlertView::visibleAlerts().back()->title(), "确定删除?");
        robot().answerAlert("确定");
        robot().advance(0.5);
    }

    // "返回" on the list (the field's text is rebuilt), then the form's save.
    void tapBackAndSave(FileListViewController& list) {
        const std::string text = DKAttachmentEntry::displayText(list.fileArrayTemp());
        robot().tap(robot().findButton("返回"));
        robot().advance(1);
        ASSERT_EQ(nav_->topViewController(), form_);
        EXPECT_EQ(shownValue(*form_, "files"), text);
        const std::size_t asked = server_.requestsFor("saveFormData").size();
        pressButton("保存");
        waitForReplies("saveFormData", asked + 1);
    }

    static std::vector<std::string> tmpFiles() {
        return base::Files::listDirectory(base::Paths::tmpDir()).value_or(std::vector<std::string>{});
    }

    std::vector<FakeServer::RecordedRequest> uploads() const {
        std::vector<FakeServer::RecordedRequest> out;
        for (const auto& r : server_.requests())
            if (r.fileAction.count("action") && r.fileAction.at("action") == "upload") out.push_back(r);
        return out;
    }

    std::shared_ptr<EditFormController> form_;
    std::string photo_;
};

TEST_F(AttachmentListTest, CapturedFilesAreUploadedAndSavedWithTheirOperationCodes) {
    int issued = 0;
    server_.on("getUploadFileName", [&issued](const Value&, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success("upload/2026/12/000" + std::to_string(++issued));
    });
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "文件处理");
    EXPECT_EQ(rowNames(*list), (std::vector<std::string>{"a.pdf", "b.txt"}));

    uploadPhoto(*list);
    EXPECT_EQ(alertMessage(), "上传成功!");
    robot().answerAlert("确定");
    auto ups = uploads();
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].fileActionText, "action=upload;location=upload/2026/12/0001");
    ASSERT_GE(ups[0].body.size(), 3u);
    EXPECT_EQ(ups[0].body.substr(0, 3), "\xFF\xD8\xFF") << "the photo goes up as JPEG";
    const std::string first = list->upload().cacheFile();
    EXPECT_EQ(rowNames(*list), (std::vector<std::string>{"a.pdf", "b.txt", first}));
    EXPECT_EQ(entryOf(*form_, "files")["fi"][2],
              (Value{{"fname", first}, {"lcn", "upload/2026/12/0001"}, {"state", "add"}}))
        << "the form holds the new file at once";

    // A second file, deleted again; and a server file deleted.
    uploadPhoto(*list);
    robot().answerAlert("确定");
    const std::string second = list->upload().cacheFile();
    ASSERT_NE(first, second);
    deleteRow(*list, 3);
    deleteRow(*list, 0);
    EXPECT_EQ(rowNames(*list), (std::vector<std::string>{"b.txt", first}));

    tapBackAndSave(*list);
    const Value saved = lastRequest("saveFormData")["r"]["data"]["files"];
    EXPECT_EQ(saved["fi"], json(R"([
        {"fname": "", "lcn": "/f/a.pdf", "id": 1, "opt": "D"},
        {"fname": "b.txt", "lcn": "/f/b.txt"},
        {"fname": ")" + first + R"(", "lcn": "upload/2026/12/0001", "opt": "A"}])"))
        << base::toJson(saved);
    EXPECT_EQ(server_.uploaded("upload/2026/12/0001"), base::Files::readFile(DKFunction::tempFilePath(first)));
}

// A captured file stays in the private folder while the form that records it does: the list can
// close and show it again, a failed save keeps it; once the save carrying it has succeeded and the
// form is gone, so is the file. A file whose upload failed goes at once.
TEST_F(AttachmentListTest, CapturedFilesStayUntilTheSaveThatCarriesThemSucceeds) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up-3"));
    server_.injectFault("upload", FakeServer::Faults::status(500), 1);
    auto list = openList();
    ASSERT_TRUE(list);
    uploadPhoto(*list);
    robot().answerAlert("确定");
    EXPECT_TRUE(tmpFiles().empty()) << "the photo whose upload failed is gone";

    uploadPhoto(*list);
    robot().answerAlert("确定");
    const std::string photo = DKFunction::tempFilePath(list->upload().cacheFile());
    EXPECT_EQ(tmpFiles(), std::vector<std::string>{list->upload().cacheFile()});

    server_.reply("saveFormData", FakeServer::Reply::error("1", "保存失败"));
    tapBackAndSave(*list);
    list.reset();
    robot().advance(1);
    EXPECT_EQ(alertMessage(), "保存失败");
    ui::AlertView::removeAll();
    ASSERT_EQ(nav_->topViewController(), form_) << "a failed save keeps the form";
    EXPECT_TRUE(base::Files::exists(photo)) << "and the file it records";

    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    const std::size_t asked = server_.requestsFor("saveFormData").size();
    pressButton("保存");
    waitForReplies("saveFormData", asked + 1);
    robot().advance(1);
    EXPECT_NE(nav_->topViewController(), form_) << "the form closes after its save";
    EXPECT_TRUE(base::Files::exists(photo));
    form_.reset();
    robot().advance(1);
    EXPECT_FALSE(base::Files::exists(photo)) << "the file went with the form";
    EXPECT_TRUE(tmpFiles().empty());
}

// The upload location is the server's own text and goes back in the transfer's description: a
// path-like location is used as it came; one that is no text, or would splice fields into the
// description, is refused with a box, nothing is sent and nothing is recorded.
TEST_F(AttachmentListTest, AnUploadLocationThatCouldSpliceFieldsIsRefused) {
    std::vector<FakeServer::Reply> bad;
    for (const Value& location : {Value(nullptr), Value(""), Value(5), Value{{"a", 1}}, Value::array({"x"}),
                                  Value("up;action=delete;location=x"), Value("a=b"), Value("line\r\nFile-Action: x"),
                                  Value(std::string("nul\0x", 5)), Value(std::string(100000, 'a'))})
        bad.push_back(FakeServer::Reply::success(location));
    // Bytes the reply did not carry as UTF-8 reach the client repaired (U+FFFD in their place):
    // sent back, the location would name another place than the server's.
    for (const char* location : {"upload/2026/\xFF\xFE" "01", "up-\xE4\xB8", "\xC0\xAF"})
        bad.push_back(FakeServer::Reply::text(std::string(R"({"code":"0","msg":"","res":")") + location + R"("})"));
    auto list = openList();
    ASSERT_TRUE(list);
    for (const FakeServer::Reply& reply : bad) {
        SCOPED_TRACE(reply.body.substr(0, 60));
        server_.reply("getUploadFileName", reply);
        const Value before = entryOf(*form_, "files");
        uploadPhoto(*list);
        EXPECT_EQ(alertMessage(), DKAttachmentUpload::kBadLocationMessage);
        ui::AlertView::removeAll();
        EXPECT_TRUE(uploads().empty());
        EXPECT_EQ(entryOf(*form_, "files"), before);
        EXPECT_TRUE(tmpFiles().empty()) << "the photo is not kept";
    }
    const std::string good[] = {"up-20240101.7", "upload/2026/12/0001", "doc/2024/shop.jpg", "/srv/up", "..",
                                "a\\b", "上传/2026/照片"};
    std::size_t sent = 0;
    for (const std::string& location : good) {
        SCOPED_TRACE(location);
        server_.reply("getUploadFileName", FakeServer::Reply::success(location));
        uploadPhoto(*list);
        EXPECT_EQ(alertMessage(), "上传成功!");
        ui::AlertView::removeAll();
        ASSERT_EQ(uploads().size(), ++sent);
        EXPECT_EQ(uploads().back().fileActionText, "action=upload;location=" + location);
        EXPECT_TRUE(server_.uploaded(location));
        EXPECT_EQ(base::textAt(entryOf(*form_, "files")["fi"].back(), "lcn"), location);
    }
}

TEST_F(AttachmentListTest, AFailedUploadLosesNothingAndTheNextCaptureWorks) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up-9"));
    server_.injectFault("upload", FakeServer::Faults::status(500), 1);
    auto list = openList();
    ASSERT_TRUE(list);
    deleteRow(*list, 1);
    const Value before = entryOf(*form_, "files");

    uploadPhoto(*list);
    EXPECT_EQ(alertMessage(), "文件上传失败！");
    robot().answerAlert("确定");
    EXPECT_EQ(rowNames(*list), std::vector<std::string>{"a.pdf"});
    EXPECT_EQ(entryOf(*form_, "files"), before) << "the record keeps its files and marks";

    uploadPhoto(*list);
    EXPECT_EQ(alertMessage(), "上传成功!");
    robot().answerAlert("确定");
    EXPECT_EQ(rowNames(*list), (std::vector<std::string>{"a.pdf", list->upload().cacheFile()}));
}

TEST_F(AttachmentListTest, NoSecondCaptureWhileAFileIsOnItsWayUp) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up-5"));
    // The upload is held on the server until the checks made while it runs are done.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    server_.injectFault("upload", [held](FakeServer::Reply&) { held.wait(); });
    svc::ImagePicker::setCameraAvailable(true);
    auto list = openList();
    ASSERT_TRUE(list);
    tapBar(*list, "从照片库中选择");
    ASSERT_TRUE(picker());
    ASSERT_TRUE(picker()->pick(photo_));
    base::RunLoop::main().drain();
    robot().waitForRequests(server_, "getUploadFileName", 1);
    ASSERT_TRUE(list->upload().isRunning());
    const std::string pending = list->upload().cacheFile();

    for (const char* item : {"拍摄照片", "录制视频", "从照片库中选择"}) {
        SCOPED_TRACE(item);
        tapBar(*list, item);
        EXPECT_FALSE(picker());
        EXPECT_EQ(alertMessage(), "文件正在上传，请稍候!");
        ui::AlertView::removeAll();
    }
    // Another screen handing a file in is refused too.
    EXPECT_FALSE(list->getUploadFileName());
    list->setCacheFile("9.png");
    EXPECT_EQ(list->upload().cacheFile(), pending);

    release.set_value();
    robot().waitFor([&] { return !list->upload().isRunning(); }, "the upload");
    base::RunLoop::main().drain();
    EXPECT_EQ(server_.requestsFor("getUploadFileName").size(), 1u);
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(rowNames(*list), (std::vector<std::string>{"a.pdf", "b.txt", pending}));
}

// The upload ends in the list, which records the file in the form's field: "返回" while it runs
// only says so, and once it is done the file reaches the field and the save.
TEST_F(AttachmentListTest, LeavingWaitsForTheRunningUploadSoTheFileIsKept) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up-7"));
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    server_.injectFault("upload", [held](FakeServer::Reply&) { held.wait(); });
    auto list = openList();
    ASSERT_TRUE(list);
    tapBar(*list, "从照片库中选择");
    ASSERT_TRUE(picker());
    ASSERT_TRUE(picker()->pick(photo_));
    base::RunLoop::main().drain();
    robot().waitForRequests(server_, "getUploadFileName", 1);
    ASSERT_TRUE(list->upload().isRunning());
    const std::string pending = list->upload().cacheFile();

    robot().tap(robot().findButton("返回"));
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), list) << "the list stays while the file is on its way up";
    EXPECT_EQ(alertMessage(), "文件正在上传，请稍候!");
    ui::AlertView::removeAll();

    release.set_value();
    robot().waitFor([&] { return !list->upload().isRunning(); }, "the upload");
    base::RunLoop::main().drain();
    robot().answerAlert("确定");
    tapBackAndSave(*list);
    const Value saved = lastRequest("saveFormData")["r"]["data"]["files"];
    EXPECT_EQ(saved["fi"][2], (Value{{"fname", pending}, {"lcn", "up-7"}, {"opt", "A"}})) << base::toJson(saved);
}

// After a turn the capture bar spans the foot again and the table ends on it.
TEST_F(AttachmentListTest, AfterATurnTheTableEndsAtTheCaptureBar) {
    auto list = openList();
    ASSERT_TRUE(list);
    for (auto orientation : {ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::Portrait}) {
        robot().rotate(orientation);
        robot().advance(1);
        const double w = list->width(), h = list->height();
        SCOPED_TRACE(w);
        EXPECT_EQ(list->captureBar()->frame(), (ui::Rect{0, h - 49, w, 49}));
        EXPECT_EQ(list->tableview()->frame(), (ui::Rect{0, 0, w, h - 49}));
    }
}

// View mode: no capture bar, no marks written; a tap shows the server file through the file
// viewer with the field's data source.
TEST_F(AttachmentListTest, ViewModeShowsServerFilesAndChangesNothing) {
    DKFieldEditorContext shown;
    auto previous = DKFieldEditors::setOpener(DKFieldEditorKind::FileViewer, [&shown](const DKFieldEditorContext& c) {
        shown = c;
        return true;
    });
    DKFieldEditorContext context;
    context.kind = DKFieldEditorKind::FileList;
    context.form = nav_->topViewController();
    context.nav = nav_;
    context.fieldName = "files";
    context.fieldData = filesReply()["data"]["files"];
    context.readOnly = true;
    ASSERT_TRUE(DKFieldEditors::open(context));
    robot().advance(1);
    auto list = std::dynamic_pointer_cast<FileListViewController>(nav_->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "文件查阅");
    EXPECT_FALSE(list->captureBar());
    robot().selectRow(0, 1, list->tableview());
    robot().advance(0.5);
    DKFieldEditors::setOpener(DKFieldEditorKind::FileViewer, previous);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty()) << "no row sheet in view mode";
    EXPECT_EQ(shown.fileAttribute, (Value{{"fileName", "b.txt"}, {"fileLocation", "/f/b.txt"},
                                          {"actionType", "download"}, {"dataFrom", "DF1"}}));
}

// Whether a file is deleted is one rule: the list's rows, the field's text and the required check
// agree on every mark and code.
TEST(AttachmentEntryTest, AFileIsDeletedAlikeForTheListTheTextAndTheRequiredCheck) {
    struct Case {
        const char* file;
        bool deleted;
    } cases[] = {
        {R"({"fname": "a.pdf", "lcn": "L"})", false},
        {R"({"fname": "a.pdf", "lcn": "L", "state": "normal"})", false},
        {R"({"fname": "a.pdf", "lcn": "L", "state": "add"})", false},
        {R"({"fname": "a.pdf", "lcn": "L", "opt": "A"})", false},
        {R"({"fname": "a.pdf", "lcn": "L", "state": "del"})", true},
        {R"({"fname": "a.pdf", "lcn": "L", "state": "addDel"})", true},
        {R"({"fname": "a.pdf", "lcn": "L", "opt": "D"})", true},  // coded deleted by a commit before
    };
    const Value item = json(R"({"fld": {"name": "files", "type": "Y", "lbl": "附件"}, "rqd": true})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Value field{{"fi", Value::array({json(c.file)})}};
        EXPECT_EQ(attachment_marks::isDeleted(json(c.file)), c.deleted);
        EXPECT_EQ(DKAttachmentEntry::shownRows(field["fi"]).empty(), c.deleted) << "the list's rows";
        EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem(Value{{"data", {{"files", field}}}}, item).empty(), c.deleted)
            << "the field's text";
        FormRecord record;
        record.setFormLayout(Value{{"stn", Value::array({Value{{"item", Value::array({item})}}})}});
        record.applyReply(Value{{"data", {{"files", field}}}});
        EXPECT_EQ(record.missingRequiredLabels().empty(), !c.deleted) << "the required check";
    }
}

// The marks as the list writes them and the form's commit turns them into codes.
TEST(AttachmentEntryTest, MarksFollowTheRowsAndTheCommitTurnsThemIntoCodes) {
    Value field = json(R"({"fi": [
        {"fname": "a.pdf", "lcn": "L1"},
        {"fname": "a.pdf", "lcn": "L1", "id": 2},
        {"fname": "a.pdf", "lcn": "L2"},
        {"fname": "c.doc", "lcn": "L3", "state": "del"},
        7]})");
    Value& files = DKAttachmentEntry::files(field);
    DKAttachmentEntry::markOpened(files);
    Value rows = DKAttachmentEntry::shownRows(files);
    EXPECT_EQ(DKAttachmentEntry::displayText(rows), "a.pdf,a.pdf,a.pdf");
    EXPECT_EQ(DKAttachmentEntry::markDeleted(files, rows[0]), 2) << "both entries of one name and location";
    files.push_back(DKAttachmentEntry::added("1.jpeg", "up-1"));
    files.push_back(DKAttachmentEntry::added("2.jpeg", "up-2"));
    EXPECT_EQ(DKAttachmentEntry::markDeleted(files, Value{{"fname", "2.jpeg"}, {"lcn", "up-2"}}), 1);
    EXPECT_EQ(DKAttachmentEntry::displayText(DKAttachmentEntry::shownRows(files)), "a.pdf,1.jpeg");

    FormRecord record;
    record.setFormLayout(json(R"({"stn": [{"item": [{"fld": {"name": "files", "type": "Y", "lbl": "附件"}}]}]})"));
    record.applyReply(Value{{"data", {{"files", field}}}});
    const Value sent = record.dataBeforeCommit();
    ASSERT_TRUE(sent.is_object());
    EXPECT_EQ(sent["data"]["files"]["fi"], json(R"([
        {"fname": "", "lcn": "L1", "opt": "D"},
        {"fname": "", "lcn": "L1", "id": 2, "opt": "D"},
        {"fname": "a.pdf", "lcn": "L2"},
        {"fname": "", "lcn": "L3", "opt": "D"},
        7,
        {"fname": "1.jpeg", "lcn": "up-1", "opt": "A"}])"));

    Value missing = Value::object();
    EXPECT_TRUE(DKAttachmentEntry::files(missing).empty());
    EXPECT_TRUE(missing["fi"].is_array()) << "a field without files gets an empty list";
}

TEST(AttachmentCaptureBarTest, ItemsFollowTheFieldsCodesInTheirOwnOrder) {
    using L = FileListViewController;
    struct Case {
        const char* name;
        Value field;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {"no fun: all three", Value::object(), {L::kTakePhoto, L::kRecordMovie, L::kPhotoLibrary}},
        {"library only", {{"fun", "3"}}, {L::kPhotoLibrary}},
        {"movie and photo, in bar order", {{"fun", "1;2"}}, {L::kTakePhoto, L::kRecordMovie}},
        {"blanks around codes", {{"fun", " 3 ; 1"}}, {L::kRecordMovie, L::kPhotoLibrary}},
        {"empty fun: an empty bar", {{"fun", ""}}, {}},
        {"unknown codes", {{"fun", "4;5;x"}}, {}},
        {"a number", {{"fun", 2}}, {L::kTakePhoto}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(L::captureTags(c.field), c.tags);
    }
    EXPECT_EQ(L::iconName("报告.PDF"), "file-pdf.png");
    EXPECT_EQ(L::iconName("x.tar.gz"), "file-unknow.png");
    EXPECT_EQ(L::iconName("noext"), "file-unknow.png");
}

}  // namespace
