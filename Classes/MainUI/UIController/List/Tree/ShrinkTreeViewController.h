#pragma once
// ShrinkTreeViewController: the collapsible tree, browsed one level at a time. The level's nodes
// are a grid of tabs; above them a breadcrumb headed "顶级" shows the levels entered, and a level
// may ask for a search field (initials of the titles) and a label. A node with children opens its
// level, fetched with "getNode" the first time and from the screen's node store afterwards; any
// other node runs its "param"."link" through the dispatcher.
//
// A record here is a node's summary from the store ({"id": stored id, "fatherId", "lbl", "hc"}).
// The breadcrumb keeps the very records that were chosen, so choosing one of its tabs finds its
// place in the path by identity. A fetched level is stored under the node that asked for it, and
// shown only while that node is still the current one.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/Tree/DKTabViews.h"
#include "Classes/MainUI/UIController/List/Tree/DKTreeNodeList.h"
#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeDataBase.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"

class ShrinkTreeViewController : public DKViewController, public DKTreeScreen, public DKTabBarDelegate {
public:
    using Record = std::shared_ptr<const base::Value>;

    static constexpr const char* kTopTitle = "顶级";
    static constexpr const char* kSearchPlaceholder = "请输入字母、数字或汉字首字母";
    static constexpr int kBreadcrumbTag = -2;
    static constexpr int kControlsTag = -4554;
    static constexpr int kSearchFieldTag = -1;
    static constexpr int kLevelLabelTag = -2;
    static constexpr int kGridTag = -1;
    static constexpr double kBreadcrumbHeight = 44;

    ShrinkTreeViewController();
    ~ShrinkTreeViewController() override;
    static std::shared_ptr<ShrinkTreeViewController> create();
    std::string className() const override { return "ShrinkTreeViewController"; }

    void setTreeData(const base::Value& treeData) override { treeData_ = treeData; }
    const base::Value& treeData() const { return treeData_; }
    // The current node: null at the top level.
    const Record& treeNodePosition() const { return treeNodePosition_; }
    // The records of the current level, in stored order.
    const std::vector<Record>& curArray() const { return curArray_; }
    // The breadcrumb path after "顶级".
    const std::vector<Record>& selectedArray() const { return selectedArray_; }
    // The records the grid shows (the level, or the part the search leaves).
    const std::vector<Record>& shownRecords() const { return shownRecords_; }
    ShrinkTreeDataBase* shrinkTreeDataBase() const { return store_.get(); }
    const std::shared_ptr<DKTabGrid>& tabBarTreeNodes() const { return grid_; }
    const std::shared_ptr<DKTabStrip>& tabBarHeader() const { return breadcrumb_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void tabBar_tabSelected(ui::View& bar, std::size_t index) override;
    void onSelectedTreeNode(const Record& node);
    void doAction();
    // Shows the current node's level, first storing the reply's nodes when `insertFlag` is true.
    void treeDataSet_insertFlag(const base::Value& reply, bool insertFlag);
    void checkAndAddControl();
    void onSearchTreeNode(const std::string& text);
    static std::string firstAlphabet(const std::string& text);

    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

private:
    class NodeRequest;
    void finish(const NodeRequest* request);
    void nodeReply(const Record& node, const base::Value& reply);
    void showTop();
    void setGridRecords(std::vector<Record> records);
    void fitGrid();
    void addTabBarHeader();
    void runLink(const base::Value& link);
    std::vector<Record> recordsUnder(const std::string& fatherId);
    // Stores a level's nodes under `fatherId`, at most DKTreeNodeList::maxNodes() of them.
    void storeLevel(const base::Value& nodes, const std::string& fatherId);
    double top() const;

    base::Value treeData_ = base::Value::object();
    Record treeNodePosition_;
    std::vector<Record> curArray_;
    std::vector<Record> selectedArray_;
    std::vector<Record> shownRecords_;
    std::unique_ptr<ShrinkTreeDataBase> store_;
    std::shared_ptr<DKTabStrip> breadcrumb_;
    std::shared_ptr<DKTabGrid> grid_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<NodeRequest>> requests_;
};
