#pragma once
// SelectFieldViewController: the option editor as a pushed table screen instead of a pop-up. It
// takes the same set-up (OptionFieldEditor) and commits the same way: one tap on a
// single-select list, "确定" in the title bar of a multi-select one; "取消" leaves writing nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/OptionFieldEditor.h"
#include "Platform/Base/Value.h"

class SelectFieldViewController : public DKTableViewController, public OptionFieldEditor {
public:
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-06.html";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kConfirmTitle = "确定";

    SelectFieldViewController() : DKTableViewController(ui::TableViewStyle::Grouped) {}
    static std::shared_ptr<SelectFieldViewController> create();
    std::string className() const override { return "SelectFieldViewController"; }

    void viewDidLoad() override;
    void selectAction();
    void selectCancelAction();

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void popSelf();
};
