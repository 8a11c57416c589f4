#pragma once
// PopUpSelectFieldViewController: the editor of option fields ("H", "K" one option; "I", "L"
// several) in the pop-up over the form. One tap on a single-select list commits; a multi-select
// list is ticked and committed with "确定" or left with "取消". A commit writes the chosen values
// and labels through the form (DKFieldWriteTarget: the field's entry and its "__" display entry),
// shows the labels in the row's value control unless the row shows the options' icons, and lets
// an edit form run the field's formula and an edit or custom form fill its "autobackfill" field.
//
// The editor opens through DKFieldEditors (kind Options); its set-up follows the field-tap
// dispatch (OptionFieldEditor), then show().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Form/Editors/DKPopupViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/OptionFieldEditor.h"
#include "Platform/Base/Value.h"

struct DKFieldEditorContext;
namespace ui {
class Button;
}

class PopUpSelectFieldViewController : public DKPopupViewController, public OptionFieldEditor {
public:
    static constexpr const char* kCellIdentifier = "selectCellIdentifier";
    static constexpr const char* kNoOptionsText = "无选项数据！";
    static constexpr const char* kDragHint = "上下拖拉可以浏览全部";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kConfirmTitle = "确定";
    static constexpr int kCancelTag = -1;
    static constexpr int kConfirmTag = -2;
    static constexpr double kIconSize = 24;
    static constexpr double kFontSize = 16;

    // Where the list and what lies below it go, for `count` options on a `width` x `height` view.
    struct Placement {
        enum class Foot { None, Hint, Buttons, HintAndButtons };
        ui::Rect table;
        bool scrolls = false;
        Foot foot = Foot::None;
        // The foot view's frame before it slides in (its top at the view's foot).
        ui::Rect footFrame;
    };
    static Placement placementFor(std::size_t count, bool singleSelect, double width, double height);

    PopUpSelectFieldViewController() = default;
    static std::shared_ptr<PopUpSelectFieldViewController> create();
    std::string className() const override { return "PopUpSelectFieldViewController"; }

    // Opens the editor of `context` over its form; false when there is no stack to show it on.
    static bool open(const DKFieldEditorContext& context);

    // 1 with options, 0 without (after the list asked for its rows).
    int selectionType() const { return selectionType_; }

    // ---- actions ----
    void show(const std::shared_ptr<ui::NavigationController>& nav) override;
    ui::Rect tableViewLocation() override;
    std::shared_ptr<ui::View> footView() const override { return footView_; }
    // "确定" of a multi-select list.
    void selectAction();
    // Off the stack at once, writing nothing.
    void selectCancelAction();

    // ---- table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // A row of an option list (the pushed option screen draws its rows the same way): icon, label
    // and tick of option `index`, or the "无选项数据！" row without options.
    static std::shared_ptr<ui::TableViewCell> optionCell(ui::TableView& tableView, const OptionSelection& selection,
                                                         std::optional<std::size_t> index);

private:
    void chooseSingle(std::size_t index);
    std::shared_ptr<ui::View> makeFootView(const Placement& placement);

    int selectionType_ = 0;
    std::shared_ptr<ui::View> footView_;
};
