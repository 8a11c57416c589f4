#include "Classes/MainUI/UIController/List/Tree/TreeLookupController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupBackFillTarget.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

namespace {

const DKClassRegistrar<TreeLookupController> registered("TreeLookupController",
                                                        [](int style) -> std::shared_ptr<DKViewController> {
                                                            return TreeLookupController::initWithStyle(style);
                                                        });

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += p + ",";
    return out;
}

void showText(const std::shared_ptr<ui::View>& view, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) label->setText(text);
    else if (auto field = std::dynamic_pointer_cast<ui::TextField>(view)) field->setText(text);
}

std::string textOrEmpty(const base::Value& v) { return v.is_null() ? std::string() : base::description(v); }

}  // namespace

TreeLookupController::TreeLookupController(ui::TableViewStyle style) : DKTreeTableController(style) {}

std::shared_ptr<TreeLookupController> TreeLookupController::initWithStyle(int style) {
    auto screen = std::make_shared<TreeLookupController>(style == 1 ? ui::TableViewStyle::Grouped
                                                                    : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

bool TreeLookupController::isMultiSelect() const {
    const base::Value* type = base::member(field_, "type");
    return type && base::description(*type) == "U";
}

void TreeLookupController::viewDidLoad() {
    DKTreeTableController::viewDidLoad();
    std::weak_ptr<TreeLookupController> weakSelf = std::static_pointer_cast<TreeLookupController>(shared_from_this());
    const base::Value value = base::member(fieldData_, "value") ? fieldData_["value"] : base::Value();
    const base::Value label = base::member(fieldData_, "lbl") ? fieldData_["lbl"] : base::Value();
    if (isMultiSelect()) {
        rightBarButton_withStyle_selector("确定", 2, [weakSelf] {
            if (auto self = weakSelf.lock()) self->selectAction();
        });
        initMultiItems_label(value, label);
    } else {
        initSingleItem_label(value, label);
    }
}

void TreeLookupController::getDataFromServer() {
    isRoot_ = true;
    DravikServerDAO::sharedInstance().getTreeAsync_queryFilter_delegate(
        base::Value(layoutId_), queryFilter_.is_array() ? queryFilter_ : base::Value::array(),
        std::static_pointer_cast<TreeLookupController>(shared_from_this()));
}

bool TreeLookupController::getDataFromServerSuccess(const base::Value& result) {
    // Node replies come back to their own request; this is the tree.
    guarded([&] {
        treeData_ = result.is_object() ? result : base::Value::object();
        setTitle(base::textAt(treeData_, "lbl"));
        const base::Value* ns = base::arrayAt(treeData_, "ns");
        treeNodes_.setRoots(ns ? *ns : base::Value::array());
        reloadData();
    });
    return true;
}

void TreeLookupController::nodeReply(const DKTreeNodePtr& node, const base::Value& reply) {
    const base::Value* ns = base::arrayAt(reply, "ns");
    if (treeNodes_.setChildren(node, ns ? *ns : base::Value::array())) reloadData();
}

void TreeLookupController::initSingleItem_label(const base::Value& value, const base::Value& label) {
    valueBufferArray_.clear();
    labelBufferArray_.clear();
    const std::string v = textOrEmpty(value);
    if (v.empty()) return;
    valueBufferArray_.push_back(v);
    labelBufferArray_.push_back(textOrEmpty(label));
}

void TreeLookupController::initMultiItems_label(const base::Value& value, const base::Value& label) {
    valueBufferArray_.clear();
    labelBufferArray_.clear();
    const std::string v = textOrEmpty(value);
    if (v.empty()) return;
    valueBufferArray_ = DKFunction::initSelectedValue(v);
    labelBufferArray_ = DKFunction::initSelectedValue(textOrEmpty(label));
    // One label per value: a missing label is the value itself, surplus labels are dropped.
    for (std::size_t i = labelBufferArray_.size(); i < valueBufferArray_.size(); ++i)
        labelBufferArray_.push_back(valueBufferArray_[i]);
    labelBufferArray_.resize(valueBufferArray_.size());
}

bool TreeLookupController::isPicked(const std::string& id) const {
    return std::find(valueBufferArray_.begin(), valueBufferArray_.end(), id) != valueBufferArray_.end();
}

void TreeLookupController::decorateCell(ui::TableViewCell& cell, const DKTreeNode& node) {
    if (isPicked(node.text("id"))) cell.setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
}

void TreeLookupController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= treeNodes_.size()) return;
    const DKTreeNodePtr node = treeNodes_.at(static_cast<std::size_t>(indexPath.row));
    if (!base::boolAt(node->data, "es")) {
        doAction(indexPath.row);
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    const std::string id = node->text("id");
    const std::string label = node->text("lbl");
    if (!isMultiSelect()) {
        valueBufferArray_ = {id};
        labelBufferArray_ = {label};
        tableView.deselectRowAtIndexPath(indexPath, true);
        guarded([&] { commit(id, label, false); });
        return;
    }
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    const auto found = std::find(valueBufferArray_.begin(), valueBufferArray_.end(), id);
    if (found != valueBufferArray_.end()) {
        const auto at = found - valueBufferArray_.begin();
        valueBufferArray_.erase(found);
        labelBufferArray_.erase(labelBufferArray_.begin() + at);
        if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    } else {
        valueBufferArray_.push_back(id);
        labelBufferArray_.push_back(label);
        if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void TreeLookupController::selectAction() {
    guarded([&] {
        std::string values = join(valueBufferArray_);
        std::string labels = join(labelBufferArray_);
        // Joined with a trailing "," each; a pick of nothing writes empty texts.
        if (!values.empty()) values.pop_back();
        if (!labels.empty()) labels.pop_back();
        commit(values, labels, true);
    });
}

void TreeLookupController::commit(const std::string& values, const std::string& labels, bool withDisplayEntry) {
    fieldData_["value"] = values;
    fieldData_["lbl"] = labels;
    showText(valueField_, labels);
    if (withDisplayEntry && datas_.is_object()) datas_["__" + fieldName_] = base::Value{{"value", labels}};
    auto nav = navigationController();
    if (nav) {
        const auto& stack = nav->viewControllers();
        const auto self = std::find_if(stack.begin(), stack.end(), [&](const auto& vc) { return vc.get() == this; });
        if (self != stack.end() && self != stack.begin()) {
            if (auto* form = dynamic_cast<DKLookupBackFillTarget*>((self - 1)->get())) {
                form->setLookupBackFillByFieldName_fieldDataLookupBack(fieldName_, fieldData_);
                if (withDisplayEntry)
                    form->setLookupBackFillByFieldName_fieldDataLookupBack("__" + fieldName_,
                                                                           base::Value{{"value", labels}});
            }
        }
        nav->popViewController(true);
    }
}
