// The preview of a server file: which viewer the "附件调用平台" setting and the file's extension
// choose, and what it is given; the box while the viewer does not exist.
#include <gtest/gtest.h>

#include "Classes/Core/DKUserDefaults.h"
#include "FormTapsFixture.h"

namespace form_taps_test {
namespace {

using Kind = DKFieldEditorKind;

// With the setting off, every named file goes to FileViewer as a "download". With it on, names
// ending in a point followed by zip or rar, in any case, go to ArchiveViewer, and other names go
// to PageImageViewer as a "preview". An empty name opens nothing either way.
TEST_F(FormTapTest, ThePreviewSettingAndTheExtensionChooseTheViewer) {
    struct Case {
        const char* name;
        bool openOffice;
        const char* fname;
        std::optional<Kind> opens;
        // A null here marks the archive cases, whose viewer gets `fileParam` and the file name as
        // its title instead of a `fileAttribute`.
        const char* actionType;  // of the file viewers
    } cases[] = {
        {"setting off", false, "报表.xlsx", Kind::FileViewer, "download"},
        {"setting off, an archive too", false, "资料.ZIP", Kind::FileViewer, "download"},
        {"archive", true, "资料.zip", Kind::ArchiveViewer, nullptr},
        {"archive, upper-case extension", true, "资料.ZIP", Kind::ArchiveViewer, nullptr},
        {"rar archive", true, "a.b.Rar", Kind::ArchiveViewer, nullptr},
        {"document", true, "合同.pdf", Kind::PageImageViewer, "preview"},
        {"a name ending in zip without a point", true, "notazip", Kind::PageImageViewer, "preview"},
        {"no name", true, "", std::nullopt, nullptr},
        {"no name, setting off", false, "", std::nullopt, nullptr},
    };
    EditorStandIns editors;
    pushForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.opened.clear();
        // The setting lives on the shared defaults instance and is written every round, so no case
        // depends on the one before it.
        DKUserDefaults::instance().setIsShowOpenOffice(c.openOffice);
        const Value info = Value{{"fname", c.fname}, {"lcn", "/files/7"}};
        // "ds2" must pass unchanged into `dataFrom` and into the `fileAttribute` map.
        DKFieldTap::filePreview_dataFrom_fileInfo(form_, "ds2", info);
        if (!c.opens) {
            EXPECT_TRUE(editors.opened.empty());
            continue;
        }
        ASSERT_EQ(editors.opened.size(), 1u);
        const DKFieldEditorContext& e = editors.opened[0];
        EXPECT_EQ(e.kind, *c.opens);
        EXPECT_EQ(e.nav.lock(), nav_);
        EXPECT_EQ(e.dataFrom, "ds2");
        if (c.actionType) {
            // Both file viewers get the same fixed loading title; only `actionType` tells them
            // apart.
            EXPECT_EQ(e.title, "文件下载中...");
            EXPECT_EQ(e.fileAttribute, (Value{{"fileName", c.fname}, {"fileLocation", "/files/7"},
                                              {"actionType", c.actionType}, {"dataFrom", "ds2"}}));
        } else {
            EXPECT_EQ(e.title, c.fname);
            EXPECT_EQ(e.fileParam, (Value{{"fname", c.fname}, {"lcn", "/files/7"}}));
        }
    }
    // No case shows a box, not even the nameless ones.
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(FormTapTest, APreviewWithoutItsViewerShowsTheBox) {
    NoEditors none;
    pushForm();
    // A "pdf" name asks for PageImageViewer, whose opener is cleared, so the box shows instead.
    DKFieldTap::filePreview_dataFrom_fileInfo(form_, "", json(R"({"fname": "a.pdf", "lcn": "/f"})"));
    robot().advance(1);
    EXPECT_EQ(alertMessage(), "在手机应用不支持此项操作!");
    EXPECT_TRUE(formIsTop());
}

}  // namespace
}  // namespace form_taps_test
