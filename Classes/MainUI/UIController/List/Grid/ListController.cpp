/*
 * Runs the grid list screen from one shared ListState, which holds the layout, records, page,
 * filter and selection. Appearing, rotating and hiding the keyboard each call loadData, which
 * throws the grid away and builds a new one from the state. A fetch runs in order: beginRequest,
 * then requestListPage, then applyReply on success (or failRequest on error), then showReply,
 * which ends in loadData. The title bar's action button, the action sheet and the with-form bar
 * all lead to runListButton.
 */
#include "Classes/MainUI/UIController/List/Grid/ListController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"

namespace {

using base::Value;

const DKClassRegistrar<ListController> registeredListController("ListController", []() -> std::shared_ptr<ui::ViewController> {
    return ListController::create();
});

}  // namespace

// The state exists from construction, so the DKListScreen setters called before the view loads
// already have somewhere to store their values.
ListController::ListController() : state_(std::make_shared<ListState>()) {}

std::shared_ptr<ListController> ListController::create() { return std::make_shared<ListController>(); }

std::shared_ptr<ListController> ListController::self() {
    // Needs the controller to be owned by a shared_ptr, as create ensures; it is used to hand the
    // controller out as each delegate interface.
    return std::static_pointer_cast<ListController>(shared_from_this());
}

// ---- life cycle ----

void ListController::viewDidLoad() {
    DKViewController::viewDidLoad();
    clientView()->setBackgroundColor(ui::Color::whiteColor());
    setTitle(base::textAt(state_->listLayout(), "lbl"));
    leftBarButton_withStyle_selector(kBackTitle, 0, &ListController::selectCancelAction);
    state_->setDragListLastAndMore(DKUserDefaults::instance().dragListLastAndMore());
    // A page bar is made only in jump-to-page mode, and it stays hidden until a reply shows at
    // least two pages.
    if (state_->isJump2Page()) {
        pageBar_ = addPageBar(DKUIToolkit::hasQueryField(state_->listLayout()),
                              std::static_pointer_cast<DKPageBarDelegate>(self()));
        pageBar_->setHidden(true);
    }
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
}

void ListController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    loadData();
}

void ListController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    loadData();
}

void ListController::loadData() {
    if (!isViewLoaded() || !clientView()) return;
    // The aliasing shared_ptr points at the state's rows but shares ownership of state_, so the
    // model keeps the whole state alive while it reads those rows.
    auto model = buildListGridModel(state_->listLayout(), std::shared_ptr<const Value>(state_, &state_->rows()),
                                    state_->isMsel(), width());
    if (listCell_) {
        // The old grid leaves the view before the new one is added, so rebuilds never stack grids.
        listCell_->removeFromSuperview();
        listCell_.reset();
    }
    const double W = width(), H = height();
    const double B = DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(state_->withFormButtons(), state_->buttonCol());
    const double top = titleBarBottomOf(*this);
    ui::Rect gridFrame, barFrame;
    int page = 0, totalPage = 0;
    if (pageBar_) {
        pageBar_->setFrame(ui::Rect{0, H - kPageBarHeight, W, kPageBarHeight});
        const double barTop = H - kPageBarHeight;
        // With a page bar, the grid fills the space between the title bar and the with-form bar
        // above the page bar; the max keeps a short screen from giving a negative height.
        gridFrame = ui::Rect{0, top, W, std::max(0.0, barTop - B - top)};
        barFrame = ui::Rect{0, barTop - B, W, B};
    } else {
        // Without a page bar: for W=320, H=480, top=64, B=44 the grid is {0,64,320,372} and the
        // bar is {0,436,320,44}. Only in this case are page and totalPage passed on, so the grid
        // gets paging numbers only when there is no page bar.
        gridFrame = ui::Rect{0, top, W, std::max(0.0, H - B - top)};
        barFrame = ui::Rect{0, H - B, W, B};
        page = state_->page();
        totalPage = state_->totalPage();
    }
    std::shared_ptr<ListCell> grid;
    // A class registered as "ListCell" is tried first; if it is missing or is not a ListCell, the
    // grid falls back to the static initializer.
    if (const DKClass* cls = DKUserDefaults::instance().class_("ListCell"))
        grid = std::dynamic_pointer_cast<ListCell>(cls->create<ui::View>(gridFrame, model, std::string("L"), totalPage,
                                                                         page, state_->isFirstColumnFixed(),
                                                                         state_->isMsel()));
    if (!grid)
        grid = ListCell::initWithFrame_data_gridType_totalPage_currentPage_isFirstColumnFixed_isMsel(
            gridFrame, model, "L", totalPage, page, state_->isFirstColumnFixed(), state_->isMsel());

    // The grid, the bar and the page bar keep stacked at the foot when the screen's height changes
    // after they were laid out: a tab bar that comes back with the list shortens it only then.
    grid->setAutoresizingMask(ui::FlexibleHeight);
    // The with-form bar exists only when it has height. Any earlier bar with its tag is removed
    // first, and the check against clientView stops the lookup from removing the client view
    // itself.
    if (B != 0) {
        if (auto old = clientView()->viewWithTag(kWithFormBarTag); old && old != clientView()) old->removeFromSuperview();
        withFormBar_ = WithFormButtonsBar::makeFilled(barFrame, state_->withFormButtons(), state_->buttonCol(),
                                                      std::static_pointer_cast<DKWithFormButtonsDelegate>(self()));
        withFormBar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
        clientView()->addSubview(withFormBar_);
    }
    grid->setDataObjectName(state_->dataObjectName());
    grid->setLayoutName(state_->layoutName());
    grid->setListLayout(state_->listLayout());
    // Setting the state also repaints the check column to match the current selection.
    grid->setListState(state_);
    grid->setViewController(weak_from_this());
    listCell_ = grid;
    clientView()->addSubview(grid);
    // The help button is brought back to the front because the new grid was just added above it.
    if (auto help = helpButton()) clientView()->bringSubviewToFront(help.get());
}

// ---- requests ----

void ListController::getDataFromServer() {
    // Ends editing in the page field before asking for a page.
    if (auto field = pageField()) field->resignFirstResponder();
    ListRequest req = state_->beginRequest();
    if (listCell_) listCell_->setListState(state_);  // the ticks follow the emptied selection
    requestListPage(req, std::static_pointer_cast<DKServer2ViewDelegate>(self()));
}

bool ListController::getDataFromServerSuccess(const Value& result) {
    // The copying and moving paths differ only in how the reply reaches the state; both end in
    // showReply.
    state_->applyReply(result);
    return showReply();
}

bool ListController::takeDataFromServer(Value&& result) {
    state_->applyReply(std::move(result));
    return showReply();
}

bool ListController::showReply() {
    if (pageBar_) {
        // A reply with fewer than two pages, such as totalPage 1, removes the page bar for good;
        // the next loadData then lays the grid out without it and passes page numbers to the grid.
        if (state_->totalPage() < 2) {
            pageBar_->removeFromSuperview();
            pageBar_.reset();
            pageBarDropped_ = true;
        } else {
            pageBar_->setHidden(false);
            DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
        }
    }
    // Title bar buttons, the reply's title and the empty-list label need a loaded view; loadData
    // checks this again itself.
    if (isViewLoaded()) {
        askForTitleBarButtons();
        if (state_->replyTitle()) setTitle(*state_->replyTitle());
        showEmptyListLabel(*view(), view()->bounds(), state_->isEmpty(), true);
    }
    loadData();
    return true;
}

bool ListController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // The page the failed request moved to is not the one shown: back to it, and the load ends.
    state_->failRequest();
    // Ends the grid's pull-to-page loading, and the page bar shows the restored page.
    if (listCell_) listCell_->refreshFinished();
    if (pageBar_ && !pageBar_->isHidden()) DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
    return DKViewController::getServerError_returnMessage(code, message);
}

// ---- paging ----

void ListController::search(ui::BarButtonItem&) {
    // The query screen is given the current layout and filter.
    pushListQueryScreen(*this, state_->listLayout(), state_->queryFilter());
}

// ---- buttons ----

void ListController::askForTitleBarButtons() {
    rightBarButton_withStyle_selector(kActionTitle, 2, &ListController::selectAction);
    const Value& buttons = state_->listButtons();
    // One button shows its own "lbl", none removes the right button, and two or more show "操作".
    if (buttons.size() == 1) setRightBarButtonItemTitle(base::textAt(buttons[0], "lbl"));
    else if (buttons.empty()) setRightBarButtonItem(nullptr);
    else setRightBarButtonItemTitle(kActionTitle);
}

void ListController::runListButton(const Value& button) {
    // When the button needs an authorisation message, that message is shown and the button does
    // not run.
    if (DKErrorManagement::showAuthMessage(button)) return;
    const Value* url = base::member(button, "url");
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : Value(), state_->listButtonParameters(button), ListState::confirmText(button),
        navigationController());
}

void ListController::selectAction() {
    const Value& buttons = state_->listButtons();
    // A single list button runs without a sheet.
    if (buttons.size() == 1) {
        runListButton(buttons[0]);
        return;
    }
    sheet_ = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        buttons, 0, std::static_pointer_cast<ui::ActionSheetDelegate>(self()), kListSheetTitle);
    if (!sheet_) return;
    auto nav = navigationController();
    // The sheet is shown in the navigation controller's view when there is one, else in this
    // screen's view.
    sheet_->showInView(nav ? nav->view() : view());
}

void ListController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    const Value& buttons = state_->listButtons();
    // An index outside the buttons, such as the sheet's cancel entry, runs nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;  // "取消"
    // The button is copied, so runListButton holds no reference into the state's button array.
    const Value button = buttons[static_cast<std::size_t>(index)];
    runListButton(button);
}

void ListController::withFormButtonsAction(ui::Button& sender) {
    const Value& buttons = state_->withFormButtons();
    // A bar button's tag is its index in the with-form buttons; tags out of range are ignored.
    const int index = sender.tag();
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;
    const Value button = buttons[static_cast<std::size_t>(index)];
    runListButton(button);
}

void ListController::selectCancelAction() { popPastQueryScreen(*this); }

// ---- keyboard ----

void ListController::keyboardDidShown(const base::Notification& notification) {
    DKViewController::keyboardDidShown(notification);
    keepBelowTitleBar(*this, listCell_.get());
}

void ListController::keyboardDidHidden(const base::Notification& notification) {
    DKViewController::keyboardDidHidden(notification);
    keepBelowTitleBar(*this, listCell_.get());
    // Rebuilds the grid once the keyboard is hidden, so its frame is laid out again with the full
    // height.
    loadData();
}
