// A single-file field of a real edit form: a photo picked from the library is uploaded into the
// record's own entry and saved as an added file; a deleted file is saved as a deleted one; a
// read-only file is only shown; attachment entries of the wrong shape never reach the server
// half-prepared. A multi-file field: a refused save leaves its files as the user left them.
#include <gtest/gtest.h>

#include "FormEditFixture.h"
#include "Classes/MainUI/UIController/Attachment/FileListViewController.h"
#include "Platform/Base/Files.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/ImagePicker.h"

namespace form_edit_test {
namespace {

class AttachmentTest : public FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        svc::ImagePicker::resetDevice();
        ui::ActionSheet::removeAll();
        gfx::Bitmap bitmap(3, 2, {10, 200, 10, 255});
        auto png = gfx::encodePng(bitmap);
        photo_ = (client_->dataRoot() / "photo.png").string();
        ASSERT_TRUE(base::Files::writeFileAtomically(photo_, std::string(png.begin(), png.end())));
    }
    void TearDown() override {
        ui::ActionSheet::removeAll();
        svc::ImagePicker::resetDevice();
        FormEditTest::TearDown();
    }

    void choose(const std::string& title) {
        auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_FALSE(sheets.empty());
        EXPECT_EQ(sheets.back()->title(), "选择操作");
        const int index = sheets.back()->indexOfButtonWithTitle(title);
        ASSERT_GE(index, 0) << title << " is offered";
        ASSERT_TRUE(sheets.back()->clickButton(index));
        robot().advance(1);
    }

    // Saves the form; the field's entry sent.
    Value savedFile(const std::string& field = "file") {
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
        const std::size_t asked = server_.requestsFor("saveFormData").size();
        pressButton("保存");
        waitForReplies("saveFormData", asked + 1);
        return lastRequest("saveFormData")["r"]["data"][field];
    }

    std::string photo_;
};

TEST_F(AttachmentTest, APickedPhotoIsUploadedAndSavedAsAnAddedFile) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up/7"));
    auto form = openOrder();
    ASSERT_TRUE(form);
    tapRow(*form, "file");
    choose("从图片库选择");
    auto picker = std::dynamic_pointer_cast<svc::ImagePicker>(nav_->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->pick(photo_));
    robot().waitFor([&] { return base::textAt(entryOf(*form, "file")["fi"][0], "opt") == "A"; }, "the upload");
    base::RunLoop::main().drain();
    EXPECT_EQ(alertMessage(), "上传成功!");
    robot().answerAlert("确定");
    const std::string name = form->cacheFile();
    EXPECT_TRUE(server_.uploaded("up/7")) << "the bytes went to the issued location";
    EXPECT_EQ(entryOf(*form, "file")["fi"][0], (Value{{"fname", name}, {"lcn", "up/7"}, {"opt", "A"}}));
    EXPECT_EQ(shownValue(*form, "file"), name) << "the row shows the new file";
    EXPECT_EQ(savedFile()["fi"], (Value::array({Value{{"fname", name}, {"lcn", "up/7"}, {"opt", "A"}}})));
}

TEST_F(AttachmentTest, ADeletedFileIsSavedAsDeleted) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    tapRow(*form, "file");
    choose("删除文件");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->title(), "确定删除?");
    robot().answerAlert("确定");
    robot().advance(0.5);
    EXPECT_EQ(shownValue(*form, "file"), "");
    EXPECT_EQ(savedFile()["fi"], (Value::array({Value{{"fname", ""}, {"lcn", "/f/a.pdf"}, {"opt", "D"}}})));
}

// A file the server made read-only ("r") is only shown: a tap opens it in the file viewer and
// offers no sheet to delete it, whatever the length of the field's type, and it is saved as it
// came. An editable one offers the sheet.
TEST_F(AttachmentTest, AReadOnlyFileIsOnlyShownAndSavedAsItCame) {
    struct Case {
        const char* type;
        bool readOnly;
    } cases[] = {{"J", true}, {"J1", true}, {"J1", false}};
    server_.addFile("f/note", "木箱包装");
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.readOnly ? " read-only" : " editable"));
        Value layout = orderLayout();
        layout["stn"][0]["item"][5]["fld"]["type"] = c.type;
        server_.reply("getFormConfig", FakeServer::Reply::success(layout));
        Value reply = orderReply();
        reply["data"]["file"] = Value{{"fi", {{{"fname", "说明.txt"}, {"lcn", "f/note"}}}}, {"r", c.readOnly}};
        server_.reply("getFormData", FakeServer::Reply::success(reply));
        auto form = openOrder("K1", Value(), "FILE" + std::to_string(opened++));
        ASSERT_TRUE(form);
        tapRow(*form, "file");
        if (c.readOnly) {
            EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty()) << "no sheet to delete the file from";
            auto viewer = nav_->topViewController();
            ASSERT_EQ(viewer->className(), "FileViewController");
            robot().waitFor([&] { return viewer->title() == "说明.txt"; }, "the file shown");
            nav_->popToViewController(form, false);
            robot().advance(1);
            EXPECT_EQ(savedFile()["fi"], (Value::array({Value{{"fname", "说明.txt"}, {"lcn", "f/note"}}})));
        } else {
            choose("删除文件");
            robot().answerAlert("确定");
            robot().advance(0.5);
            EXPECT_EQ(savedFile()["fi"], (Value::array({Value{{"fname", ""}, {"lcn", "f/note"}, {"opt", "D"}}})));
        }
        ui::ActionSheet::removeAll();
        ui::AlertView::removeAll();
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }
}

TEST_F(AttachmentTest, BrokenAttachmentEntriesNeverGoHalfPrepared) {
    struct Case {
        const char* name;
        const char* file;  // the field entry in the reply
    };
    const Case cases[] = {
        {"files not a list", R"({"fi": "a.pdf"})"},
        {"entries of every type", R"({"fi": [7, null, "x", [1], {"fname": 3, "lcn": {}}]})"},
        {"a lone entry without a location", R"({"fi": [{"fname": "a.pdf"}]})"},
        {"the entry not a dictionary", R"("a.pdf")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value data = orderReply()["data"];
        data["file"] = json(c.file);
        server_.reply("getFormData", FakeServer::Reply::success(Value{{"data", data}, {"btn", orderButtons()}}));
        auto form = openOrder();
        ASSERT_TRUE(form);
        tapRow(*form, "file");  // a tap on a broken entry opens nothing it cannot work on
        ui::ActionSheet::removeAll();
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
        const std::size_t asked = server_.requestsFor("saveFormData").size();
        pressButton("保存");
        robot().waitFor([&] { return server_.requestsFor("saveFormData").size() > asked || !ui::AlertView::visibleAlerts().empty(); },
                        "the save or its refusal");
        if (server_.requestsFor("saveFormData").size() > asked) {
            waitForReplies("saveFormData", asked + 1);
            // Entries the form cannot read go back as the server gave them; a lone file without
            // its location is dropped; nothing is half-prepared.
            const Value sent = lastRequest("saveFormData")["r"]["data"]["file"];
            EXPECT_TRUE(sent == data["file"] || !base::member(sent, "fi")) << base::toJson(sent);
        } else {
            EXPECT_FALSE(ui::AlertView::visibleAlerts().empty()) << "a refusal is said";
        }
        ui::AlertView::removeAll();
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }
}

TEST_F(AttachmentTest, ARefusedSaveLeavesTheFilesOfTheListAsTheUserLeftThem) {
    server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({"lbl": "订单", "stn": [{"lbl": "", "item": [
        {"fld": {"name": "code", "type": "A", "lbl": "单号"}}, {"fld": {"name": "files", "type": "Y", "lbl": "附件"}}]}],
        "btn": [{"id": "save", "lbl": "保存", "pck": true}]})")));
    server_.reply("getFormData", FakeServer::Reply::success(json(R"({"data": {"code": {"value": "", "m": true},
        "files": {"fi": [{"fname": "a.pdf", "lcn": "/f/a.pdf"}]}}, "btn": [{"id": "save", "url": {"actionType": "save"}}]})")));
    server_.reply("getUploadFileName", FakeServer::Reply::success("up-1"));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto openList = [&] {
        tapRow(*form, "files");
        return std::dynamic_pointer_cast<FileListViewController>(nav_->topViewController());
    };
    auto list = openList();
    ASSERT_TRUE(list);
    list->captureWithTag(3);
    auto picker = std::dynamic_pointer_cast<svc::ImagePicker>(nav_->presentedViewController());
    ASSERT_TRUE(picker && picker->pick(photo_));
    robot().waitFor([&] { return list->fileArrayTemp().size() == 2; }, "the upload");
    robot().answerAlert("确定");
    list->selectAction();
    robot().advance(1);

    pressButton("保存");
    EXPECT_EQ(alertMessage(), "下列域必须输入:\n单号");
    robot().answerAlert("确定");

    // The file just added is still one the server never had: deleted, it is not sent at all.
    list = openList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->fileArrayTemp().size(), 2u);
    EXPECT_EQ(base::textAt(list->fileArrayTemp()[1], "state"), "add");
    list->deleteRow(1);
    list->selectAction();
    robot().advance(1);
    typeInto(*form, "code", "D-9");
    EXPECT_EQ(savedFile("files")["fi"], json(R"([{"fname": "a.pdf", "lcn": "/f/a.pdf"}])"));
}

}  // namespace
}  // namespace form_edit_test
