/*
 * Card form of the custom list: a page is asked for through getCustomList, and each reply, by
 * either delivery path, goes into the list state and then through showCustomReply. That refreshes
 * page bar, title, footer and title-bar buttons, then measures pictures before laying out card
 * heights and reloading the table.
 */
#include "Classes/MainUI/UIController/List/CustomAListController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"

namespace {

const DKClassRegistrar<CustomAListController> registeredCustomAListController("CustomAListController",
                                                         [](int style) -> std::shared_ptr<DKViewController> {
                                                             return CustomAListController::initWithStyle(style);
                                                         });

using base::Value;

}  // namespace

CustomAListController::CustomAListController(ui::TableViewStyle style) : AListController(style) {
    state_.setCustomList(true);
}

// Style 1 gives a grouped table and any other value a plain one. The table is attached only once
// the screen is held by a shared pointer.
std::shared_ptr<CustomAListController> CustomAListController::initWithStyle(int style) {
    auto screen =
        std::make_shared<CustomAListController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void CustomAListController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    resetCards();

    leftBarButton_withStyle_selector("返回", 0, &CustomAListController::selectCancelAction);

    // Always the page bar, made with what is known of the layout now (nothing, when the
    // dispatcher opened the list: no search item).
    pageBar_ = addPageBar(DKUIToolkit::hasQueryField(state_.listLayout()),
                          std::shared_ptr<DKPageBarDelegate>(self(), this));
    tableview()->setBackgroundColor(ui::Color::clear());
    tableview()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The table stops where the page bar begins: 480 points high with a 44-point bar leaves 436.
    tableview()->setFrame(ui::Rect{0, 0, width(), height() - pageBar_->frame().height()});

    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPath));
}

void CustomAListController::viewWillAppear(bool animated) { DKTableViewController::viewWillAppear(animated); }

void CustomAListController::requestPage(const ListRequest& request) {
    DravikServerDAO::sharedInstance().getCustomListAsync_queryFilter_page_otherParams_delegate(
        Value(request.layoutName), request.queryFilter, Value(std::to_string(request.page)), otherParams_,
        std::weak_ptr<DKServer2ViewDelegate>(self()));
}

bool CustomAListController::getDataFromServerSuccess(const Value& result) {
    // The whole reply is the layout, its buttons taken as they come (the list state's custom kind).
    state_.applyReply(result);
    return showCustomReply();
}

bool CustomAListController::takeDataFromServer(Value&& result) {
    state_.applyReply(std::move(result));
    return showCustomReply();
}

bool CustomAListController::showCustomReply() {
    showPageBarTexts();
    setTitle(base::textAt(state_.listLayout(), "lbl"));

    buildFooterBar();
    askForTitleBarButtons();
    // A non-empty title in the reply overrides the layout's label set above, so the order of the
    // two setTitle calls matters.
    if (state_.replyTitle() && !state_.replyTitle()->empty()) setTitle(*state_.replyTitle());
    // Picture size first: layOutCards works out heights from the size measureImages leaves, and
    // reloadData then asks for rows of those heights.
    measureImages();

    layOutCards();
    reloadData();
    return true;
}

Value CustomAListController::rowButtonsOf(int row) {
    const Value* btn = base::arrayAt(state_.rows()[static_cast<std::size_t>(row)], "btn");
    return btn ? *btn : Value::array();
}

// Short cards are raised to the picture: with a 60-point picture, fields of 40 give 72. Zero stays
// zero only when the picture is not taller. Otherwise fields under 28 give 44 (20 gives 44), and
// taller fields get 6 points more (50 gives 56).
double CustomAListController::rowHeightFor(double h) const {
    if (h < imageHeight_) return imageHeight_ + 12;
    if (h == 0) return 0;
    if (h < 28) return 44;
    return h + 6;
}

ui::EdgeInsets CustomAListController::restingInset() const {
    auto bar = navigationBar();
    return ui::EdgeInsets{bar && !bar->isHidden() ? bar->frame().maxY() : 0, 0, 0, 0};
}

void CustomAListController::selectCancelAction() { popPastQueryScreen(*this); }
