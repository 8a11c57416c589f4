/*
 * Tests TreeLookupController, a picker pushed over an edit form that loads a tree with getTree and
 * writes the chosen node or nodes back into the form's data and into a label widget. open() wires
 * the picker the way a form field would: entry, field name and type, layout id, query filter and
 * the form's data. It then starts the fetch and waits for the tree. With type "3" a tap picks one
 * node at once; with type "U" taps toggle ticks and "确定" commits them. The tests cover the
 * request, the first ticks, nodes that open instead of being picked, the texts written back, and
 * leaving without writing.
 */
#include "Classes/MainUI/UIController/List/Tree/TreeLookupController.h"
#include "Platform/UI/Label.h"
#include "TreeFixture.h"
#include "../Lookup/LookupFixture.h"

namespace tree_test {
namespace {

// The lookup tests' stand-in for the edit form: keeps a record's "data" and takes what the lookup
// writes back (and records back-fills, were there any).
using BackFillForm = lookup_test::StandInForm;

// A and B are pickable, and C is pickable through the string "1". 分组 cannot be picked but has
// children, so a tap on it fetches them.
const char* kTree = R"({"lbl":"部门","ns":[
    {"id":"a","lbl":"A","es":true},
    {"id":"b","lbl":"B","es":true},
    {"id":"grp","lbl":"分组","es":false,"hc":true},
    {"id":"c","lbl":"C","es":"1"}
]})";

class TreeLookupTest : public TreeTest {
protected:
    // Opens the picker for field "dept" of type `type` whose entry is `entry`, over the test form.
    void open(const char* type, const Value& entry) {
        // The replies are set again in each open(), so the loop of cases can open the picker many
        // times.
        server_.reply("getTree", testing::FakeServer::Reply::success(json(kTree)));
        // The group's child G1 can be picked.
        server_.reply("getNode", testing::FakeServer::Reply::success(json(R"({"ns":[{"id":"g1","lbl":"G1","es":true}]})")));
        form_ = std::make_shared<BackFillForm>();
        // The form's data holds the entry under the field's name.
        form_->setData(Value{{"dept", entry}});
        push(form_);
        // The widget stands for the form's value field and receives the chosen labels as its text.
        widget_ = ui::Label::create(ui::Rect{0, 0, 100, 20});
        lookup_ = TreeLookupController::initWithStyle(0);
        lookup_->setFieldData(entry);
        lookup_->setValueField(widget_);
        lookup_->setField(Value{{"name", "dept"}, {"type", type}});
        lookup_->setLayoutId("DeptTree");
        lookup_->setQueryFilter(json(R"([{"fld":"org","type":"1","value":"X"}])"));
        lookup_->setDatas(form_->data());
        lookup_->setFieldName("dept");
        push(lookup_);
        // The fetch starts only after the push, and open() returns once the tree has arrived.
        lookup_->getDataFromServer();
        waitForReplies("getTree");
    }
    bool isOpen() const { return nav_->topViewController() == lookup_; }
    // Asks the controller for the cell at that row and reads whether it shows a checkmark.
    bool checked(std::size_t row) {
        auto cell = lookup_->tableView_cellForRowAtIndexPath(*lookup_->tableview(), ui::IndexPath{0, static_cast<int>(row)});
        return cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
    }

    std::shared_ptr<BackFillForm> form_;
    std::shared_ptr<ui::Label> widget_;
    std::shared_ptr<TreeLookupController> lookup_;
};

TEST_F(TreeLookupTest, AsksForItsTreeAndPicksOneNodeAtOnce) {
    open("3", json(R"({"value":"a","lbl":"A"})"));
    // The request sends the layout id as id and the query filter as ft.
    EXPECT_EQ(server_.lastRequest().req, json(R"({"id":"DeptTree","ft":[{"fld":"org","type":"1","value":"X"}]})"));
    EXPECT_EQ(lookup_->title(), "部门");
    // Row A is ticked because the entry's value is "a".
    EXPECT_TRUE(checked(0));
    EXPECT_FALSE(checked(1));
    // A single pick has no "确定" button.
    EXPECT_FALSE(robot().query(testing::Robot::isButtonTitled("确定")));

    // Picking B closes the picker at once and writes both value and lbl.
    robot().selectRow(0, 1);
    robot().advance(1);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(form_->data()["dept"], json(R"({"value":"b","lbl":"B"})"));
    EXPECT_EQ(form_->written(), std::vector<std::string>{"dept"});  // no "__" entry for a single pick
    EXPECT_EQ(widget_->text(), "B");
}

TEST_F(TreeLookupTest, ANodeThatCannotBePickedOpensInstead) {
    open("3", Value::object());
    // Row 2 is 分组, which cannot be picked, so it fetches its children instead of closing.
    robot().selectRow(0, 2);
    waitForReplies("getNode");
    EXPECT_TRUE(isOpen());
    // The four top nodes plus the one fetched child.
    EXPECT_EQ(lookup_->treeNodes().size(), 5u);
    EXPECT_FALSE(lookup_->isRoot());
    robot().selectRow(0, 3);  // the fetched child is pickable
    robot().advance(1);
    EXPECT_EQ(form_->data()["dept"], json(R"({"value":"g1","lbl":"G1"})"));
}

TEST_F(TreeLookupTest, MultiplePicksStartFromTheFieldAndCommitWithTheirDisplayEntry) {
    struct Case {
        const char* name;
        const char* entry;
        std::vector<std::size_t> taps;  // rows tapped before "确定"
        const char* value;
        const char* lbl;
    } cases[] = {
        {"untick b, tick c", R"({"value":",a,b,","lbl":"A,B"})", {1, 3}, "a,c", "A,C"},
        {"missing labels take the values", R"({"value":"a,b","lbl":"A"})", {}, "a,b", "A,b"},
        {"surplus labels are dropped", R"({"value":"a","lbl":"A,B,C"})", {}, "a", "A"},
        {"nothing chosen writes empty texts", R"({"value":"a","lbl":"A"})", {0}, "", ""},
        {"from nothing", R"({})", {3, 0}, "c,a", "C,A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Type "U" makes the picker keep ticks until "确定".
        open("U", json(c.entry));
        for (std::size_t row : c.taps) robot().selectRow(0, row);
        EXPECT_TRUE(isOpen());
        robot().tap("确定");
        robot().advance(1);
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(form_->data()["dept"]["value"], c.value);
        EXPECT_EQ(form_->data()["dept"]["lbl"], c.lbl);
        // A multiple pick also writes a "__dept" entry holding the joined labels, into the form
        // and into the picker's own data.
        EXPECT_EQ(form_->data()["__dept"], (Value{{"value", c.lbl}}));
        EXPECT_EQ(lookup_->datas()["__dept"], (Value{{"value", c.lbl}}));
        EXPECT_EQ(widget_->text(), c.lbl);
        // Both screens are removed between cases so the next open() starts from the form again.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

TEST_F(TreeLookupTest, TicksFollowTheTapsAndLeavingWritesNothing) {
    open("U", json(R"({"value":"a","lbl":"A"})"));
    robot().selectRow(0, 1);
    // In multiple mode a tap adds a tick and keeps the ones already there.
    EXPECT_TRUE(checked(0));
    EXPECT_TRUE(checked(1));
    robot().selectRow(0, 0);
    EXPECT_FALSE(checked(0));
    // Only the ticks left after the taps stay in the buffer.
    EXPECT_EQ(lookup_->valueBufferArray(), std::vector<std::string>{"b"});
    // Going back drops the buffer, and the form keeps its entry.
    robot().tap("返回");
    robot().advance(1);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(form_->written().empty());
    EXPECT_EQ(form_->data()["dept"], json(R"({"value":"a","lbl":"A"})"));
}

}  // namespace
}  // namespace tree_test
