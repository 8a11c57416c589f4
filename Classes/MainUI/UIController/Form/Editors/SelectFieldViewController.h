#pragma once
// SelectFieldViewController: the option editor as a pushed table screen instead of a pop-up. It
// takes the same set-up as PopUpSelectFieldViewController and commits the same way: one tap on a
// single-select list, "确定" in the title bar of a multi-select one; "取消" leaves writing nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"
#include "Platform/Base/Value.h"

class SelectFieldViewController : public DKTableViewController {
public:
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-06.html";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kConfirmTitle = "确定";

    SelectFieldViewController() : DKTableViewController(ui::TableViewStyle::Grouped) {}
    static std::shared_ptr<SelectFieldViewController> create();
    std::string className() const override { return "SelectFieldViewController"; }

    // ---- set-up (as the pop-up's) ----
    void setValueField(std::shared_ptr<ui::View> control) { valueField_ = std::move(control); }
    void setFieldData(const base::Value& entry) { fieldData_ = entry; }
    void setField(const base::Value& field) { field_ = field; }
    void setItemList(const base::Value& list) { itemList_ = list; }
    const base::Value& itemList() const { return selection_ ? selection_->itemList() : itemList_; }
    void setDatas(const base::Value& data) { datas_ = data; }
    void setFieldName(const std::string& name) { fieldName_ = name; }
    void setForm(std::weak_ptr<ui::ViewController> form) { form_ = std::move(form); }
    const std::vector<std::string>& selectedItems() const;
    bool isSingleSelect() const { return !OptionSelection::isMultiSelectType(field_); }

    void viewDidLoad() override;
    void selectAction();
    void selectCancelAction();

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    OptionSelection& selection();
    void popSelf();

    std::shared_ptr<ui::View> valueField_;
    base::Value fieldData_ = base::Value::object();
    base::Value field_ = base::Value::object();
    base::Value itemList_ = base::Value::array();
    base::Value datas_ = base::Value::object();
    std::string fieldName_;
    std::weak_ptr<ui::ViewController> form_;
    std::optional<OptionSelection> selection_;
};
