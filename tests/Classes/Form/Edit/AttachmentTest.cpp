// A single-file field of a real edit form: a photo picked from the library is uploaded into the
// record's own entry and saved as an added file; a deleted file is saved as a deleted one;
// attachment entries of the wrong shape never reach the server half-prepared.
#include <gtest/gtest.h>

#include "FormEditFixture.h"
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

    Value savedFile() {
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
        const std::size_t asked = server_.requestsFor("saveFormData").size();
        pressButton("保存");
        waitForReplies("saveFormData", asked + 1);
        return lastRequest("saveFormData")["r"]["data"]["file"];
    }

    std::string photo_;
};

TEST_F(AttachmentTest, APickedPhotoIsUploadedAndSavedAsAnAddedFile) {
    server_.reply("getUploadFileName", FakeServer::Reply::success("up-7"));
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
    EXPECT_TRUE(server_.uploaded("up-7")) << "the bytes went to the issued location";
    EXPECT_EQ(entryOf(*form, "file")["fi"][0], (Value{{"fname", name}, {"lcn", "up-7"}, {"opt", "A"}}));
    EXPECT_EQ(shownValue(*form, "file"), name) << "the row shows the new file";
    EXPECT_EQ(savedFile()["fi"], (Value::array({Value{{"fname", name}, {"lcn", "up-7"}, {"opt", "A"}}})));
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

}  // namespace
}  // namespace form_edit_test
