#pragma once
// TreeLookupController: the tree picker of a form field whose lookup type is "2". It asks for the
// tree itself ("getTree" with the field's "lplyt" and filter), opens nodes as the browser does,
// and lets the user pick nodes whose "es" is true: one, which commits at once and closes, or
// several when the field's type is "U", ticked and committed with "确定".
//
// The field's current value and label fill the picks when the view loads. A commit writes the
// picked ids (joined with ",") as the entry's "value" and their labels as "lbl", shows the labels
// in the field's value widget, and for a multiple pick also stores {"value": labels} as
// "__"+field; the form below (DKLookupBackFillTarget) receives both entries. Nothing else of the
// form is filled back. "返回" closes without writing.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/List/Tree/DKTreeTableController.h"

class TreeLookupController : public DKTreeTableController {
public:
    static constexpr const char* kCellIdentifier = "TreeLookupCellIdentifier";

    explicit TreeLookupController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<TreeLookupController> initWithStyle(int style);
    std::string className() const override { return "TreeLookupController"; }

    // ---- set-up, in this order; then pushed and getDataFromServer ----
    void setFieldData(const base::Value& fieldData) { fieldData_ = fieldData; }
    void setValueField(std::shared_ptr<ui::View> valueField) { valueField_ = std::move(valueField); }
    void setField(const base::Value& field) { field_ = field; }
    void setLayoutId(const std::string& layoutId) { layoutId_ = layoutId; }
    void setQueryFilter(const base::Value& filter) { queryFilter_ = filter; }
    void setDatas(const base::Value& datas) { datas_ = datas; }
    void setFieldName(const std::string& fieldName) { fieldName_ = fieldName; }
    void getDataFromServer();

    const base::Value& fieldData() const { return fieldData_; }
    const base::Value& datas() const { return datas_; }
    const std::string& layoutId() const { return layoutId_; }
    const std::string& fieldName() const { return fieldName_; }
    bool isRoot() const { return isRoot_; }
    void setIsRoot(bool on) { isRoot_ = on; }
    bool isMultiSelect() const;
    const std::vector<std::string>& valueBufferArray() const { return valueBufferArray_; }
    const std::vector<std::string>& labelBufferArray() const { return labelBufferArray_; }

    void initSingleItem_label(const base::Value& value, const base::Value& label);
    void initMultiItems_label(const base::Value& value, const base::Value& label);
    // Commits the picks of a multiple choice.
    void selectAction();

    void viewDidLoad() override;
    bool getDataFromServerSuccess(const base::Value& result) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    std::string cellIdentifier() const override { return kCellIdentifier; }
    void decorateCell(ui::TableViewCell& cell, const DKTreeNode& node) override;
    void nodeReply(const DKTreeNodePtr& node, const base::Value& reply) override;
    void willFetch() override { isRoot_ = false; }

private:
    // Writes `entry` and, when given, the display entry into the form below, shows the labels,
    // and closes.
    void commit(const std::string& values, const std::string& labels, bool withDisplayEntry);
    bool isPicked(const std::string& id) const;

    base::Value fieldData_ = base::Value::object();
    std::shared_ptr<ui::View> valueField_;
    base::Value field_ = base::Value::object();
    std::string layoutId_;
    base::Value queryFilter_ = base::Value::array();
    base::Value datas_ = base::Value::object();
    std::string fieldName_;
    bool isRoot_ = false;
    std::vector<std::string> valueBufferArray_;
    std::vector<std::string> labelBufferArray_;
};
