/*
 * Grid form of the custom list. getDataFromServer opens a request in the shared ListState and asks
 * getCustomList for the page. A reply goes into the state, and showReply settles the page bar,
 * title and right button. loadData then drops the previous grid and builds a fresh CustomListCell,
 * plus a footer of with-form buttons, from the state's layout and rows. Buttons from the right
 * item, its action sheet and the footer all end in runButton, which opens the button's url.
 */
#include "Classes/MainUI/UIController/List/CustomListController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/MainUI/UIController/List/Card/AListController.h"
#include "Classes/MainUI/UIController/List/Grid/CustomListCell.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"

namespace {

const DKClassRegistrar<CustomListController> registeredCustomListController("CustomListController",
                                                        []() -> std::shared_ptr<ui::ViewController> {
                                                            return CustomListController::create();
                                                        });

using base::Value;

}  // namespace

// Valid only once the screen is held by a shared pointer, as shared_from_this requires.
std::shared_ptr<CustomListController> CustomListController::self() {
    return std::static_pointer_cast<CustomListController>(shared_from_this());
}

Value CustomListController::listData() const {
    const Value* buttons = base::arrayAt(state_->listLayout(), "btn");
    return Value{{"rl", state_->rows()}, {"btn", buttons ? *buttons : Value::array()}};
}

// ======================================================================== life cycle

void CustomListController::viewDidLoad() {
    DKViewController::viewDidLoad();
    leftBarButton_withStyle_selector("返回", 0, &CustomListController::selectCancelAction);
    pageBar_ = addPageBar(DKUIToolkit::hasQueryField(state_->listLayout()), std::shared_ptr<DKPageBarDelegate>(self(), this));
    pageBar_->setHidden(true);
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPath));
}

void CustomListController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    // This runs only after a page has been loaded; before that there are no rows to build from.
    if (state_->loadedPage() > 0) loadData();
}

void CustomListController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    if (state_->loadedPage() > 0) loadData();
}

// ======================================================================== requests and replies

void CustomListController::getDataFromServer() {
    if (auto field = pageField()) field->resignFirstResponder();
    const ListRequest request = state_->beginRequest();
    DravikServerDAO::sharedInstance().getCustomListAsync_queryFilter_page_otherParams_delegate(
        Value(request.layoutName), request.queryFilter, Value(std::to_string(request.page)), otherParams_,
        std::weak_ptr<DKServer2ViewDelegate>(self()));
}

bool CustomListController::getDataFromServerSuccess(const Value& result) {
    // The whole reply is the layout, its buttons taken as they come (the list state's custom kind).
    state_->applyReply(result);
    return showReply();
}

bool CustomListController::takeDataFromServer(Value&& result) {
    state_->applyReply(std::move(result));
    return showReply();
}

bool CustomListController::showReply() {
    // Once reset, pageBar_ stays null: later replies only test it and nothing here makes a new
    // bar. So the screen stops paging by bar even if a later reply has more pages.
    if (state_->totalPage() < 2) {
        if (pageBar_) pageBar_->removeFromSuperview();
        pageBar_.reset();  // for good
    } else if (pageBar_) {
        pageBar_->setHidden(false);
    }
    if (pageBar_) DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
    setTitle(base::textAt(state_->listLayout(), "lbl"));

    // The item is made every time and then titled by the button count: one button shows its own
    // label, two or more show the generic action title, and none removes the item.
    rightBarButton_withStyle_selector(AListController::kActionTitle, 2, &CustomListController::selectAction);
    if (state_->listButtons().size() == 1) setRightBarButtonItemTitle(base::textAt(state_->listButtons()[0], "lbl"));
    else if (state_->listButtons().size() >= 2) setRightBarButtonItemTitle(AListController::kActionTitle);
    else setRightBarButtonItem(nullptr);

    loadData();
    return true;
}

bool CustomListController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // The request is closed in the state before the default error handling runs.
    state_->failRequest();
    return DKViewController::getServerError_returnMessage(code, message);
}

void CustomListController::loadData() {
    // Without a loaded view or client view nothing is built; the rows stay in the state for the
    // next call.
    if (!isViewLoaded() || !clientView()) return;
    // This is an aliasing pointer: it points at the rows but shares ownership of state_, so the
    // grid keeps the whole state alive while it holds the records.
    std::shared_ptr<const Value> rows(state_, &state_->rows());
    auto model = buildListGridModel(state_->listLayout(), rows, false, width());
    if (customListCell_) {
        customListCell_->removeFromSuperview();
        customListCell_.reset();
    }
    const double W = width(), H = height();
    const double footer = DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(state_->withFormButtons(), state_->buttonCol());
    const double pageBarHeight = pageBar_ ? pageBar_->frame().height() : 0;
    if (pageBar_) pageBar_->setFrame(ui::Rect{0, H - pageBarHeight, W, pageBarHeight});
    // The grid starts below the title bar, which stays in front of the client view.
    const double top = titleBarBottomOf(*this);
    // The height is what is left between title bar, footer and page bar, never below zero. For
    // example, H 480, top 64, footer 50 and page bar 44 give 322.
    const ui::Rect gridFrame{0, top, W, std::max(0.0, H - pageBarHeight - footer - top)};

    std::shared_ptr<CustomListCell> grid;
    // A class registered under "CustomListCell" is preferred. When none is registered, or its view
    // is not a CustomListCell, the grid is built directly.
    if (const DKClass* cls = DKUserDefaults::instance().class_("CustomListCell"))
        grid = std::dynamic_pointer_cast<CustomListCell>(
            cls->create<ui::View>(gridFrame, std::shared_ptr<DataGridComponentDataSource>(model), std::string("L")));
    if (!grid) grid = CustomListCell::initWithFrame_data_gridType(gridFrame, model, "L");

    if (footer != 0) {
        // A bar left by an earlier build is found by tag and removed before the new one is added,
        // unless the lookup returns the client view itself.
        if (auto old = clientView()->viewWithTag(kFooterBarTag); old && old != clientView()) old->removeFromSuperview();
        clientView()->addSubview(WithFormButtonsBar::makeFilled(ui::Rect{0, H - pageBarHeight - footer, W, footer},
                                                                state_->withFormButtons(), state_->buttonCol(),
                                                                std::static_pointer_cast<DKWithFormButtonsDelegate>(self())));
    }
    grid->setDataObjectName(state_->dataObjectName());
    grid->setLayoutName(state_->layoutName());
    grid->setListLayout(state_->listLayout());
    grid->setRecords(rows);
    grid->setViewController(weak_from_this());
    customListCell_ = grid;
    addUnderTitleBar(*this, grid);
}

// ======================================================================== paging

void CustomListController::search(ui::BarButtonItem&) {
    pushListQueryScreen(*this, state_->listLayout(), state_->queryFilter());
}

// ======================================================================== buttons

void CustomListController::runButton(const Value& button) {
    // A button stopped by the auth message goes no further. Otherwise its url (an empty value when
    // absent) opens with the button's id, the type "list_form" and the data object name, after any
    // confirm text.
    if (DKErrorManagement::showAuthMessage(button)) return;
    const Value* url = base::member(button, "url");
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : Value(),
        Value{{"buttonId", base::textAt(button, "id")}, {"buttonType", "list_form"}, {"dataObjectName", state_->dataObjectName()}},
        ListState::confirmText(button), navigationController());
}

void CustomListController::selectAction() {
    const Value& listButtons = state_->listButtons();
    // A single button runs at once. Otherwise the list buttons are offered in an action sheet over
    // the navigation controller's view, or over the screen's own view when there is none.
    if (listButtons.size() == 1) {
        runButton(listButtons[0]);
        return;
    }
    auto sheet = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        listButtons, 0, std::shared_ptr<ui::ActionSheetDelegate>(self(), this), AListController::kListSheetTitle);
    if (!sheet) return;
    auto nav = navigationController();
    sheet->showInView(nav ? nav->view() : view());
}

void CustomListController::withFormButtonsAction(ui::Button& sender) {
    // The sender's tag is the index into the with-form buttons; a tag out of range does nothing.
    const int index = sender.tag();
    if (index < 0 || static_cast<std::size_t>(index) >= state_->withFormButtons().size()) return;
    runButton(state_->withFormButtons()[static_cast<std::size_t>(index)]);
}

void CustomListController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    const Value& buttons = state_->listButtons();
    if (index >= 0 && static_cast<std::size_t>(index) < buttons.size()) runButton(buttons[static_cast<std::size_t>(index)]);
}

void CustomListController::selectCancelAction() { popPastQueryScreen(*this); }
