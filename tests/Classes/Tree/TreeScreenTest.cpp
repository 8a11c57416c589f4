/*
 * Tests TreeViewController, a table that shows a tree whose rows open and close in place.
 * openTree() makes a new controller, hands it the tree's JSON and pushes it, and labels() reads
 * the shown rows' lbl texts in order. A tap on a row opens children that were already sent,
 * fetches them with getNode when only hc says they exist, closes a row that is open, or runs the
 * node's link. The tests check the request bodies, depth, indentation and images, links, replies
 * that arrive out of order or fail, malformed replies, large trees and the cap on nodes.
 */
#include <algorithm>

#include "Classes/MainUI/UIController/List/Tree/TreeViewController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "TreeFixture.h"

namespace tree_test {
namespace {

const char* kDepartments = R"({"lbl":"组织机构","ns":[
    {"id":"hq","nid":"N1","lbl":"总部","hc":true,"ns":[{"id":"fin","lbl":"财务部"},{"id":"hr","lbl":"人事部"}]},
    {"id":"east","nid":"N2","lbl":"华东分公司","hc":true,"ft":[{"fld":"area","type":"1","value":"E"}],
     "param":{"k":"v"}},
    {"id":"west","lbl":"华西分公司","hc":true},
    {"id":"list","lbl":"客户列表","param":{"link":{"actionType":"forward_list","dto":"Customer","lytn":"list"}}},
    {"id":"quiet","lbl":"无操作","hc":false,"param":{"link":{"actionType":"empty_url"}},"ns":[{"id":"q1","lbl":"子"}]}
]})";

class TreeScreenTest : public TreeTest {
protected:
    // Each call makes a new controller and pushes it over the screen already shown.
    std::shared_ptr<TreeViewController> openTree(const char* reply = kDepartments) {
        tree_ = TreeViewController::initWithStyle(0);
        tree_->setTreeData(json(reply));
        push(tree_);
        return tree_;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& n : tree_->treeNodes().rows()) out.push_back(n->text("lbl"));
        return out;
    }
    void tapRow(std::size_t row) { robot().selectRow(0, row); }

    std::shared_ptr<TreeViewController> tree_;
};

TEST_F(TreeScreenTest, NodesOpenInPlaceFetchChildrenOnceAndCloseWithThem) {
    // Every getNode gets this reply, so the grandchild fetch below brings the same two nodes
    // again.
    server_.reply("getNode", testing::FakeServer::Reply::success(
                                 json(R"({"ns":[{"id":"sh","lbl":"上海","hc":true},{"id":"nj","lbl":"南京"}]})")));
    openTree();
    EXPECT_EQ(tree_->title(), "组织机构");
    EXPECT_EQ(labels(), (std::vector<std::string>{"总部", "华东分公司", "华西分公司", "客户列表", "无操作"}));

    tapRow(0);  // children came with the tree: no request
    EXPECT_EQ(labels(), (std::vector<std::string>{"总部", "财务部", "人事部", "华东分公司", "华西分公司", "客户列表", "无操作"}));
    EXPECT_EQ(server_.requestCount(), 0u);

    // With 总部 open, row 3 is 华东分公司, which has no children yet.
    tapRow(3);
    waitForReplies("getNode");
    // The node's param is sent as fp.
    EXPECT_EQ(server_.lastRequest().req,
              json(R"({"nid":"N2","id":"east","ft":[{"fld":"area","type":"1","value":"E"}],"fp":{"k":"v"}})"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"总部", "财务部", "人事部", "华东分公司", "上海", "南京", "华西分公司",
                                                  "客户列表", "无操作"}));
    // 上海 sits at row 4, one stage below 华东分公司 and with its id as fatherId.
    EXPECT_EQ(tree_->treeNodes().at(4)->stage(), 1);
    EXPECT_EQ(tree_->treeNodes().at(4)->text("fatherId"), "east");

    tapRow(4);  // a grandchild fetch, with the defaults for what the node lacks
    waitForReplies("getNode", 2);
    EXPECT_EQ(server_.lastRequest().req, json(R"({"nid":"","id":"sh","ft":[],"fp":{}})"));
    // 上海's fetched child at row 5 is two stages deep.
    EXPECT_EQ(tree_->treeNodes().at(5)->stage(), 2);

    tapRow(3);  // closing takes the grandchildren too
    EXPECT_EQ(labels(), (std::vector<std::string>{"总部", "财务部", "人事部", "华东分公司", "华西分公司", "客户列表", "无操作"}));
    tapRow(3);  // known children: no new request, and the fetched grandchildren are still known
    EXPECT_EQ(server_.requestsFor("getNode").size(), 2u);
    // The seven rows plus the two children of 华东分公司; 上海 comes back closed.
    EXPECT_EQ(labels().size(), 9u);
    EXPECT_TRUE(tree_->treeNodes().at(4)->hasChildrenKey());
}

TEST_F(TreeScreenTest, RowsShowTheirDepthImagesAndWhetherTheyRunAnAction) {
    openTree();
    tapRow(0);
    struct Row {
        std::size_t row;
        double labelX;
        const char* expander;  // "" for no image
        ui::TableViewCellAccessoryType accessory;
    } rows[] = {
        {0, 65, "tree_minus.png", ui::TableViewCellAccessoryType::None},
        {1, 85, "", ui::TableViewCellAccessoryType::None},
        {3, 65, "tree_plus.png", ui::TableViewCellAccessoryType::None},
        {5, 65, "", ui::TableViewCellAccessoryType::DisclosureIndicator},
        {6, 65, "tree_plus.png", ui::TableViewCellAccessoryType::None},  // children sent, though "hc" is false
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        auto cell = tree_->tableView_cellForRowAtIndexPath(*tree_->tableview(), ui::IndexPath{0, static_cast<int>(r.row)});
        EXPECT_EQ(cell->accessoryType(), r.accessory);
        const auto& subs = cell->contentView()->subviews();
        // The expander button, the folder button and the label, in that order.
        ASSERT_EQ(subs.size(), 3u);
        EXPECT_EQ(subs[2]->frame().origin.x, r.labelX);
        auto expander = std::dynamic_pointer_cast<ui::Button>(subs[0]);
        ASSERT_TRUE(expander);
        const auto image = expander->imageForState(ui::ControlState::Normal);
        EXPECT_EQ(image ? image->name() : std::string(), r.expander);
    }
    // A lone node whose hc is false shows the no-child folder image, and tapping it sends no
    // request.
    openTree(R"({"ns":[{"id":"leaf","hc":false}]})");
    tapRow(0);
    auto cell = tree_->tableView_cellForRowAtIndexPath(*tree_->tableview(), ui::IndexPath{0, 0});
    auto folder = std::dynamic_pointer_cast<ui::Button>(cell->contentView()->subviews()[1]);
    EXPECT_EQ(folder->imageForState(ui::ControlState::Normal)->name(), "tree_nochild.png");
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(TreeScreenTest, NodeLinksRunThroughTheDispatcherEmptyOnesOpenTheNode) {
    server_.reply("getListConfig", testing::FakeServer::Reply::error("1", "无此列表"));
    openTree();
    tapRow(4);  // "无操作": its link is empty_url, so it opens like any node
    // The top five rows plus 无操作's one child.
    EXPECT_EQ(labels().size(), 6u);
    // Row 3 is still 客户列表, because the child was added below row 4.
    tapRow(3);
    waitForReplies("getListConfig");
    EXPECT_EQ(server_.lastRequest().req["dto"], "Customer");
    EXPECT_EQ(labels().size(), 6u);  // the row itself did not open
}

TEST_F(TreeScreenTest, ANodeReplyWithALinkRunsItAndLeavesTheNodeClosed) {
    server_.reply("getNode", testing::FakeServer::Reply::success(
                                 json(R"({"link":{"actionType":"forward_list","dto":"Dept","lytn":"list"}})")));
    server_.reply("getListConfig", testing::FakeServer::Reply::error("1", "无此列表"));
    openTree();
    // Row 2 is 华西分公司. Its reply holds a link instead of children.
    tapRow(2);
    waitForReplies("getNode");
    waitForReplies("getListConfig");
    EXPECT_EQ(server_.lastRequest().req["dto"], "Dept");
    // The node gains no children key and stays closed, so a later tap fetches again.
    EXPECT_FALSE(tree_->treeNodes().at(2)->hasChildrenKey());
    EXPECT_EQ(tree_->treeNodes().at(2)->expanded(), "0");
}

// Replies overtaking each other still land under the node that asked for them.
TEST_F(TreeScreenTest, EachNodeReplyOpensTheNodeThatAskedForIt) {
    // Each reply holds one child named after the id that asked, so the rows show which reply
    // landed where.
    server_.on("getNode", [](const Value& req, const testing::FakeServer::RecordedRequest&) {
        const std::string id = req["id"].get<std::string>();
        return testing::FakeServer::Reply::success(Value{{"ns", Value::array({Value{{"id", id + "-1"}, {"lbl", id + "的子"}}})}});
    });
    // Only the first getNode is delayed, so west's reply arrives before east's.
    server_.injectFault("getNode", testing::FakeServer::Faults::delay(0.4), 1);
    openTree();
    tapRow(1);  // east: its reply is slow
    // East's request is waited for before west is tapped, which fixes the order of the two
    // requests.
    robot().waitForRequests(server_, "getNode", 1);
    tapRow(2);  // west
    tapRow(1);  // east again while it is waiting: not asked twice
    waitForReplies("getNode", 2);
    // After the fetches settle, the main run loop is drained so that both replies have put their
    // rows in.
    robot().waitUntil([&] { return tree_->pendingFetches() == 0; });
    base::RunLoop::main().drain();
    EXPECT_EQ(server_.requestsFor("getNode").size(), 2u);
    // Each child sits under its own parent, although the replies arrived in the other order.
    EXPECT_EQ(labels(), (std::vector<std::string>{"总部", "华东分公司", "east的子", "华西分公司", "west的子", "客户列表", "无操作"}));
    EXPECT_EQ(tree_->treeNodes().at(2)->text("fatherId"), "east");
    EXPECT_EQ(tree_->treeNodes().at(4)->text("fatherId"), "west");
}

TEST_F(TreeScreenTest, AFailedFetchIsShownAndTheNodeCanBeAskedAgain) {
    server_.injectFault("getNode", testing::FakeServer::Faults::code("1", "节点不存在"), 1);
    server_.reply("getNode", testing::FakeServer::Reply::success(json(R"({"ns":[{"id":"w1","lbl":"成都"}]})")));
    openTree();
    tapRow(2);
    waitForReplies("getNode");
    EXPECT_EQ(alertMessage(), "节点不存在");
    // The failed fetch leaves the five top rows as they were.
    EXPECT_EQ(labels().size(), 5u);
    ui::AlertView::removeAll();
    tapRow(2);
    waitForReplies("getNode", 2);
    // The second tap fetches again and opens the node with its one child.
    EXPECT_EQ(labels().size(), 6u);
}

// Replies the server should not send are skipped or shown as a plain tree, never a crash.
TEST_F(TreeScreenTest, BadRepliesGiveAnEmptyOrPartialTree) {
    struct Case {
        const char* tree;
        std::size_t rows;
    } cases[] = {
        {R"({"lbl":"T"})", 0},
        {R"({"lbl":"T","ns":"x"})", 0},
        {R"({"lbl":["odd"],"ns":[1,null,{"lbl":{"a":1}},{"hc":true},[]]})", 2},
        {R"([1,2])", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        openTree(c.tree);
        EXPECT_EQ(tree_->treeNodes().size(), c.rows);
        // Each case's screen is popped before the next one opens.
        nav_->popViewController(false);
        robot().advance(1);
    }
    // A node without any id is still fetched, with empty texts.
    server_.reply("getNode", testing::FakeServer::Reply::success(json(R"({"ns":[{"lbl":"child"}],"extra":1})")));
    openTree(R"({"lbl":"T","ns":[{"lbl":"no id","hc":true}]})");
    tapRow(0);
    waitForReplies("getNode");
    EXPECT_EQ(server_.lastRequest().req, json(R"({"nid":"","id":"","ft":[],"fp":{}})"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"no id", "child"}));
}

TEST_F(TreeScreenTest, ANodeWithAThousandChildrenOpensAndTenThousandRowsLoad) {
    Value big = Value{{"lbl", "T"}, {"ns", Value::array()}};
    Value children = Value::array();
    for (int i = 0; i < 1000; ++i) children.push_back(Value{{"id", "c" + std::to_string(i)}, {"lbl", "子" + std::to_string(i)}});
    big["ns"].push_back(Value{{"id", "root"}, {"lbl", "根"}, {"ns", children}});
    for (int i = 0; i < 10000; ++i) big["ns"].push_back(Value{{"id", std::to_string(i)}, {"lbl", std::to_string(i)}});
    // One node with a thousand children, followed by ten thousand plain rows.
    openTree(base::toJson(big).c_str());
    EXPECT_EQ(tree_->treeNodes().size(), 10001u);
    tapRow(0);
    EXPECT_EQ(tree_->treeNodes().size(), 11001u);
    // Positions count from 0, so the last of 11001 rows is at 11000.
    EXPECT_EQ(tree_->treeNodes().at(11000)->text("position"), "11000");
    EXPECT_TRUE(robot().hasText("子0"));
    // Tapping the open root closes it and removes its thousand children.
    tapRow(0);
    EXPECT_EQ(tree_->treeNodes().size(), 10001u);
}

// A reply of more nodes than anyone can browse keeps the first DKTreeNodeList::maxNodes() and
// says so, whether it is the tree or a node's children. The cap is lowered, so that a reply past
// it is small.
TEST_F(TreeScreenTest, TooManyNodesAreCutWithABox) {
    DKTreeNodeList::setMaxNodes(2000);
    // 2005 nodes, five more than the cap.
    const std::size_t over = DKTreeNodeList::maxNodes() + 5;
    std::string many = "[";
    // Empty objects are enough, since only the count matters.
    for (std::size_t i = 0; i < over; ++i) many += i ? ",{}" : "{}";
    many += "]";

    openTree((R"({"lbl":"T","ns":)" + many + "}").c_str());
    EXPECT_EQ(tree_->treeNodes().size(), DKTreeNodeList::maxNodes());
    EXPECT_EQ(alertMessage(), DKTreeNodeList::kTooManyNodesMessage);
    ui::AlertView::removeAll();
    nav_->popViewController(false);
    robot().advance(1);

    // The child level is sent as raw JSON text in the server's envelope of code, msg and res.
    server_.reply("getNode", testing::FakeServer::Reply::text(R"({"code":"0","msg":"","res":{"ns":)" + many + "}}",
                                                               "application/json;charset=UTF-8"));
    openTree(R"({"lbl":"T","ns":[{"id":"a","lbl":"甲","hc":true}]})");
    // A tree under the cap raises no alert.
    EXPECT_EQ(alertMessage(), "");
    tapRow(0);
    waitForReplies("getNode");
    // The one top row plus the capped children.
    EXPECT_EQ(tree_->treeNodes().size(), 1 + DKTreeNodeList::maxNodes());
    EXPECT_EQ(alertMessage(), DKTreeNodeList::kTooManyNodesMessage);
}

}  // namespace
}  // namespace tree_test
