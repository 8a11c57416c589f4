/*
 * Turns a reply's nested "ns" arrays into shared nodes under one node budget, and keeps the flat
 * row list that open and close splice children into and out of, renumbering each row's "position"
 * after the splice. The node cap is process-wide.
 */
#include "Classes/MainUI/UIController/List/Tree/DKTreeNodeList.h"

#include <algorithm>
#include <atomic>

#include "Classes/Core/DKErrorManagement.h"

namespace {
std::atomic<std::size_t> nodeCap{DKTreeNodeList::kMaxNodes};
}  // namespace

std::size_t DKTreeNodeList::maxNodes() { return nodeCap.load(std::memory_order_relaxed); }

void DKTreeNodeList::setMaxNodes(std::size_t nodes) {
    // The cap can be lowered but never raised past kMaxNodes.
    nodeCap.store(std::min(nodes, kMaxNodes), std::memory_order_relaxed);
}

void DKTreeNodeList::showTooManyNodes() { DKErrorManagement::instance().doError_returnMessage("99", kTooManyNodesMessage); }

std::vector<DKTreeNodePtr> DKTreeNode::listFrom(const base::Value& nodes) {
    // Each call gets a fresh budget that its nested levels share.
    Budget budget{DKTreeNodeList::maxNodes()};
    return listFrom(nodes, budget);
}

std::vector<DKTreeNodePtr> DKTreeNode::listFrom(const base::Value& nodes, Budget& budget, int depth) {
    std::vector<DKTreeNodePtr> out;
    if (!nodes.is_array()) return out;
    out.reserve(std::min(nodes.size(), budget.left));
    for (const base::Value& entry : nodes) {
        // Entries that are not dictionaries are skipped without using the budget.
        if (!entry.is_object()) continue;
        // An empty budget stops this level, and each enclosing level stops at its next dictionary,
        // since they share it.
        if (budget.left == 0) {
            budget.leftOut = true;
            break;
        }
        // A node is counted before its children, so a cut keeps the parents and drops the deepest
        // later nodes.
        --budget.left;
        auto node = std::make_shared<DKTreeNode>();
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "ns") node->data[it.key()] = it.value();
        // Past kMaxDepth a node is kept without children, so with a true "hc" a tap fetches them.
        if (const base::Value* ns = base::arrayAt(entry, "ns"); ns && depth + 1 < DKTreeNodeList::kMaxDepth)
            node->children = listFrom(*ns, budget, depth + 1);
        out.push_back(std::move(node));
    }
    return out;
}

void DKTreeNodeList::setRoots(const base::Value& nodes) {
    DKTreeNode::Budget budget{maxNodes()};
    rows_ = DKTreeNode::listFrom(nodes, budget);
    leftOut_ = budget.leftOut;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        base::Value& d = rows_[i]->data;
        d["expanded"] = "0";
        d["stage"] = 0;
        // "index" and "position" count kept nodes, not reply entries, since skipped entries make
        // no row.
        d["index"] = i;
        d["position"] = i;
    }
}

std::optional<std::size_t> DKTreeNodeList::rowOf(const DKTreeNode* node) const {
    if (!node) return std::nullopt;
    // The position is kept up to date; look there first.
    const base::Value* position = base::member(node->data, "position");
    // A node that has left the list may keep an old position; the identity check turns it away and
    // the scan follows.
    if (position && position->is_number_unsigned()) {
        const auto p = position->get<std::size_t>();
        if (p < rows_.size() && rows_[p].get() == node) return p;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == node) return i;
    return std::nullopt;
}

DKTreeNodeList::Action DKTreeNodeList::actionFor(const DKTreeNode& node) {
    const std::string expanded = node.expanded();
    // Children present but empty still give Open or Close; any other "expanded" value gives
    // Nothing.
    if (node.hasChildrenKey() && expanded == "1") return Action::Close;
    if (node.hasChildrenKey() && expanded == "0") return Action::Open;
    if (!node.hasChildrenKey() && node.hc()) return Action::Fetch;
    return Action::Nothing;
}

void DKTreeNodeList::open(std::size_t row) {
    if (row >= rows_.size()) return;
    DKTreeNodePtr node = rows_[row];
    const int stage = node->stage();
    const base::Value index = node->data.contains("index") ? node->data["index"] : base::Value(0);
    const base::Value fatherId = node->data.contains("id") ? node->data["id"] : base::Value();
    std::vector<DKTreeNodePtr> shown;
    if (node->children) shown = *node->children;
    for (const DKTreeNodePtr& child : shown) {
        // Children inherit the parent's "index" and take its "id" (null when it has none) as their
        // father; they always start closed, even if they were open before their parent closed.
        child->data["stage"] = stage + 1;
        child->data["index"] = index;
        child->data["fatherId"] = fatherId;
        child->data["expanded"] = "0";
    }
    // Opening row 2 with 3 children puts them at rows 3 to 5 and moves the later rows down by 3.
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(row) + 1, shown.begin(), shown.end());
    node->data["expanded"] = "1";
    renumber(row + 1);
}

void DKTreeNodeList::close(std::size_t row) {
    if (row >= rows_.size()) return;
    const int stage = rows_[row]->stage();
    std::size_t end = row + 1;
    while (end < rows_.size() && rows_[end]->stage() > stage) ++end;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row) + 1, rows_.begin() + static_cast<std::ptrdiff_t>(end));
    rows_[row]->data["expanded"] = "0";
    renumber(row + 1);
}

bool DKTreeNodeList::setChildren(const DKTreeNodePtr& node, const base::Value& nodes) {
    if (!node) return false;
    DKTreeNode::Budget budget{maxNodes()};
    node->children = DKTreeNode::listFrom(nodes, budget);
    leftOut_ = budget.leftOut;
    // An open node keeps the new children without showing them.
    if (node->expanded() != "0") return false;
    const auto row = rowOf(node.get());
    if (!row) return false;  // an ancestor was closed meanwhile: the children wait for the next opening
    open(*row);
    return true;
}

void DKTreeNodeList::renumber(std::size_t from) {
    for (std::size_t i = from; i < rows_.size(); ++i) rows_[i]->data["position"] = i;
}
