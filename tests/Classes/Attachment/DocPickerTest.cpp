// The document picker: which names of the Documents folder it lists and how, and the hand-over of a
// chosen document to the form below it.
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/DocFileListDisplayController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Text.h"
#include "testing/ClientScreenTest.h"

namespace doc_picker_test {

// A form that takes files, recording what it is handed.
class Receiver : public DKViewController, public DKAttachmentReceiver {
public:
    bool getUploadFileName() override {
        calls.push_back("getUploadFileName");
        return accepts;
    }
    void setCacheFile(const std::string& name) override { calls.push_back("setCacheFile " + name); }
    void setFileData(const std::string& path) override { calls.push_back("setFileData " + path); }

    bool accepts = true;
    std::vector<std::string> calls;
};

class DocPickerTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        docs_ = base::Paths::documentsDir();
        receiver_ = std::make_shared<Receiver>();
        push(receiver_);
    }
    void TearDown() override {
        picker_.reset();
        receiver_.reset();
        ClientScreenTest::TearDown();
    }

    void put(const std::string& name) { ASSERT_TRUE(base::Files::writeFileAtomically(docs_ + "/" + name, "doc")); }

    void openPicker() {
        picker_ = std::dynamic_pointer_cast<DocFileListDisplayController>(
            DKUserDefaults::instance().class_("DocFileListDisplayController")->create<ui::ViewController>());
        ASSERT_TRUE(picker_);
        push(picker_);
    }

    std::string docs_;
    std::shared_ptr<Receiver> receiver_;
    std::shared_ptr<DocFileListDisplayController> picker_;
};

// Small letters, a capital first letter or all capitals, grouped by extension in the order first
// met; no folders, no other extensions.
TEST_F(DocPickerTest, DocumentsAreListedByExtensionInTheOrderFirstMet) {
    for (const char* name : {"b.pdf", "A.PDF", "c.pDf", "Notes.Txt", "x.docx", "y.Docx", "z.DOCX", "photo.jpg", "readme",
                             "old.xls", ".pdf"})
        put(name);
    std::filesystem::create_directory(docs_ + "/folder.pdf");
    openPicker();
    EXPECT_EQ(picker_->keys(), (std::vector<std::string>{"pdf", "txt", "xls", "docx"}));
    EXPECT_EQ(picker_->fileList().at("pdf"), (std::vector<std::string>{"A.PDF", "b.pdf"}));
    EXPECT_EQ(picker_->fileList().at("docx"), (std::vector<std::string>{"x.docx", "y.Docx", "z.DOCX"}));
    auto table = picker_->tableview();
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    EXPECT_EQ(cell->textLabel()->text(), "b.pdf");
    EXPECT_EQ(cell->textLabel()->font().pointSize(), 16);
}

// The chosen document goes to the form below in the receiver's order, from the Documents folder,
// and the picker closes; a name the transfer could not carry is refused with a message; a form
// that is busy takes nothing.
TEST_F(DocPickerTest, TheChosenDocumentIsHandedToTheFormBelow) {
    put("合同.doc");
    put("a;b=c.pdf");
    openPicker();
    ASSERT_EQ(picker_->keys(), (std::vector<std::string>{"pdf", "doc"}));

    robot().selectRow(0, 0);
    robot().advance(1);
    EXPECT_TRUE(receiver_->calls.empty());
    EXPECT_EQ(alertMessage(), "文件名不能包含“;”或“=”，请改名后再上传。");
    EXPECT_EQ(nav_->topViewController(), picker_);
    ui::AlertView::removeAll();

    robot().selectRow(1, 0);
    robot().advance(1);
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"getUploadFileName", "setCacheFile 合同.doc",
                                                          "setFileData " + docs_ + "/合同.doc"}));
    EXPECT_EQ(nav_->topViewController(), receiver_);

    receiver_->calls.clear();
    receiver_->accepts = false;
    openPicker();
    picker_->chooseFile(1, 0);
    robot().advance(1);
    EXPECT_EQ(receiver_->calls, std::vector<std::string>{"getUploadFileName"});
    EXPECT_EQ(nav_->topViewController(), receiver_);
}

TEST_F(DocPickerTest, AnEmptyDocumentsFolderGivesAnEmptyList) {
    openPicker();
    EXPECT_TRUE(picker_->keys().empty());
    EXPECT_EQ(picker_->tableview()->numberOfSections(), 0);
}

}  // namespace doc_picker_test
