#pragma once
// TreeViewController: the tree browser that a "forward_tree" action opens with the tree in hand
// ({"lbl": title, "ns": top-level nodes}). Nodes open and close in place, children the server did
// not send come with "getNode"; a node whose "param"."link" is a runnable action (anything but
// "empty_url") shows a disclosure indicator and runs it through the dispatcher when its row is
// chosen. A node reply may carry a "link" instead of children, which then runs.
#include <memory>
#include <string>

#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/UIController/List/Tree/DKTreeTableController.h"

class TreeViewController : public DKTreeTableController, public DKTreeScreen {
public:
    static constexpr const char* kCellIdentifier = "TreeViewCellIdentifier";

    explicit TreeViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<TreeViewController> initWithStyle(int style);
    std::string className() const override { return "TreeViewController"; }

    void setTreeData(const base::Value& treeData) override;
    void viewDidLoad() override;

    // The node's runnable link, or null.
    static const base::Value* runnableLink(const DKTreeNode& node);

    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    std::string cellIdentifier() const override { return kCellIdentifier; }
    void decorateCell(ui::TableViewCell& cell, const DKTreeNode& node) override;
    void nodeReply(const DKTreeNodePtr& node, const base::Value& reply) override;

private:
    // The reply's top level becomes the rows (a bounded number of them).
    void takeRoots();
    void runLink(const base::Value& link);
};
