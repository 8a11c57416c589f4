/*
 * Exercises the tree-node store that ShrinkTreeDataBase keeps in a file. Nodes go in under a
 * father id and come back level by level in insertion order. Each node can be read as its full
 * stored value or as a short summary of text fields. Every test gets a fresh store from the
 * fixture, opened beside a TestApp, and reads it through labelsUnder or the two getTreeNodeData
 * calls. Stored ids join the label, the nid and the id, so "alpha" with nid "n" and id "alpha"
 * becomes "alpha-n-alpha".
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeDataBase.h"
#include "testing/Json.h"
#include "testing/TestApp.h"

namespace {

using base::Value;
using testing::json;

// Builds a node dictionary whose nid is always "n", so its stored id reads lbl-n-id; hc defaults
// to false.
Value node(const std::string& lbl, const std::string& id, bool hc = false) {
    return Value{{"lbl", lbl}, {"nid", "n"}, {"id", id}, {"hc", hc}};
}

// Collects the labels of the summaries stored directly under father, in the order the store
// returns them.
std::vector<std::string> labelsUnder(ShrinkTreeDataBase& store, const std::string& father) {
    std::vector<std::string> out;
    for (const Value& r : store.getTreeNodeDatas_withTag(father, false)) out.push_back(r["lbl"].get<std::string>());
    return out;
}

class TreeStoreTest : public ::testing::Test {
protected:
    testing::TestApp app_;
    // Each test opens the store with the default database and table names; the two-store test
    // checks that this store's file is named dravik.data.
    ShrinkTreeDataBase store_{ShrinkTreeDataBase::kDatabaseName, ShrinkTreeDataBase::kTableName};
};

TEST_F(TreeStoreTest, KeepsInsertionOrderAndRefusesTheSameNodeTwiceUnderOneParent) {
    ASSERT_TRUE(store_.isOpened());
    // "000000" serves as the root's father id throughout these tests.
    for (const char* lbl : {"zeta", "alpha", "mid"}) EXPECT_TRUE(store_.insertTreeNode_withFatherId(node(lbl, lbl), "000000"));
    // Inserting the same node again under the same father reports true but adds no row, as the
    // level read below proves; the same node under "other" is stored.
    EXPECT_TRUE(store_.insertTreeNode_withFatherId(node("alpha", "alpha"), "000000"));  // refused, still true
    EXPECT_TRUE(store_.insertTreeNode_withFatherId(node("alpha", "alpha"), "other"));
    EXPECT_EQ(labelsUnder(store_, "000000"), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(labelsUnder(store_, "other"), (std::vector<std::string>{"alpha"}));
    // The summary holds the stored id, the father id, the label and hc as the text "0", not the
    // whole node.
    EXPECT_EQ(store_.getTreeNodeData_withTag("alpha-n-alpha", false),
              (Value{{"id", "alpha-n-alpha"}, {"fatherId", "000000"}, {"lbl", "alpha"}, {"hc", "0"}}));
    EXPECT_TRUE(store_.childNodesExist("000000"));
    // Nothing was inserted under this node's id, so it has no children.
    EXPECT_FALSE(store_.childNodesExist("alpha-n-alpha"));
}

TEST_F(TreeStoreTest, AnUnknownIdGivesNoNodeAndAnEmptySummary) {
    // For an unknown id the full read gives null, the summary an empty object and the level read
    // an empty array.
    EXPECT_TRUE(store_.getTreeNodeData_withTag("none", true).is_null());
    EXPECT_EQ(store_.getTreeNodeData_withTag("none", false), Value::object());
    EXPECT_EQ(store_.getTreeNodeDatas_withTag("none", true), Value::array());
}

TEST_F(TreeStoreTest, UpdateRewritesTheFullNodeOnly) {
    store_.insertTreeNode_withFatherId(node("a", "1", true), "000000");
    Value changed = node("a", "1", true);
    changed["prop"] = Value{{"search", 1}};
    // The update is keyed by the stored id "a-n-1" and replaces the full value; the summary still
    // turns hc true into "1".
    EXPECT_TRUE(store_.updateTreeNodeData_withNodeId(changed, "a-n-1"));
    EXPECT_EQ(store_.getTreeNodeData_withTag("a-n-1", true), changed);
    EXPECT_EQ(store_.getTreeNodeData_withTag("a-n-1", false)["hc"], "1");
    // Truncating empties the table, so the root has no children left.
    EXPECT_TRUE(store_.truncateTable());
    EXPECT_FALSE(store_.childNodesExist("000000"));
}

// Labels are part of the stored ids; none of them may change what a statement does.
TEST_F(TreeStoreTest, LabelsWithQuotesAndPatternCharactersAreStoredAndFoundExactly) {
    // Quotes, SQL-looking text, % and _, and a 2001-character label ending in a quote all end up
    // inside stored ids.
    const std::vector<std::string> labels = {"O'Brien", "50%", "a_b", "x' OR '1'='1", "\"quoted\"", "%", "_",
                                             std::string(2000, 'L') + "'"};
    for (const auto& lbl : labels) ASSERT_TRUE(store_.insertTreeNode_withFatherId(node(lbl, "1", true), "000000"));
    // One more node beside the eight labels, so the root should hold nine rows at the end.
    store_.insertTreeNode_withFatherId(node("ab", "1"), "000000");
    for (const auto& lbl : labels) {
        // Only the first 20 characters go into the trace, which keeps the long label readable.
        SCOPED_TRACE(lbl.substr(0, 20));
        const std::string id = lbl + "-n-1";
        EXPECT_EQ(store_.getTreeNodeData_withTag(id, false)["lbl"], lbl);
        EXPECT_EQ(store_.getTreeNodeData_withTag(id, true)["lbl"], lbl);
        // Each labelled id also serves as a father id, so the same characters pass through the
        // fatherId lookup too.
        ASSERT_TRUE(store_.insertTreeNode_withFatherId(node("child", "c"), id));
        EXPECT_EQ(labelsUnder(store_, id), std::vector<std::string>{"child"});
    }
    // "a_b" and "%" are not patterns: nothing else was stored under them.
    EXPECT_EQ(store_.getTreeNodeDatas_withTag("000000", false).size(), labels.size() + 1);
}

TEST_F(TreeStoreTest, NodesThatAreNotDictionariesAreSkippedAndOddMembersKeptAsText) {
    const Value nodes = json(R"([1, "x", null, {"lbl": 7, "id": 3}, {"id": "no label"}, [], {"lbl": {"a": 1}}])");
    // Four of the seven entries are not dictionaries: 1, "x", null and []. The return value counts
    // those skipped entries, and the three dictionaries are stored in order.
    EXPECT_EQ(store_.insertTreeNodes_withFatherId(nodes, "000000"), 4u);
    const Value stored = store_.getTreeNodeDatas_withTag("000000", false);
    ASSERT_EQ(stored.size(), 3u);
    // Non-text members are stored as text: 7 and 3 as digits, the missing nid as "(null)", and a
    // nested object as compact JSON.
    EXPECT_EQ(stored[0]["id"], "7-(null)-3");
    EXPECT_EQ(stored[1]["lbl"], "(null)");
    EXPECT_EQ(stored[2]["lbl"], R"({"a":1})");
}

TEST_F(TreeStoreTest, StoresAliveTogetherKeepTheirOwnFilesAndRemoveThemWhenTheyGo) {
    store_.insertTreeNode_withFatherId(node("first", "1"), "000000");
    std::string secondPath;
    {
        // A second store with the same names gets a path of its own and starts empty; leaving the
        // block destroys it and deletes its file.
        ShrinkTreeDataBase second(ShrinkTreeDataBase::kDatabaseName, ShrinkTreeDataBase::kTableName);
        secondPath = second.path();
        EXPECT_NE(secondPath, store_.path());
        EXPECT_TRUE(second.getTreeNodeDatas_withTag("000000", false).empty());
        second.insertTreeNode_withFatherId(node("second", "2"), "000000");
        EXPECT_TRUE(std::filesystem::exists(secondPath));
    }
    EXPECT_FALSE(std::filesystem::exists(secondPath));
    EXPECT_EQ(labelsUnder(store_, "000000"), std::vector<std::string>{"first"});
    EXPECT_EQ(std::filesystem::path(store_.path()).filename(), "dravik.data");
}

TEST_F(TreeStoreTest, ABadTableNameLeavesTheStoreUnopenedAndEveryAnswerEmpty) {
    // A table name carrying a semicolon and a second statement is refused at open, so every later
    // call answers false or empty.
    ShrinkTreeDataBase bad(ShrinkTreeDataBase::kDatabaseName, "t; DROP TABLE x");
    EXPECT_FALSE(bad.isOpened());
    EXPECT_FALSE(bad.insertTreeNode_withFatherId(node("a", "1"), "000000"));
    EXPECT_EQ(bad.getTreeNodeDatas_withTag("000000", false), Value::array());
    EXPECT_FALSE(bad.childNodesExist("000000"));
    EXPECT_FALSE(bad.updateTreeNodeData_withNodeId(node("a", "1"), "a-n-1"));
}

TEST_F(TreeStoreTest, TenThousandNodesGoInAtOnce) {
    Value nodes = Value::array();
    for (int i = 0; i < 10000; ++i) nodes.push_back(node("n" + std::to_string(i), std::to_string(i)));
    // A return of 0 means no entry was skipped; the level then holds all 10000 in insertion order,
    // with n9999 last.
    EXPECT_EQ(store_.insertTreeNodes_withFatherId(nodes, "000000"), 0u);
    const Value level = store_.getTreeNodeDatas_withTag("000000", false);
    ASSERT_EQ(level.size(), 10000u);
    EXPECT_EQ(level[9999]["lbl"], "n9999");
}

}  // namespace
