/*
 * Shows a tree handed over in treeData_ as table rows. setTreeData only stores the data until the
 * view loads, then viewDidLoad takes the roots; after load, setTreeData rebuilds the rows at once.
 * Each tapped node either runs its runnable "param"."link" or goes to doAction. A node reply adds
 * children when it has "ns" and otherwise runs its "link".
 */
#include "Classes/MainUI/UIController/List/Tree/TreeViewController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"

namespace {

const DKClassRegistrar<TreeViewController> registeredTreeViewController("TreeViewController",
                                                      [](int style) -> std::shared_ptr<DKViewController> {
                                                          return TreeViewController::initWithStyle(style);
                                                      });

}  // namespace

TreeViewController::TreeViewController(ui::TableViewStyle style) : DKTreeTableController(style) {}

std::shared_ptr<TreeViewController> TreeViewController::initWithStyle(int style) {
    auto screen = std::make_shared<TreeViewController>(style == 1 ? ui::TableViewStyle::Grouped
                                                                  : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void TreeViewController::setTreeData(const base::Value& treeData) {
    treeData_ = treeData;
    // Before the view loads, the data is only stored, and viewDidLoad takes the roots later, so
    // the table is never reloaded before it exists.
    if (isViewLoaded()) takeRoots();
}

void TreeViewController::viewDidLoad() {
    DKTreeTableController::viewDidLoad();
    setTitle(base::textAt(treeData_, "lbl"));
    takeRoots();
}

void TreeViewController::takeRoots() {
    const base::Value* ns = base::arrayAt(treeData_, "ns");
    treeNodes_.setRoots(ns ? *ns : base::Value::array());
    // The nodes live on as the list's; the reply's copy of them goes.
    if (treeData_.is_object()) treeData_.erase("ns");
    reloadData();
    // The warning appears only when setRoots had to drop nodes beyond the list's bound.
    if (treeNodes_.leftNodesOut()) DKTreeNodeList::showTooManyNodes();
}

const base::Value* TreeViewController::runnableLink(const DKTreeNode& node) {
    const base::Value* param = base::dictAt(node.data, "param");
    const base::Value* link = param ? base::dictAt(*param, "link") : nullptr;
    if (!link) return nullptr;
    // A link whose actionType is "empty_url" counts as no link, so the row gets no indicator and
    // its tap falls through to doAction.
    if (base::textAt(*link, "actionType") == "empty_url") return nullptr;
    return link;
}

void TreeViewController::decorateCell(ui::TableViewCell& cell, const DKTreeNode& node) {
    if (runnableLink(node)) cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void TreeViewController::runLink(const base::Value& link) {
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(link, base::Value(), std::nullopt,
                                                                       navigationController());
}

void TreeViewController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= treeNodes_.size()) return;
    const DKTreeNodePtr node = treeNodes_.at(static_cast<std::size_t>(indexPath.row));
    if (const base::Value* link = runnableLink(*node)) {
        // runLink receives its own copy of the link, not a pointer into the node's data.
        const base::Value copy = *link;
        DKErrorManagement::runGuarded([&] { runLink(copy); });
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    doAction(indexPath.row);
}

void TreeViewController::nodeReply(const DKTreeNodePtr& node, const base::Value& reply) {
    // Children take precedence: a reply that carries "ns" never runs its link, even when it also
    // has one.
    if (const base::Value* ns = base::arrayAt(reply, "ns")) {
        if (treeNodes_.setChildren(node, *ns)) reloadData();
        if (treeNodes_.leftNodesOut()) DKTreeNodeList::showTooManyNodes();
        return;
    }
    // A reply with neither "ns" nor a "link" changes nothing.
    if (const base::Value* link = base::dictAt(reply, "link")) runLink(*link);
}
