/*
 * Drives ShrinkTreeViewController, a screen that shows one level of a tree at a time as a grid of
 * tabs under a header of breadcrumbs, against a fake server. open() builds a fresh controller,
 * hands it the top level's JSON and pushes it. shown() and path() read back the grid titles and
 * the crumb titles. Tapping a tab that has children asks getNode for that level and adds a crumb,
 * tapping a leaf runs its link, and tapping a crumb goes back to that level. The tests check the
 * request bodies, the per-screen store that keeps fetched levels, the controls above the grid,
 * failed fetches, and odd or very large levels.
 */
#include <filesystem>

#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeViewController.h"
#include "Platform/UI/Label.h"
#include "TreeFixture.h"

namespace tree_test {
namespace {

// 中国 carries nid, ft and param so that its request body can be checked, and ABC公司 gives the
// initials search a Latin label. 外链 is a leaf whose link forwards to a list, and 空 has an
// empty_url link. The level's prop asks for the search field.
const char* kTop = R"({"lbl":"组织","prop":{"search":1},"ns":[
    {"lbl":"中国","nid":"N","id":"cn","hc":true,"ft":[{"fld":"f","type":"1","value":"v"}],"param":{"p":1}},
    {"lbl":"ABC公司","nid":"N","id":"abc","hc":true},
    {"lbl":"外链","id":"out","hc":false,"param":{"link":{"actionType":"forward_list","dto":"Customer","lytn":"list"}}},
    {"lbl":"空","id":"none","param":{"link":{"actionType":"empty_url"}}}
]})";

class ShrinkTreeTest : public TreeTest {
protected:
    // Each call builds a new controller and pushes it over whatever is already on the stack, so
    // screen_ always names the topmost screen.
    void open(const char* tree = kTop) {
        screen_ = ShrinkTreeViewController::create();
        screen_->setTreeData(json(tree));
        push(screen_);
    }
    // The titles in the grid for the current level, in the order the level lists them.
    std::vector<std::string> shown() const { return screen_->tabBarTreeNodes()->tabItems(); }
    // The crumb titles; the first one is always "顶级" for the top level.
    std::vector<std::string> path() const { return screen_->tabBarHeader()->tabItems(); }
    // Taps the shown grid tab titled `title`, as a finger would.
    void tapTab(const std::string& title) {
        // The tab's index in the shown titles picks its rect. After a search this index differs
        // from the node's place in the level.
        const auto& grid = screen_->tabBarTreeNodes();
        const auto& items = grid->tabItems();
        const auto it = std::find(items.begin(), items.end(), title);
        // ASSERT only leaves this helper, so the calling test keeps running after the failure,
        // with the title in the message.
        ASSERT_NE(it, items.end()) << title;
        const ui::Rect r = grid->rectForTab(static_cast<std::size_t>(it - items.begin()));
        // Converting to a null view gives window coordinates, which tapAt expects; the tap lands
        // at the middle of the tab.
        robot().tapAt(grid->convertPointTo(ui::Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, nullptr));
    }
    void tapCrumb(const std::string& title) { robot().tap(title); }
    // The height of the view that holds the search field and the label; the cases below expect 0
    // when the level's prop asks for neither.
    double controlsHeight() {
        return screen_->clientView()->viewWithTag(ShrinkTreeViewController::kControlsTag)->frame().height();
    }

    std::shared_ptr<ShrinkTreeViewController> screen_;
};

TEST_F(ShrinkTreeTest, LevelsOpenFromTheServerOnceAndFromTheStoreAfterwards) {
    // A getNode for cn returns 上海, which has children, and 北京; any other id gets the single child
    // 浦东.
    server_.on("getNode", [](const Value& req, const testing::FakeServer::RecordedRequest&) {
        if (req["id"] == "cn")
            return testing::FakeServer::Reply::success(json(R"({"ns":[{"lbl":"上海","id":"sh","hc":true},{"lbl":"北京","id":"bj"}]})"));
        return testing::FakeServer::Reply::success(json(R"({"ns":[{"lbl":"浦东","id":"pd"}]})"));
    });
    open();
    // The screen title comes from the tree's lbl, and the level's tabs keep the order of its ns.
    EXPECT_EQ(screen_->title(), "组织");
    EXPECT_EQ(path(), std::vector<std::string>{"顶级"});
    EXPECT_EQ(shown(), (std::vector<std::string>{"中国", "ABC公司", "外链", "空"}));

    tapTab("中国");
    waitForReplies("getNode");
    // The node's nid, id and ft go out as they are, and its param is sent as fp.
    EXPECT_EQ(server_.lastRequest().req, json(R"({"nid":"N","id":"cn","ft":[{"fld":"f","type":"1","value":"v"}],"fp":{"p":1}})"));
    EXPECT_EQ(path(), (std::vector<std::string>{"顶级", "中国"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"上海", "北京"}));

    tapTab("上海");
    waitForReplies("getNode", 2);
    // 上海 has no nid, ft or param, so the body carries "", [] and {} in their place.
    EXPECT_EQ(server_.lastRequest().req, json(R"({"nid":"","id":"sh","ft":[],"fp":{}})"));
    EXPECT_EQ(path(), (std::vector<std::string>{"顶级", "中国", "上海"}));
    EXPECT_EQ(shown(), std::vector<std::string>{"浦东"});

    tapCrumb("上海");  // the last crumb: the same level again, the path kept
    EXPECT_EQ(path(), (std::vector<std::string>{"顶级", "中国", "上海"}));
    tapCrumb("中国");  // a middle crumb cuts the path after it
    EXPECT_EQ(path(), (std::vector<std::string>{"顶级", "中国"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"上海", "北京"}));
    tapCrumb("顶级");
    EXPECT_EQ(path(), std::vector<std::string>{"顶级"});
    // At the top level treeNodePosition() is falsy.
    EXPECT_FALSE(screen_->treeNodePosition());
    tapTab("中国");
    EXPECT_EQ(shown(), (std::vector<std::string>{"上海", "北京"}));
    EXPECT_EQ(server_.requestsFor("getNode").size(), 2u);  // from the store
}

TEST_F(ShrinkTreeTest, ALeafRunsItsLinkAndAnEmptyLinkDoesNothing) {
    // The forwarded list fails with an error, so the link only has to produce its request.
    server_.reply("getListConfig", testing::FakeServer::Reply::error("1", "无此列表"));
    open();
    tapTab("空");
    // The condition never holds, so this simply waits 0.2 s for any request the empty link might
    // send; none may arrive.
    robot().waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(server_.requestCount(), 0u);
    tapTab("外链");
    waitForReplies("getListConfig");
    EXPECT_EQ(server_.lastRequest().req["dto"], "Customer");
    // Running a leaf's link adds no crumb.
    EXPECT_EQ(path(), std::vector<std::string>{"顶级"});
}

TEST_F(ShrinkTreeTest, TheSearchFiltersByInitialsAndAShownTabOpensItsOwnNode) {
    // Every getNode gets the same one-child level, because only the request's id is checked.
    server_.reply("getNode", testing::FakeServer::Reply::success(json(R"({"ns":[{"lbl":"甲","id":"j"}]})")));
    open();
    // The search field sits inside the controls view under its own tag; the cast gives null if
    // that view is not a text field.
    auto field = std::dynamic_pointer_cast<ui::TextField>(screen_->clientView()->viewWithTag(ShrinkTreeViewController::kControlsTag)
                                                              ->viewWithTag(ShrinkTreeViewController::kSearchFieldTag));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), "请输入字母、数字或汉字首字母");
    // Lower-case letters match the initials of the Chinese labels, and Latin letters match in
    // either case. "x" matches nothing, and empty text brings back the whole level.
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    } cases[] = {
        {"z", {"中国"}}, {"zg", {"中国"}}, {"ab", {"ABC公司"}}, {"A", {"ABC公司"}}, {"x", {}}, {"", {"中国", "ABC公司", "外链", "空"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        robot().tap(field);
        // Ten deletions clear anything the previous case typed, since the longest case is two
        // letters.
        robot().deleteBackward(10);
        if (*c.typed) robot().type(c.typed);
        EXPECT_EQ(shown(), c.shown);
    }
    // The loop ends with an empty field, so typing "ab" leaves only ABC公司 shown.
    robot().type("ab");
    tapTab("ABC公司");  // the first shown tab is ABC公司, not the first of the level
    waitForReplies("getNode");
    // The id abc proves that the tab opened the node that is shown, not the level's first node 中国.
    EXPECT_EQ(server_.lastRequest().req["id"], "abc");
}

TEST_F(ShrinkTreeTest, ALevelsPropShowsTheSearchFieldAndTheLabelAboveTheGrid) {
    struct Case {
        const char* prop;
        double height;
    } cases[] = {
        {R"({"search":1,"label":"请选择"})", 55},
        {R"({"search":1})", 35},
        {R"({"label":"请选择"})", 30},
        {R"({})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prop);
        // In each round the child level brings the case's prop, and the top level brings none.
        server_.reply("getNode", testing::FakeServer::Reply::success(
                                     Value{{"ns", json(R"([{"lbl":"x","id":"x"}])")}, {"prop", json(c.prop)}}));
        open(R"({"lbl":"T","ns":[{"lbl":"a","id":"a","hc":true}]})");
        // The top tree has no prop, so its controls take no height.
        EXPECT_EQ(controlsHeight(), 0);
        tapTab("a");
        waitForReplies("getNode");
        EXPECT_EQ(controlsHeight(), c.height);
        // The label text appears only when the prop has a label.
        EXPECT_EQ(robot().hasText("请选择"), std::string(c.prop).find("label") != std::string::npos);
        // The grid's scroll view starts right below the controls, whatever height they take.
        EXPECT_EQ(screen_->scrollView()->frame().origin.y,
                  screen_->clientView()->viewWithTag(ShrinkTreeViewController::kControlsTag)->frame().origin.y + c.height);
        // Popping and advancing the clock removes the screen before the next round, and clearing
        // the recorded requests makes each round start with none.
        nav_->popViewController(false);
        robot().advance(1);
        server_.clearRequests();
    }
}

TEST_F(ShrinkTreeTest, AFailedFetchIsShownAndTheSameTabCanBeTappedAgain) {
    // Only the first getNode fails, with this message, and the reply on the next line answers
    // later calls.
    server_.injectFault("getNode", testing::FakeServer::Faults::code("1", "取不到"), 1);
    server_.reply("getNode", testing::FakeServer::Reply::success(json(R"({"ns":[{"lbl":"甲","id":"j"}]})")));
    open();
    tapTab("中国");
    waitForReplies("getNode");
    EXPECT_EQ(alertMessage(), "取不到");
    // A failed fetch adds no crumb, so the same tab can be tapped again.
    EXPECT_EQ(path(), std::vector<std::string>{"顶级"});
    ui::AlertView::removeAll();
    tapTab("中国");
    waitForReplies("getNode", 2);
    EXPECT_EQ(shown(), std::vector<std::string>{"甲"});
}

// A level that names itself among its children, labels that are no text, nodes without ids and
// a very large level: all shown, none of them a crash or a hang.
TEST_F(ShrinkTreeTest, OddLevelsAreShownAsTheyCome) {
    // The loop node returns itself, a bare 7 and a numeric label. The expected grid drops the 7
    // and shows the number as text. Any other id gets ten thousand children with numeric ids.
    server_.on("getNode", [](const Value& req, const testing::FakeServer::RecordedRequest&) {
        if (req["id"] == "loop")  // the node itself comes back as its own child
            return testing::FakeServer::Reply::success(json(R"({"ns":[{"lbl":"环","nid":"N","id":"loop","hc":true},7,{"lbl":3}]})"));
        Value big = Value::array();
        for (int i = 0; i < 10000; ++i) big.push_back(Value{{"lbl", "n" + std::to_string(i)}, {"id", i}});
        return testing::FakeServer::Reply::success(Value{{"ns", big}});
    });
    // A null label is shown as "<null>".
    open(R"({"lbl":"T","ns":[{"lbl":"环","nid":"N","id":"loop","hc":true},{"lbl":"大","id":"big","hc":true},{"lbl":null}]})");
    EXPECT_EQ(shown(), (std::vector<std::string>{"环", "大", "<null>"}));
    tapTab("环");
    waitForReplies("getNode");
    EXPECT_EQ(shown(), (std::vector<std::string>{"环", "3"}));
    tapTab("环");  // its level is in the store now: shown again, one crumb deeper
    EXPECT_EQ(path(), (std::vector<std::string>{"顶级", "环", "环"}));
    tapCrumb("顶级");
    tapTab("大");
    // The 10000-node level is waited for in two steps: first its request, then until curArray
    // holds all of it, since the rows can arrive after the reply.
    robot().waitForRequests(server_, "getNode", 2);
    robot().waitUntil([&] { return screen_->curArray().size() == 10000; });
    EXPECT_EQ(shown().size(), 10000u);
    EXPECT_EQ(shown().back(), "n9999");
}

TEST_F(ShrinkTreeTest, EveryScreenKeepsItsOwnStoreAndItsFileGoesWithIt) {
    open();
    auto first = screen_;
    // The first screen's store lives in its own file; its path is kept here so it can be checked
    // once the second screen is gone.
    const std::string firstPath = first->shrinkTreeDataBase()->path();
    open(R"({"lbl":"二","ns":[{"lbl":"乙","id":"y"}]})");
    EXPECT_NE(screen_->shrinkTreeDataBase()->path(), firstPath);
    const std::string secondPath = screen_->shrinkTreeDataBase()->path();
    // The first screen's store still returns four nodes for this tag, the size of kTop's level.
    EXPECT_EQ(first->shrinkTreeDataBase()->getTreeNodeDatas_withTag("000000", false).size(), 4u);
    nav_->popViewController(false);
    // The navigation stack and screen_ are the references the test holds to the second screen;
    // both are dropped before the clock advances.
    screen_.reset();
    robot().advance(1);
    EXPECT_FALSE(std::filesystem::exists(secondPath));
    // The first screen is still on the stack, so its file stays.
    EXPECT_TRUE(std::filesystem::exists(firstPath));
}

}  // namespace
}  // namespace tree_test
