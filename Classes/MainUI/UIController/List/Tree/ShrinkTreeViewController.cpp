/*
 * Shows one level of a tree as a grid of tabs under a breadcrumb strip, keeping every received
 * node in a ShrinkTreeDataBase so that a level opened once comes back from the store. viewDidLoad
 * stores the top level from treeData_ and shows it. A tap on a grid tab or breadcrumb tab reaches
 * onSelectedTreeNode, which shows stored children or calls doAction; doAction sends a "getNode"
 * request for a node with children or runs a leaf's link. Each NodeRequest carries its record to
 * nodeReply, which stores the level and shows it only while that record is still
 * treeNodePosition_. curArray_ holds the current level, shownRecords_ what the grid shows after
 * search, and selectedArray_ the breadcrumb path.
 */
#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeViewController.h"

#include <algorithm>
#include <cctype>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/Base/Exception.h"
#include "Platform/UI/Label.h"

namespace {

// Registers a factory under the name "ShrinkTreeViewController" at static initialization, so the
// screen can be created from that name.
const DKClassRegistrar<ShrinkTreeViewController> registeredShrinkTreeViewController("ShrinkTreeViewController",
                                                            []() -> std::shared_ptr<ui::ViewController> {
                                                                return ShrinkTreeViewController::create();
                                                            });

std::string upper(std::string text) {
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void showCaught(const std::string& name, const std::string& reason) {
    // Every caught exception is reported with code "99", with its name and reason in the message.
    DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + name + ": " + reason);
}

}  // namespace

// One "getNode" request: hears the reply for the node that asked.
class ShrinkTreeViewController::NodeRequest : public DKServer2ViewDelegate {
public:
    NodeRequest(std::weak_ptr<ShrinkTreeViewController> screen, Record node)
        : screen_(std::move(screen)), node_(std::move(node)) {}
    const Record& node() const { return node_; }

    bool getDataFromServerSuccess(const base::Value& result) override {
        auto screen = screen_.lock();
        if (!screen) return true;
        // finish runs before nodeReply, so the record no longer counts as asked while its reply is
        // handled.
        screen->finish(this);
        screen->nodeReply(node_, result);
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        auto screen = screen_.lock();
        if (!screen) return true;
        screen->finish(this);
        return screen->getServerError_returnMessage(code, message);
    }

private:
    std::weak_ptr<ShrinkTreeViewController> screen_;
    Record node_;
};

ShrinkTreeViewController::ShrinkTreeViewController() = default;
ShrinkTreeViewController::~ShrinkTreeViewController() = default;

std::shared_ptr<ShrinkTreeViewController> ShrinkTreeViewController::create() {
    return std::make_shared<ShrinkTreeViewController>();
}

void ShrinkTreeViewController::finish(const NodeRequest* request) {
    std::erase_if(requests_, [&](const auto& r) { return r.get() == request; });
}

// The breadcrumb and the controls area are placed this far down, which is 0 without a navigation
// bar.
double ShrinkTreeViewController::top() const { return navigationBar() ? navigationBar()->frame().height() : 0; }

std::vector<ShrinkTreeViewController::Record> ShrinkTreeViewController::recordsUnder(const std::string& fatherId) {
    std::vector<Record> out;
    if (!store_) return out;
    // Only summaries are read (tag false): "id" holds the stored id, and full nodes are read from
    // the store when needed.
    base::Value list = store_->getTreeNodeDatas_withTag(fatherId, false);
    out.reserve(list.size());
    // Each call makes new record objects, so records from two reads of the same level never
    // compare equal; doAction, nodeReply and treeDataSet_insertFlag compare records by pointer.
    for (base::Value& r : list) out.push_back(std::make_shared<const base::Value>(std::move(r)));
    return out;
}

void ShrinkTreeViewController::viewDidLoad() {
    DKViewController::viewDidLoad();
    // A treeData_ that is not a dictionary becomes {}, so the lookups below always read from a
    // dictionary.
    if (!treeData_.is_object()) treeData_ = base::Value::object();
    setTitle(base::textAt(treeData_, "lbl"));
    backBarButton("返回");
    clientView()->setBackgroundColor(ui::Color::white(1, 0.5));

    store_ = std::make_unique<ShrinkTreeDataBase>(ShrinkTreeDataBase::kDatabaseName, ShrinkTreeDataBase::kTableName);
    // The top level is stored under kTopFatherId; "ns" is then erased so the nodes live only in
    // the store.
    if (const base::Value* ns = base::arrayAt(treeData_, "ns")) storeLevel(*ns, ShrinkTreeDataBase::kTopFatherId);
    treeData_.erase("ns");  // the store holds the nodes now

    auto self = std::static_pointer_cast<ShrinkTreeViewController>(shared_from_this());
    const double w = width();
    // The grid has height 0 until fitGrid sizes it; the scroll view's frame is provisional,
    // because checkAndAddControl later moves it below the controls.
    grid_ = DKTabGrid::create(ui::Rect{10, 10, w - 20, 0});
    grid_->setBackgroundColor(ui::Color::clear());
    grid_->setDelegate(self);
    grid_->setTag(kGridTag);
    scrollView_ = ui::ScrollView::create(ui::Rect{0, top() + kBreadcrumbHeight, w, height() - top() - 136});
    scrollView_->setBackgroundColor(ui::Color::clear());
    scrollView_->addSubview(grid_);
    clientView()->addSubview(scrollView_);
    showTop();
}

void ShrinkTreeViewController::storeLevel(const base::Value& nodes, const std::string& fatherId) {
    // Only the first maxNodes entries are stored, and the warning appears when the level had more.
    store_->insertTreeNodes_withFatherId(nodes, fatherId, DKTreeNodeList::maxNodes());
    if (nodes.size() > DKTreeNodeList::maxNodes()) DKTreeNodeList::showTooManyNodes();
}

void ShrinkTreeViewController::showTop() {
    // With no current node, checkAndAddControl reads "prop" from treeData_, and the empty path
    // leaves only the top title in the breadcrumb.
    treeNodePosition_.reset();
    curArray_ = recordsUnder(ShrinkTreeDataBase::kTopFatherId);
    selectedArray_.clear();
    addTabBarHeader();
    checkAndAddControl();
    setGridRecords(curArray_);
}

void ShrinkTreeViewController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    if (!grid_) return;
    // shownRecords_ is set again unchanged, so a filtered grid stays filtered.
    setGridRecords(shownRecords_);
    checkAndAddControl();
}

void ShrinkTreeViewController::addTabBarHeader() {
    // The strip is rebuilt on every call: tab 0 is kTopTitle and tab i is the label of
    // selectedArray_[i-1], which is the mapping tabBar_tabSelected relies on.
    if (breadcrumb_) breadcrumb_->removeFromSuperview();
    breadcrumb_ = DKTabStrip::create(ui::Rect{0, top(), width(), kBreadcrumbHeight});
    breadcrumb_->setBackgroundColor(ui::Color::clear());
    breadcrumb_->setDelegate(std::static_pointer_cast<ShrinkTreeViewController>(shared_from_this()));
    breadcrumb_->setTag(kBreadcrumbTag);
    std::vector<std::string> titles{kTopTitle};
    for (const Record& r : selectedArray_) titles.push_back(base::textAt(*r, "lbl"));
    breadcrumb_->setTabItems(std::move(titles));
    clientView()->addSubview(breadcrumb_);
}

void ShrinkTreeViewController::setGridRecords(std::vector<Record> records) {
    shownRecords_ = std::move(records);
    std::vector<std::string> titles;
    titles.reserve(shownRecords_.size());
    for (const Record& r : shownRecords_) titles.push_back(base::textAt(*r, "lbl"));
    grid_->setTabItems(std::move(titles));
    fitGrid();
}

void ShrinkTreeViewController::fitGrid() {
    ui::Rect frame = grid_->frame();
    const double h = grid_->sizeThatFits(ui::Size{frame.width(), scrollView_->frame().height()}).height;
    frame.size.height = h;
    grid_->setFrame(frame);
    // Content height is the fitted grid height plus 20, or 0 with no records, and the view scrolls
    // back to the top.
    scrollView_->setContentSize(ui::Size{width(), shownRecords_.empty() ? 0 : h + 20});
    scrollView_->setContentOffset(ui::Point{0, 0});
}

void ShrinkTreeViewController::tabBar_tabSelected(ui::View& bar, std::size_t index) {
    Record node;
    // Bars are told apart by address; a bar that is neither, or an index out of range, is ignored.
    if (&bar == grid_.get()) {
        if (index >= shownRecords_.size()) return;
        node = shownRecords_[index];
    } else if (&bar == breadcrumb_.get()) {
        if (index == 0) {
            showTop();
            return;
        }
        if (index > selectedArray_.size()) return;
        node = selectedArray_[index - 1];
    } else {
        return;
    }
    onSelectedTreeNode(node);
}

void ShrinkTreeViewController::onSelectedTreeNode(const Record& node) {
    if (!node) return;
    treeNodePosition_ = node;
    // A node with "hc" whose children are already stored is shown from the store with no request;
    // every other node goes to doAction.
    if (base::boolAt(*node, "hc") && store_ && store_->childNodesExist(base::textAt(*node, "id")))
        treeDataSet_insertFlag(base::Value(), false);
    else
        doAction();
}

void ShrinkTreeViewController::doAction() {
    try {
        if (!treeNodePosition_ || !store_) return;
        // The full node is read by stored id, because records carry only the summary.
        const base::Value full = store_->getTreeNodeData_withTag(base::textAt(*treeNodePosition_, "id"), true);
        if (base::boolAt(full, "hc")) {
            // The comparison is by record pointer, so only the same record object with a request
            // still pending is treated as already asked.
            for (const auto& r : requests_)
                if (r->node() == treeNodePosition_) return;  // already asked
            const base::Value* ft = base::arrayAt(full, "ft");
            const base::Value* param = base::dictAt(full, "param");
            auto request = std::make_shared<NodeRequest>(
                std::static_pointer_cast<ShrinkTreeViewController>(shared_from_this()), treeNodePosition_);
            requests_.push_back(request);
            DravikServerDAO::sharedInstance().getNodeAsync_treeId_queryFilter_param_delegate(
                base::Value(base::textAt(full, "nid")), base::Value(base::textAt(full, "id")),
                ft ? *ft : base::Value::array(), param ? *param : base::Value::object(), request);
            return;
        }
        const base::Value* param = base::dictAt(full, "param");
        const base::Value* link = param ? base::dictAt(*param, "link") : nullptr;
        // A leaf with no link, or with actionType "empty_url", does nothing.
        if (link && base::textAt(*link, "actionType") != "empty_url") runLink(*link);
    } catch (const base::Exception& e) {
        showCaught(e.name(), e.reason());
    } catch (const std::exception& e) {
        showCaught("NSException", e.what());
    }
}

void ShrinkTreeViewController::runLink(const base::Value& link) {
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(link, base::Value(), std::nullopt,
                                                                       navigationController());
}

void ShrinkTreeViewController::nodeReply(const Record& node, const base::Value& reply) {
    try {
        if (const base::Value* ns = base::arrayAt(reply, "ns")) {
            // When the reply is for the node still current, the level is stored and shown at once.
            if (node == treeNodePosition_) {
                treeDataSet_insertFlag(reply, true);
                return;
            }
            // The user moved on meanwhile: keep the level for when the node is chosen again.
            const std::string sid = base::textAt(*node, "id");
            storeLevel(*ns, sid);
            // The reply's "prop" is merged into the stored full node, so checkAndAddControl finds
            // it when this node is shown later.
            if (const base::Value* prop = base::member(reply, "prop")) {
                base::Value full = store_->getTreeNodeData_withTag(sid, true);
                if (full.is_object()) {
                    full["prop"] = *prop;
                    store_->updateTreeNodeData_withNodeId(full, sid);
                }
            }
            return;
        }
        // A reply without "ns" runs its link, whether or not its node is still current.
        if (const base::Value* link = base::dictAt(reply, "link")) runLink(*link);
    } catch (const base::Exception& e) {
        showCaught(e.name(), e.reason());
    } catch (const std::exception& e) {
        showCaught("NSException", e.what());
    }
}

bool ShrinkTreeViewController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // The tab that was tapped must answer the next tap again.
    if (grid_) grid_->setTabItems(grid_->tabItems());
    return DKViewController::getServerError_returnMessage(code, message);
}

void ShrinkTreeViewController::treeDataSet_insertFlag(const base::Value& reply, bool insertFlag) {
    if (!treeNodePosition_ || !store_) return;
    const Record current = treeNodePosition_;
    const std::string sid = base::textAt(*current, "id");
    // A node whose parent is the top-level id starts a new breadcrumb path.
    const bool isTop = base::textAt(*current, "fatherId") == ShrinkTreeDataBase::kTopFatherId;
    if (insertFlag) {
        if (const base::Value* ns = base::arrayAt(reply, "ns")) storeLevel(*ns, sid);
        if (const base::Value* prop = base::member(reply, "prop")) {
            base::Value full = store_->getTreeNodeData_withTag(sid, true);
            if (full.is_object()) {
                full["prop"] = *prop;
                store_->updateTreeNodeData_withNodeId(full, sid);
            }
        }
    }
    // With insertFlag false, as when called from onSelectedTreeNode, nothing is stored and the
    // level is only read.
    curArray_ = recordsUnder(sid);
    // If the path is [A, B, C], a tap on breadcrumb B finds it and cuts the path to [A, B], and a
    // following tap on grid record D appends it, giving [A, B, D].
    if (isTop) {
        selectedArray_ = {current};
    } else {
        auto found = std::find(selectedArray_.begin(), selectedArray_.end(), current);
        if (found == selectedArray_.end()) selectedArray_.push_back(current);
        else selectedArray_.erase(found + 1, selectedArray_.end());
    }
    addTabBarHeader();
    checkAndAddControl();
    setGridRecords(curArray_);
}

void ShrinkTreeViewController::checkAndAddControl() {
    auto client = clientView();
    if (!client) return;
    // With no current node, the controls follow treeData_'s "prop"; otherwise they follow the
    // current node's full stored data.
    const base::Value source = treeNodePosition_ && store_
                                   ? store_->getTreeNodeData_withTag(base::textAt(*treeNodePosition_, "id"), true)
                                   : base::Value();
    const base::Value& shown = treeNodePosition_ && store_ ? source : treeData_;
    const base::Value* prop = base::dictAt(shown, "prop");
    const bool search = prop && base::member(*prop, "search");
    const base::Value* labelValue = prop ? base::member(*prop, "label") : nullptr;
    const std::string label = labelValue && labelValue->is_string() ? labelValue->get<std::string>() : std::string();

    // Area height is 20 for the label and 25 for search, plus 10 when there is either: both give
    // 55, the label alone 30, search alone 35, neither 0.
    double h = label.empty() ? 0 : 20;
    if (search) h += 25;
    if (h > 0) h += 10;

    const double w = width();
    std::shared_ptr<ui::View> area;
    // The area is found by its tag, so repeated calls reuse one view instead of stacking new ones.
    for (const auto& sub : client->subviews())
        if (sub->tag() == kControlsTag) area = sub;
    if (area) {
        ui::Rect f = area->frame();
        f.size.height = h;
        area->setFrame(f);
    } else {
        area = ui::View::create(ui::Rect{0, top() + kBreadcrumbHeight, w, h});
        area->setBackgroundColor(ui::Color::clear());
        area->setTag(kControlsTag);
        client->addSubview(area);
    }

    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::Label> levelLabel;
    for (const auto& sub : area->subviews()) {
        if (sub->tag() == kSearchFieldTag) field = std::dynamic_pointer_cast<ui::TextField>(sub);
        if (sub->tag() == kLevelLabelTag) levelLabel = std::dynamic_pointer_cast<ui::Label>(sub);
    }
    if (search) {
        if (field) {
            ui::Rect f = field->frame();
            f.origin.y = 5;
            f.size.height = 25;
            field->setFrame(f);
            // The search text is cleared on every call, since the level shown may have changed.
            field->setText("");
        } else {
            field = ui::TextField::create(ui::Rect{10, 5, w - 20, 25});
            field->setPlaceholder(kSearchPlaceholder);
            field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
            field->setClearButtonMode(ui::TextFieldViewMode::Always);
            field->setTag(kSearchFieldTag);
            std::weak_ptr<ShrinkTreeViewController> weakSelf =
                std::static_pointer_cast<ShrinkTreeViewController>(shared_from_this());
            // The grid is filtered on every edit; the weak reference keeps the field from holding
            // the screen alive.
            field->addTarget(weakSelf, ui::ControlEvent::EditingChanged, [weakSelf](ui::Control& sender) {
                if (auto self = weakSelf.lock()) self->onSearchTreeNode(static_cast<ui::TextField&>(sender).text());
            });
            field->addTarget(weakSelf, ui::ControlEvent::EditingDidEndOnExit,
                             [](ui::Control& sender) { sender.resignFirstResponder(); });
            area->addSubview(field);
        }
    } else if (field) {
        field->removeFromSuperview();
        field.reset();
    }
    const double fieldHeight = field ? field->frame().height() : 0;
    if (!label.empty()) {
        if (levelLabel) {
            ui::Rect f = levelLabel->frame();
            // The label sits 10 below the field: at y 35 with a field and y 10 without, ending at
            // area height 55 or 30.
            f.origin.y = fieldHeight + 10;
            f.size.height = 20;
            levelLabel->setFrame(f);
        } else {
            levelLabel = ui::Label::create(ui::Rect{10, fieldHeight + 10, w - 20, 20});
            levelLabel->setBackgroundColor(ui::Color::clear());
            levelLabel->setTag(kLevelLabelTag);
            area->addSubview(levelLabel);
        }
        levelLabel->setText(label);
    } else if (levelLabel) {
        levelLabel->removeFromSuperview();
    }

    if (scrollView_) {
        const ui::Rect a = area->frame();
        ui::Rect s = scrollView_->frame();
        const double bottom = a.origin.y + a.size.height;
        // The scroll view starts at the bottom of the area and takes the rest of the client
        // height, never less than 0.
        s.origin.y = bottom;
        s.size.height = std::max(0.0, client->bounds().height() - bottom);
        scrollView_->setFrame(s);
    }
}

std::string ShrinkTreeViewController::firstAlphabet(const std::string& text) { return DKUIToolkit::getChineseSpell(text); }

void ShrinkTreeViewController::onSearchTreeNode(const std::string& text) {
    // Empty text brings back the whole level.
    if (text.empty()) {
        setGridRecords(curArray_);
        return;
    }
    // Matching is a case-insensitive prefix test on the getChineseSpell text of each label; typing
    // "bj" keeps labels whose text starts with "BJ". The filter always starts from curArray_, so
    // deleting characters widens the result again.
    const std::string wanted = upper(text);
    std::vector<Record> found;
    for (const Record& r : curArray_)
        if (upper(firstAlphabet(base::textAt(*r, "lbl"))).starts_with(wanted)) found.push_back(r);
    setGridRecords(std::move(found));
}
