#pragma once
// TreeLookupController: the tree picker of a form field whose lookup type is "2". It asks for the
// tree itself ("getTree" with the field's "lplyt" and filter), opens nodes as the browser does,
// and lets the user pick nodes whose "es" is true: one, which commits at once and closes, or
// several when the field's type is "U", ticked and committed with "确定".
//
// The field's current value and label fill the picks when the view loads. A commit writes the
// picked ids (joined with ",") as the entry's "value" and their labels as "lbl", shows the labels
// in the field's value widget, and for a multiple pick also stores {"value": labels} as
// "__"+field; the form below receives both in the field's own write (DKFieldWriteTarget), and no
// back-fill or formula call. "返回" closes without writing.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/MainUI/UIController/List/Tree/DKTreeTableController.h"

class TreeLookupController : public DKTreeTableController, public DKLookupScreen {
public:
    static constexpr const char* kCellIdentifier = "TreeLookupCellIdentifier";

    explicit TreeLookupController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<TreeLookupController> initWithStyle(int style);
    std::string className() const override { return "TreeLookupController"; }

    // ---- set-up (DKLookupScreen), in this order; then pushed and getDataFromServer ----
    void setQueryFilter(const base::Value& filter) override { queryFilter_ = filter; }
    void setPage(int) override {}
    void getDataFromServer() override;

    const std::string& layoutId() const { return layoutName_; }
    bool isRoot() const { return isRoot_; }
    void setIsRoot(bool on) { isRoot_ = on; }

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
    base::Value queryFilter_ = base::Value::array();
    bool isRoot_ = false;
};
