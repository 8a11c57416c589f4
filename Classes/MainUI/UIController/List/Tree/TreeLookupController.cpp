/*
 * Runs the tree picker of a lookup field. It registers a factory by name, requests the whole tree
 * with getTree, and turns the reply's "ns" into the table's root rows. Each node reply's children
 * are merged into the table in place. A tapped row whose node is not marked "es" goes to doAction.
 * A marked node is picked: for a single choice the pick commits at once, and for a multiple choice
 * it toggles a checkmark and waits for "确定", which calls selectAction. isRoot_ is true while the
 * tree request is the latest one, and willFetch clears it before a node fetch.
 */
#include "Classes/MainUI/UIController/List/Tree/TreeLookupController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

namespace {

// The factory gets its table style as an int; style 1 gives a grouped table and any other value
// gives a plain one.
const DKClassRegistrar<TreeLookupController> registeredTreeLookupController("TreeLookupController",
                                                        [](int style) -> std::shared_ptr<DKViewController> {
                                                            return TreeLookupController::initWithStyle(style);
                                                        });

}  // namespace

TreeLookupController::TreeLookupController(ui::TableViewStyle style) : DKTreeTableController(style) {}

std::shared_ptr<TreeLookupController> TreeLookupController::initWithStyle(int style) {
    auto screen = std::make_shared<TreeLookupController>(style == 1 ? ui::TableViewStyle::Grouped
                                                                    : ui::TableViewStyle::Plain);
    // The table is attached to the new screen before the screen is handed out, so callers always
    // get a screen that already has its table.
    screen->attachTable();
    return screen;
}

void TreeLookupController::viewDidLoad() {
    DKTreeTableController::viewDidLoad();
    // Only a multiple choice needs a confirm button, because a single choice commits on the tap
    // itself.
    if (isMultiSelect()) rightBarButton_withStyle_selector("确定", 2, &TreeLookupController::selectAction);
    // Seeds the picks from the field, so rows that are already chosen show checkmarks when
    // decorateCell draws them.
    initChoiceFromField();
}

void TreeLookupController::getDataFromServer() {
    isRoot_ = true;
    // A filter that is not an array is sent as an empty array. The screen itself is the delegate
    // that receives the tree.
    DravikServerDAO::sharedInstance().getTreeAsync_queryFilter_delegate(
        base::Value(layoutName_), queryFilter_.is_array() ? queryFilter_ : base::Value::array(),
        std::static_pointer_cast<TreeLookupController>(shared_from_this()));
}

bool TreeLookupController::getDataFromServerSuccess(const base::Value& result) {
    // Node replies come back to their own request; this is the tree.
    DKErrorManagement::runGuarded([&] {
        // A reply that is not an object becomes an empty object, which leaves a blank title and no
        // rows.
        treeData_ = result.is_object() ? result : base::Value::object();
        setTitle(base::textAt(treeData_, "lbl"));
        const base::Value* ns = base::arrayAt(treeData_, "ns");
        treeNodes_.setRoots(ns ? *ns : base::Value::array());
        treeData_.erase("ns");  // the nodes live on as the list's
        reloadData();
        if (treeNodes_.leftNodesOut()) DKTreeNodeList::showTooManyNodes();
    });
    return true;
}

void TreeLookupController::nodeReply(const DKTreeNodePtr& node, const base::Value& reply) {
    const base::Value* ns = base::arrayAt(reply, "ns");
    // A missing "ns" counts as no children. The table reloads only when setChildren reports a
    // change.
    if (treeNodes_.setChildren(node, ns ? *ns : base::Value::array())) reloadData();
    if (treeNodes_.leftNodesOut()) DKTreeNodeList::showTooManyNodes();
}

void TreeLookupController::decorateCell(ui::TableViewCell& cell, const DKTreeNode& node) {
    if (choice_.contains(node.text("id"))) cell.setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
}

void TreeLookupController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) {
    // Taps on rows outside the node list are ignored.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= treeNodes_.size()) return;
    const DKTreeNodePtr node = treeNodes_.at(static_cast<std::size_t>(indexPath.row));
    // A node without a true "es" cannot be picked, so its tap is handed to doAction.
    if (!base::boolAt(node->data, "es")) {
        doAction(indexPath.row);
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    const std::string id = node->text("id");
    const std::string label = node->text("lbl");
    if (!isMultiSelect()) {
        // chooseOnly replaces every earlier pick, and the commit then runs under runGuarded.
        choice_.chooseOnly(id, label);
        tableView.deselectRowAtIndexPath(indexPath, true);
        DKErrorManagement::runGuarded([&] { commitChoice(*this, Commit{nullptr, false, false}); });
        return;
    }
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // toggle returns whether the id is picked afterwards. If the row's cell is not on screen, only
    // choice_ changes, and decorateCell shows the tick once the row is drawn again.
    const bool picked = choice_.toggle(id, label);
    if (cell)
        cell->setAccessoryType(picked ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void TreeLookupController::selectAction() {
    DKErrorManagement::runGuarded([&] { commitChoice(*this, Commit{nullptr, true, false}); });
}
