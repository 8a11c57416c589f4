/*
 * Ties the lookup's list state to server requests, the page bar and the grid. viewDidLoad sets up
 * the commit button, the page bar (only in jump-to-page mode, hidden until a reply) and the choice
 * from the field. getDataFromServer starts a request from the state; a reply, copied or moved,
 * goes into the state, and showReply updates the page bar and empty label and rebuilds the grid
 * through loadData. A failed request rolls the state back and ends the grid's refresh. Appearing,
 * rotation and a hidden keyboard rebuild the grid only once a page has loaded.
 */
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"

namespace {

using base::Value;

const DKClassRegistrar<LookupController> registeredLookupController("LookupController", []() -> std::shared_ptr<ui::ViewController> {
    return LookupController::create();
});

}  // namespace

// ---- the grid lookup ----

LookupController::LookupController() = default;

std::shared_ptr<LookupController> LookupController::create() { return std::make_shared<LookupController>(); }

// Needs the controller to be owned by a shared_ptr, as create() ensures; the result is handed out
// as a delegate.
std::shared_ptr<LookupController> LookupController::self() {
    return std::static_pointer_cast<LookupController>(shared_from_this());
}

void LookupController::setDataObjectName(const std::string& name) {
    DKLookupScreen::setDataObjectName(name);
    state_->setDataObjectName(name);
}

// A layout that is not a dictionary is stored as an empty one, and the state reads the stored
// copy.
void LookupController::setListLayout(const Value& layout) {
    DKLookupScreen::setListLayout(layout.is_object() ? layout : Value::object());
    state_->setListLayout(listLayout_);
    state_->setLayoutName(base::textAt(listLayout_, "layout"));
}

void LookupController::viewDidLoad() {
    DKViewController::viewDidLoad();
    clientView()->setBackgroundColor(ui::Color::whiteColor());
    setTitle(base::textAt(listLayout_, "lbl"));
    rightBarButton_withStyle_selector(kCommitTitle, 2, &LookupController::selectAction);
    // In jump-to-page mode the page bar is hidden until a reply tells the page count.
    state_->setDragListLastAndMore(DKUserDefaults::instance().dragListLastAndMore());
    if (state_->isJump2Page()) {
        pageBar_ = addPageBar(DKUIToolkit::hasQueryField(listLayout_), std::static_pointer_cast<DKPageBarDelegate>(self()));
        pageBar_->setHidden(true);
    }
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    initChoiceFromField();
}

void LookupController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    // Before the first reply there are no rows to build a grid from.
    if (state_->loadedPage() > 0) loadData();
}

void LookupController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    if (state_->loadedPage() > 0) loadData();
}

void LookupController::loadData() {
    if (!isViewLoaded() || !clientView()) return;
    const double W = width(), H = height();
    // The grid starts below the title bar, which stays in reach.
    const double top = titleBarBottomOf(*this);
    ui::Rect frame;
    int page = 0, totalPage = 0;
    // With a page bar the grid gets 0 and 0 for the page count and page, so paging by dragging is
    // off and the bar pages instead.
    if (pageBar_) {
        pageBar_->setFrame(ui::Rect{0, H - kPageBarHeight, W, kPageBarHeight});
        frame = ui::Rect{0, top, W, std::max(0.0, H - kPageBarHeight - top)};
    } else {
        // The max(0, …) keeps the height from going negative when the view is shorter than the
        // title bar; e.g. H 600 and top 64 give a 536-point grid.
        frame = ui::Rect{0, top, W, std::max(0.0, H - top)};
        page = state_->page();
        totalPage = state_->totalPage();
    }
    replaceGrid(frame, totalPage, page, true);
}

// ---- requests ----

void LookupController::getDataFromServer() {
    if (auto field = pageField()) field->resignFirstResponder();
    // The state moves to the page asked for here; failRequest undoes that move if the request
    // fails.
    ListRequest req = state_->beginRequest();
    requestListPage(req, std::static_pointer_cast<DKServer2ViewDelegate>(self()));
}

bool LookupController::getDataFromServerSuccess(const Value& result) {
    state_->applyReply(result);
    return showReply();
}

bool LookupController::takeDataFromServer(Value&& result) {
    state_->applyReply(std::move(result));
    return showReply();
}

bool LookupController::showReply() {
    if (pageBar_) {
        // With fewer than two pages the bar is dropped for good, so later loadData calls give the
        // grid the full height and paging by dragging.
        if (state_->totalPage() < 2) {
            pageBar_->removeFromSuperview();
            pageBar_.reset();  // for good
        } else {
            pageBar_->setHidden(false);
            DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
        }
    }
    if (isViewLoaded()) showEmptyListLabel(*view(), view()->bounds(), state_->isEmpty(), true);
    loadData();
    return true;
}

bool LookupController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // The page the failed request moved to is not the one shown: back to it, and the load ends.
    state_->failRequest();
    // Ends a refresh the grid started by being dragged past its end.
    if (lookupCell_) lookupCell_->refreshFinished();
    if (pageBar_ && !pageBar_->isHidden()) DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
    return DKViewController::getServerError_returnMessage(code, message);
}

// ---- paging ----

void LookupController::search(ui::BarButtonItem&) {
    pushListQueryScreen(*this, listLayout_, state_->queryFilter());
}

// ---- keyboard ----

void LookupController::keyboardDidHidden(const base::Notification& notification) {
    DKViewController::keyboardDidHidden(notification);
    // The keyboard's going changes the room the grid has.
    if (state_->loadedPage() > 0) loadData();
}
