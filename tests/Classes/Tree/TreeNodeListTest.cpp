/*
 * Unit tests for DKTreeNodeList, the flat list of rows that a tree screen shows, built from nested
 * JSON nodes. Opening a row puts its children right after it, one stage deeper and with the row's
 * id as fatherId. Closing removes every opened descendant, and every row's position is numbered
 * again. actionFor decides from a node's keys what a tap does. setRoots skips entries that are not
 * objects and cuts nesting off at kMaxDepth.
 */
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/List/Tree/DKTreeNodeList.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;

// Writes each row as id:stage:position, with <fatherId added when the row has one, so that a whole
// list compares as one string; c's first child reads "c1:1:3<c".
std::string rowsOf(const DKTreeNodeList& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& d = list.at(i)->data;
        if (!out.empty()) out += " ";
        out += base::textAt(d, "id") + ":" + base::textAt(d, "stage") + ":" + base::textAt(d, "position");
        if (d.contains("fatherId")) out += "<" + base::textAt(d, "fatherId");
    }
    return out;
}

TEST(TreeNodeList, OpeningPutsChildrenBelowTheNodeAndClosingTakesAllOpenedDescendants) {
    DKTreeNodeList list;
    list.setRoots(json(R"([{"id":"a"},{"id":"b"},
        {"id":"c","hc":true,"ns":[{"id":"c1","ns":[{"id":"c11"}]},{"id":"c2"},{"id":"c3"}]},{"id":"d"}])"));
    // Opening c at row 2 puts its three children at stage 1 in rows 3 to 5, and d moves from row 3
    // to row 6.
    list.open(2);
    EXPECT_EQ(rowsOf(list), "a:0:0 b:0:1 c:0:2 c1:1:3<c c2:1:4<c c3:1:5<c d:0:6");
    list.open(3);
    EXPECT_EQ(rowsOf(list), "a:0:0 b:0:1 c:0:2 c1:1:3<c c11:2:4<c1 c2:1:5<c c3:1:6<c d:0:7");
    // Closing c removes c11 as well as c's own children, and d comes back to row 3.
    list.close(2);
    EXPECT_EQ(rowsOf(list), "a:0:0 b:0:1 c:0:2 d:0:3");
    EXPECT_EQ(list.at(2)->expanded(), "0");
    // Opening again shows the children closed, and what they learned meanwhile stays with them.
    list.open(2);
    EXPECT_EQ(rowsOf(list), "a:0:0 b:0:1 c:0:2 c1:1:3<c c2:1:4<c c3:1:5<c d:0:6");
    // c1 keeps its children key after being closed and opened again.
    EXPECT_TRUE(list.at(3)->hasChildrenKey());
}

// Ids that repeat, or name an ancestor, close only what their own node opened.
TEST(TreeNodeList, RepeatedIdsAndCyclesCloseOnlyTheirOwnRows) {
    DKTreeNodeList list;
    // Every x repeats the same id, and y's child x shares it too.
    list.setRoots(json(R"([{"id":"x","ns":[{"id":"x","ns":[{"id":"x"}]}]},{"id":"y","ns":[{"id":"x"}]}])"));
    list.open(0);
    list.open(1);
    list.open(3);
    EXPECT_EQ(rowsOf(list), "x:0:0 x:1:1<x x:2:2<x y:0:3 x:1:4<y");
    // Closing the middle x removes only the x below it, not y's child x that has the same id and
    // stage.
    list.close(1);
    EXPECT_EQ(rowsOf(list), "x:0:0 x:1:1<x y:0:2 x:1:3<y");
    list.close(0);
    EXPECT_EQ(rowsOf(list), "x:0:0 y:0:1 x:1:2<y");
}

TEST(TreeNodeList, WhatATapDoesFollowsTheNodesKeys) {
    struct Case {
        const char* node;
        DKTreeNodeList::Action action;
    } cases[] = {
        {R"({"ns":[],"expanded":"1"})", DKTreeNodeList::Action::Close},
        {R"({"ns":[{"id":"c"}],"expanded":"0"})", DKTreeNodeList::Action::Open},
        {R"({"hc":true})", DKTreeNodeList::Action::Fetch},
        {R"({"hc":"1"})", DKTreeNodeList::Action::Fetch},
        {R"({"hc":false})", DKTreeNodeList::Action::Nothing},
        {R"({"ns":[],"expanded":"2"})", DKTreeNodeList::Action::Nothing},
        {R"({})", DKTreeNodeList::Action::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        auto nodes = DKTreeNode::listFrom(Value::array({json(c.node)}));
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(DKTreeNodeList::actionFor(*nodes[0]), c.action);
    }
}

TEST(TreeNodeList, BadEntriesAreSkippedAndDeepNestingIsCutOff) {
    DKTreeNodeList list;
    // The number, string, null and array entries are skipped. The numeric label is read as "5". An
    // ns that is not a list leaves the node without a children key.
    list.setRoots(json(R"([1, "x", null, {"lbl": 5}, [], {"id": "ok", "ns": "not a list"}])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0)->text("lbl"), "5");
    EXPECT_FALSE(list.at(1)->hasChildrenKey());

    // Deeper than the cut-off, built by moving each level in (no deep copies on the way).
    Value deep = Value::array({Value{{"id", "leaf"}}});
    // Each pass wraps the current array in a new node, so the leaf ends up kMaxDepth + 50 levels
    // down.
    for (int i = 0; i < DKTreeNodeList::kMaxDepth + 50; ++i) {
        Value node = Value::object();
        node["id"] = std::to_string(i);
        node["ns"] = std::move(deep);
        deep = Value::array();
        deep.push_back(std::move(node));
    }
    list.setRoots(deep);
    int depth = 0;
    // Counts the levels by following the first child down until a node has no children.
    for (const DKTreeNode* n = list.at(0).get(); n->children && !n->children->empty(); n = n->children->front().get())
        ++depth;
    EXPECT_LT(depth, DKTreeNodeList::kMaxDepth);

    // An object where an array of roots is expected gives an empty list.
    list.setRoots(Value{{"not", "a list"}});
    EXPECT_EQ(list.size(), 0u);
}

}  // namespace
