#include "Classes/MainUI/UIController/List/Lookup/CustomAListLookupController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Server/DravikServerDAO.h"

namespace {

const DKClassRegistrar<CustomAListLookupController> registeredCustomAListLookupController(
    "CustomAListLookupController",
    [](int style) -> std::shared_ptr<DKViewController> { return CustomAListLookupController::initWithStyle(style); });

using base::Value;

}  // namespace

CustomAListLookupController::CustomAListLookupController(ui::TableViewStyle style) : AListLookupController(style) {}

std::shared_ptr<CustomAListLookupController> CustomAListLookupController::initWithStyle(int style) {
    auto screen = std::make_shared<CustomAListLookupController>(style == 1 ? ui::TableViewStyle::Grouped
                                                                           : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void CustomAListLookupController::setListLayout(const Value& layout) {
    // The list state keeps no layout: it pages by the bar and every page replaces the rows.
    DKLookupScreen::setListLayout(layout.is_object() ? layout : Value::object());
}

void CustomAListLookupController::setUpPageBar() {
    // Always the page bar, visible at once; its search item only when the layout given before the
    // view loaded has a query field.
    isJump2Page_ = true;
    pageBar_ = addPageBar(DKUIToolkit::hasQueryField(listLayout_), std::shared_ptr<DKPageBarDelegate>(self(), this));
    tableview()->setFrame(ui::Rect{0, 0, width(), height() - pageBar_->frame().height()});
}

void CustomAListLookupController::requestPage(const ListRequest& request) {
    DravikServerDAO::sharedInstance().getCustomListAsync_queryFilter_page_otherParams_delegate(
        Value(layoutName_), request.queryFilter, Value(std::to_string(request.page)), Value::object(),
        std::weak_ptr<DKServer2ViewDelegate>(self()));
}

void CustomAListLookupController::showReply(Value&& reply) {
    // The reply is the layout now (its rows moved into the list state); the title stays the one
    // the screen opened with.
    state_.applyReply(std::move(reply));
    listLayout_ = std::move(reply);
    refreshFinished();
    showPageBarTexts();
    measureImages();
    layOutCards();
    reloadData();
}

double CustomAListLookupController::rowHeightFor(double h) const {
    if (h < imageHeight_) return imageHeight_ + 12;
    if (h == 0) return 0;
    if (h < 28) return 44;
    return h + 6;
}
