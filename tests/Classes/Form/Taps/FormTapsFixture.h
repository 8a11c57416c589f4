#pragma once
// A client against a FakeServer with a small stand-in form on its stack (a table screen that
// takes a lookup's write and back-fills, as the edit form does), rows named as the form-cell
// factory names them (reuse identifier, value widget tagged -2), and stand-ins for the editors
// of later work that record what they were given.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"
#include "testing/ClientScreenTest.h"
#include "testing/StandInForm.h"
#include "testing/Json.h"

namespace form_taps_test {

using base::Value;
using testing::json;

// A row of `form` showing `item`, named as the form-cell factory names it (the item's whole type,
// then its flags), with a label as its value widget.
inline std::shared_ptr<ui::TableViewCell> makeRow(const Value& item, DKFormKind form = DKFormKind::Edit,
                                                  ui::IndexPath path = {0, 0}) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, DKFormCells::reuseIdentifier(form, item, path));
    auto widget = ui::Label::create(ui::Rect{100, 5, 200, 30});
    widget->setTag(-2);
    cell->contentView()->addSubview(widget);
    return cell;
}

using testing::StandInForm;

// Every editor kind answered by a recorder for the life of the object (or only `kinds`); the
// editors registered before are put back afterwards.
class EditorStandIns {
public:
    explicit EditorStandIns(std::vector<DKFieldEditorKind> kinds = allKinds()) {
        for (DKFieldEditorKind kind : kinds) {
            saved_[kind] = DKFieldEditors::setOpener(kind, [this](const DKFieldEditorContext& c) {
                opened.push_back(c);
                return true;
            });
        }
    }
    ~EditorStandIns() {
        for (auto& [kind, opener] : saved_) DKFieldEditors::setOpener(kind, std::move(opener));
    }
    EditorStandIns(const EditorStandIns&) = delete;
    EditorStandIns& operator=(const EditorStandIns&) = delete;

    static std::vector<DKFieldEditorKind> allKinds() {
        return {DKFieldEditorKind::DateTime,      DKFieldEditorKind::Options,    DKFieldEditorKind::SlideUpLookup,
                DKFieldEditorKind::Text,          DKFieldEditorKind::Location,   DKFieldEditorKind::FileList,
                DKFieldEditorKind::FileViewer,    DKFieldEditorKind::PageImageViewer,
                DKFieldEditorKind::ArchiveViewer};
    }

    std::vector<DKFieldEditorContext> opened;

private:
    std::map<DKFieldEditorKind, DKFieldEditors::Opener> saved_;
};

// The editors of later work removed for the life of the object, so their kinds show the box.
class NoEditors {
public:
    NoEditors() {
        for (DKFieldEditorKind kind : EditorStandIns::allKinds()) saved_[kind] = DKFieldEditors::setOpener(kind, {});
    }
    ~NoEditors() {
        for (auto& [kind, opener] : saved_) DKFieldEditors::setOpener(kind, std::move(opener));
    }

private:
    std::map<DKFieldEditorKind, DKFieldEditors::Opener> saved_;
};

class FormTapTest : public testing::ClientScreenTest {
protected:
    std::shared_ptr<StandInForm> pushForm(const Value& data = Value::object()) {
        form_ = std::make_shared<StandInForm>();
        // Rows of an editable date field, made by makeRow.
        form_->makeCell = [](ui::TableView&, const ui::IndexPath& path) {
            return makeRow(json(R"({"fld": {"name": "f", "type": "C"}})"), DKFormKind::Edit, path);
        };
        form_->setData(data);
        push(form_);
        return form_;
    }

    bool formIsTop() const { return nav_->topViewController() == form_; }

    // Titles of the newest action sheet; empty when none shows.
    static std::vector<std::string> sheetTitles() {
        auto sheets = ui::ActionSheet::visibleSheets();
        std::vector<std::string> titles;
        if (sheets.empty()) return titles;
        for (int i = 0; i < sheets.back()->numberOfButtons(); ++i) titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }

    std::shared_ptr<StandInForm> form_;
};

}  // namespace form_taps_test
