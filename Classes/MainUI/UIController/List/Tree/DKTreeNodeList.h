#pragma once
// DKTreeNodeList: the rows of a lazy tree screen, a flat list of nodes in display order whose
// nodes open and close in place.
//
// A node is the server's dictionary (its own keys, "ns" taken out) plus the keys the screens add:
// "expanded" ("0"/"1": its children are shown), "stage" (depth), "index" (the reply position of
// its top-level ancestor), "position" (its row) and "fatherId" (the parent's "id"). Its children
// are nodes of their own, shared by the parent and the rows, so what a child learns (its own
// children, fetched later) stays when its parent closes and opens again.
//
// Closing a node removes the rows shown below it at a greater depth, which are exactly its
// descendants; rows are never found by "fatherId", so nodes sharing an id, or naming an ancestor
// as their father, close only what they opened.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

struct DKTreeNode {
    base::Value data = base::Value::object();
    // "ns": absent until the server sent children (with the node or in a node reply).
    std::optional<std::vector<std::shared_ptr<DKTreeNode>>> children;

    // How many more nodes a reply may give, and whether some were left out for want of it.
    struct Budget {
        std::size_t left;
        bool leftOut = false;
    };
    // Entries of `nodes` that are dictionaries, as nodes (nested "ns" included); others skipped.
    // At most the budget's nodes are taken, nested ones counted.
    static std::vector<std::shared_ptr<DKTreeNode>> listFrom(const base::Value& nodes, Budget& budget, int depth = 0);
    static std::vector<std::shared_ptr<DKTreeNode>> listFrom(const base::Value& nodes);

    bool hasChildrenKey() const { return children.has_value(); }
    bool hasHcKey() const { return base::member(data, "hc") != nullptr; }
    bool hc() const { return base::boolAt(data, "hc"); }
    std::string expanded() const { return base::textAt(data, "expanded"); }
    int stage() const { return base::intAt(data, "stage"); }
    std::string text(const char* key) const { return base::textAt(data, key); }
};
using DKTreeNodePtr = std::shared_ptr<DKTreeNode>;

class DKTreeNodeList {
public:
    // Deeper nesting of "ns" in one reply is cut off (the deeper nodes are left out).
    static constexpr int kMaxDepth = 256;
    // The nodes one reply gives a tree screen (nested ones counted): those past maxNodes() are
    // left out and the screen says so, instead of keeping millions of nodes nobody can browse.
    static constexpr std::size_t kMaxNodes = 200000;
    static std::size_t maxNodes();
    // Sets that cap, at most kMaxNodes: a test shows the cut with a reply a fraction of the size.
    static void setMaxNodes(std::size_t nodes);
    static constexpr const char* kTooManyNodesMessage = "节点过多，只显示前200000个。";
    // The box that says nodes were left out.
    static void showTooManyNodes();

    enum class Action { Close, Open, Fetch, Nothing };

    // The tree's top level (a reply's "ns"; anything but an array gives an empty list).
    void setRoots(const base::Value& nodes);
    std::size_t size() const { return rows_.size(); }
    const DKTreeNodePtr& at(std::size_t row) const { return rows_.at(row); }
    const std::vector<DKTreeNodePtr>& rows() const { return rows_; }
    // The row showing `node`, if any.
    std::optional<std::size_t> rowOf(const DKTreeNode* node) const;

    // What a tap on a node does: close (open with children), open (closed with children), fetch
    // (no children yet, "hc" true) or nothing.
    static Action actionFor(const DKTreeNode& node);

    // Shows the node's children below it (each at depth + 1, its "index", its "id" as father,
    // closed) and marks it open.
    void open(std::size_t row);
    // Takes the node's descendants off the list and marks it closed.
    void close(std::size_t row);
    // Gives `node` the children of a reply and shows them when the node is on the list and closed.
    // True when rows were inserted.
    bool setChildren(const DKTreeNodePtr& node, const base::Value& nodes);
    // The last setRoots or setChildren left nodes out (more than maxNodes()).
    bool leftNodesOut() const { return leftOut_; }

private:
    void renumber(std::size_t from);
    std::vector<DKTreeNodePtr> rows_;
    bool leftOut_ = false;
};
