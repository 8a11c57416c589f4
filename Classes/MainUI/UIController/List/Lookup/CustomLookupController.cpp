/*
 * Runs the custom-list lookup one request and one reply per page. getDataFromServer takes the
 * filter and page from the shared list state and asks the server for the layout's custom list. The
 * reply is split: its rows go into the list state and the rest becomes listLayout_. loadData then
 * rebuilds the grid between the title bar and the page bar. Until the first reply, answered_ stays
 * false, so appearing, rotating and the keyboard hiding rebuild nothing, and listData gives null.
 * A failed request rolls the state back and re-shows the page bar only after a reply has been
 * seen.
 */
#include "Classes/MainUI/UIController/List/Lookup/CustomLookupController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"

namespace {

using base::Value;

const DKClassRegistrar<CustomLookupController> registeredCustomLookupController("CustomLookupController",
                                                          []() -> std::shared_ptr<ui::ViewController> {
                                                              return CustomLookupController::create();
                                                          });

}  // namespace

CustomLookupController::CustomLookupController() = default;

std::shared_ptr<CustomLookupController> CustomLookupController::create() {
    return std::make_shared<CustomLookupController>();
}

std::shared_ptr<CustomLookupController> CustomLookupController::self() {
    return std::static_pointer_cast<CustomLookupController>(shared_from_this());
}

void CustomLookupController::viewDidLoad() {
    DKViewController::viewDidLoad();
    clientView()->setBackgroundColor(ui::Color::whiteColor());
    rightBarButton_withStyle_selector(kCommitTitle, 2, &CustomLookupController::selectAction);
    // The bar is made before any reply; the page numbers it shows are set by each reply and, once
    // answered, by each failure.
    pageBar_ = addPageBar(false, std::static_pointer_cast<DKPageBarDelegate>(self()));
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    initChoiceFromField();
}

void CustomLookupController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    // The grid is rebuilt to the current size only after a reply has been shown.
    if (answered_) loadData();
}

void CustomLookupController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    if (answered_) loadData();
}

void CustomLookupController::getDataFromServer() {
    if (auto field = pageField()) field->resignFirstResponder();
    // beginRequest hands out the filter and page to send; failRequest in
    // getServerError_returnMessage undoes it when the request fails.
    const ListRequest request = state_->beginRequest();
    // The page is sent as a string with no other parameters; the request holds the screen only
    // weakly, so it does not keep a closed lookup alive.
    DravikServerDAO::sharedInstance().getCustomListAsync_queryFilter_page_otherParams_delegate(
        Value(layoutName_), request.queryFilter, Value(std::to_string(request.page)), Value::object(),
        std::weak_ptr<DKServer2ViewDelegate>(self()));
}

Value CustomLookupController::listData() const {
    // Null, not an empty page, so a caller can tell that nothing has been loaded yet.
    if (!answered_) return Value();
    const Value* btn = base::arrayAt(listLayout_, "btn");
    // When the layout has no "btn" array, an empty array stands in, so "btn" is always an array
    // here.
    return Value{{"rl", state_->rows()}, {"btn", btn ? *btn : Value::array()}};
}

// The reply is copied once so that takeDataFromServer can move its rows out.
bool CustomLookupController::getDataFromServerSuccess(const Value& result) { return takeDataFromServer(Value(result)); }

bool CustomLookupController::takeDataFromServer(Value&& result) {
    // The reply is the layout; its rows (moved out) and page count go to the list state, whose
    // own layout stays empty, so every page replaces the rows.
    Value reply = result.is_object() ? std::move(result) : Value::object();
    state_->applyReply(std::move(reply));
    listLayout_ = std::move(reply);
    answered_ = true;
    setTitle(base::textAt(listLayout_, "lbl"));
    if (pageBar_) DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
    // Returns at once if the view is not loaded yet; viewWillAppear builds the grid later because
    // answered_ is now set.
    loadData();
    return true;
}

bool CustomLookupController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    state_->failRequest();
    // Before any reply the bar has no page to go back to, so it is left alone; after one, it shows
    // the page that failRequest restored.
    if (pageBar_ && answered_) DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
    return DKViewController::getServerError_returnMessage(code, message);
}

void CustomLookupController::loadData() {
    if (!isViewLoaded() || !clientView()) return;
    const double W = width(), H = height();
    const double top = titleBarBottomOf(*this);
    // Example: with H 480, title bar bottom 64 and bar height b, the bar sits at y 480-b and the
    // grid gets y 64, height 416-b. The max keeps the height at 0 when the bars overlap.
    const double barHeight = pageBar_ ? kPageBarHeight : 0;
    if (pageBar_) pageBar_->setFrame(ui::Rect{0, H - barHeight, W, barHeight});
    const ui::Rect frame{0, top, W, std::max(0.0, H - barHeight - top)};
    // No paging by dragging: page count and page 0, and no screen to ask.
    replaceGrid(frame, 0, 0, false);
}

void CustomLookupController::search(ui::BarButtonItem&) {
    // The query screen gets the layout of the latest reply and the filter currently held.
    pushListQueryScreen(*this, listLayout_, state_->queryFilter());
}

// ---- keyboard ----

void CustomLookupController::keyboardDidHidden(const base::Notification& notification) {
    DKViewController::keyboardDidHidden(notification);
    // When the keyboard goes, the grid is rebuilt to the full frame, but only once a reply exists.
    if (answered_) loadData();
}
