/*
 * Shared behaviour of the tree table screens: each row of treeNodes_ gets an expander button, a
 * folder button and a label shifted right by the node's depth, and a tap on either button goes to
 * doAction for that row. doAction records the node as treeNodePosition_ and lets DKTreeNodeList
 * choose whether to open, close or fetch it. A fetch makes a NodeRequest that carries its node and
 * stays in requests_ until its reply or error arrives. The reply then goes to the subclass's
 * nodeReply; subclasses also supply the cell identifier and the row accessory.
 */
#include "Classes/MainUI/UIController/List/Tree/DKTreeTableController.h"

#include <algorithm>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"

// One node fetch: hears the reply for its own node.
class DKTreeTableController::NodeRequest : public DKServer2ViewDelegate {
public:
    NodeRequest(std::weak_ptr<DKTreeTableController> screen, DKTreeNodePtr node)
        : screen_(std::move(screen)), node_(std::move(node)) {}
    const DKTreeNodePtr& node() const { return node_; }

    // requestFinished runs before nodeReply, so the node no longer counts as waiting, and a fetch
    // of the same node started from nodeReply is not refused as already asked.
    bool getDataFromServerSuccess(const base::Value& result) override {
        auto screen = screen_.lock();
        if (!screen) return true;
        screen->requestFinished(this);
        DKErrorManagement::runGuarded([&] { screen->nodeReply(node_, result); });
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        auto screen = screen_.lock();
        if (!screen) return true;
        auto keep = screen;  // the screen answers as any base screen does
        screen->requestFinished(this);
        return keep->getServerError_returnMessage(code, message);
    }

private:
    std::weak_ptr<DKTreeTableController> screen_;
    DKTreeNodePtr node_;
};

namespace {

// A node with children (hc set or a children key) shows `closed` while expanded() is "0" and
// `open` otherwise; for example, an hc node with expanded() "1" gets "tree_minus.png" on its
// expander. A node with neither gets "tree_nochild.png" on both buttons.
const char* expanderImage(const DKTreeNode& node, const char* closed, const char* open) {
    if (node.hc() || node.hasChildrenKey()) return node.expanded() == "0" ? closed : open;
    return "tree_nochild.png";
}

}  // namespace

DKTreeTableController::DKTreeTableController(ui::TableViewStyle style) : DKTableViewController(style) {}

void DKTreeTableController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    leftBarButton_withStyle_selector("返回", 0, &DKTreeTableController::selectCancelAction);
    setHelpUrl(std::string(kHelpPage));
    setAddHelpButton(true);
    setSeparator(false);
    tableview()->setBackgroundColor(ui::Color::clear());
}

void DKTreeTableController::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void DKTreeTableController::doAction(int row) {
    DKErrorManagement::runGuarded([&] {
        // The row comes from a number captured when the cell was built; the list may have changed
        // since then, so an out-of-range row does nothing.
        if (row < 0 || static_cast<std::size_t>(row) >= treeNodes_.size()) return;
        DKTreeNodePtr node = treeNodes_.at(static_cast<std::size_t>(row));
        // Set before the action, so the last tapped node is recorded even when the action turns
        // out to be Nothing.
        treeNodePosition_ = node;
        switch (DKTreeNodeList::actionFor(*node)) {
            case DKTreeNodeList::Action::Close:
                treeNodes_.close(static_cast<std::size_t>(row));
                reloadData();
                break;
            case DKTreeNodeList::Action::Open:
                treeNodes_.open(static_cast<std::size_t>(row));
                reloadData();
                break;
            case DKTreeNodeList::Action::Fetch: fetch(node); break;
            case DKTreeNodeList::Action::Nothing: break;
        }
    });
}

void DKTreeTableController::removeChildTreeNodes(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= treeNodes_.size()) return;
    treeNodes_.close(static_cast<std::size_t>(row));
}

// Requests are matched by node pointer, so a second tap on a node whose fetch is still pending
// sends nothing and does not call willFetch.
void DKTreeTableController::fetch(const DKTreeNodePtr& node) {
    for (const auto& r : requests_)
        if (r->node() == node) return;  // already asked
    willFetch();
    const base::Value& d = node->data;
    const base::Value* ft = base::arrayAt(d, "ft");
    const base::Value* param = base::dictAt(d, "param");
    // The request enters requests_ before the call, so pendingFetches counts it from the start; a
    // missing "ft" is sent as an empty array and a missing "param" as an empty object.
    auto request = std::make_shared<NodeRequest>(
        std::static_pointer_cast<DKTreeTableController>(shared_from_this()), node);
    requests_.push_back(request);
    DravikServerDAO::sharedInstance().getNodeAsync_treeId_queryFilter_param_delegate(
        base::Value(node->text("nid")), base::Value(node->text("id")), ft ? *ft : base::Value::array(),
        param ? *param : base::Value::object(), request);
}

void DKTreeTableController::requestFinished(const NodeRequest* request) {
    std::erase_if(requests_, [&](const auto& r) { return r.get() == request; });
}

int DKTreeTableController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(treeNodes_.size());
}

std::optional<double> DKTreeTableController::tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> DKTreeTableController::tableView_cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, cellIdentifier());
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= treeNodes_.size()) return cell;
    const DKTreeNode& node = *treeNodes_.at(static_cast<std::size_t>(indexPath.row));
    // Indent is 20 points per level: for stage 2, x is 40, so the expander starts at 46, the
    // folder at 70 and the label at 105.
    const double x = 20.0 * node.stage();
    const int row = indexPath.row;
    // Buttons hold only a weak reference and the row number, so a cell never keeps the screen
    // alive, and a tap after the screen is gone does nothing.
    std::weak_ptr<DKTreeTableController> weakSelf = std::static_pointer_cast<DKTreeTableController>(shared_from_this());
    auto button = [&](ui::Rect frame, const char* closed, const char* open) {
        auto b = ui::Button::create(ui::ButtonType::Custom, frame);
        // The image is set only when the node has an "hc" key; without it the button stays blank
        // but still answers taps.
        if (node.hasHcKey()) b->setImage(ui::Image::named(expanderImage(node, closed, open)));
        b->setTag(row);
        b->addTarget(weakSelf, ui::ControlEvent::TouchUpInside, [weakSelf, row](ui::Control&) {
            if (auto self = weakSelf.lock()) self->doAction(row);
        });
        cell->contentView()->addSubview(b);
    };
    button(ui::Rect{x + 6, 4, 24, 24}, "tree_plus.png", "tree_minus.png");
    button(ui::Rect{x + 30, 1, 30, 30}, "folder_close.png", "folder_open.png");
    auto label = ui::Label::create(ui::Rect{x + 65, 0, 280, 32});
    label->setBackgroundColor(ui::Color::clear());
    label->setText(node.text("lbl"));
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setFont(ui::Font::named("Georgia", 18));
    label->setNumberOfLines(1);
    cell->contentView()->addSubview(label);
    // decorateCell runs last, so the subclass's accessory replaces the None set above.
    decorateCell(*cell, node);
    return cell;
}
