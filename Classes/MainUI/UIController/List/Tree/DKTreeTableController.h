#pragma once
// DKTreeTableController: what the tree browser (TreeViewController) and the tree picker
// (TreeLookupController) share: a table of 32-point rows over a DKTreeNodeList, each row with an
// expander button, a folder button and the node's label indented by its depth, and nodes that
// open, close or fetch their children ("getNode") when tapped.
//
// Each node fetch carries its own node: a reply opens the node that asked for it, whatever was
// tapped meanwhile, and a node already waiting for its children is not asked for again. The node
// tapped last is `treeNodePosition`.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/List/Tree/DKTreeNodeList.h"

class DKTreeTableController : public DKTableViewController {
public:
    static constexpr double kRowHeight = 32;
    static constexpr const char* kHelpPage = "/iphone/help/chapter06.html";

    explicit DKTreeTableController(ui::TableViewStyle style);

    const base::Value& treeData() const { return treeData_; }
    const DKTreeNodeList& treeNodes() const { return treeNodes_; }
    const DKTreeNodePtr& treeNodePosition() const { return treeNodePosition_; }
    // Node fetches still waiting for their reply.
    std::size_t pendingFetches() const { return requests_.size(); }

    void viewDidLoad() override;

    // Opens, closes or fetches the node of `row`.
    void doAction(int row);
    // Takes the descendants of the node of `row` off the list.
    void removeChildTreeNodes(int row);
    void selectCancelAction();

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;

protected:
    class NodeRequest;
    virtual std::string cellIdentifier() const = 0;
    // The accessory of a row (disclosure in the browser, checkmark in the picker).
    virtual void decorateCell(ui::TableViewCell& cell, const DKTreeNode& node) = 0;
    // A node reply for `node`.
    virtual void nodeReply(const DKTreeNodePtr& node, const base::Value& reply) = 0;
    virtual void willFetch() {}
    void fetch(const DKTreeNodePtr& node);
    void requestFinished(const NodeRequest* request);

    base::Value treeData_;
    DKTreeNodeList treeNodes_;
    DKTreeNodePtr treeNodePosition_;
    std::vector<std::shared_ptr<NodeRequest>> requests_;
};
