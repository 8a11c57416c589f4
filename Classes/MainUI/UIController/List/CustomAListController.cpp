#include "Classes/MainUI/UIController/List/CustomAListController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"

namespace {

const DKClassRegistrar<CustomAListController> registered("CustomAListController",
                                                         [](int style) -> std::shared_ptr<DKViewController> {
                                                             return CustomAListController::initWithStyle(style);
                                                         });

using base::Value;

}  // namespace

void popPastQueryScreen(ui::ViewController& screen) {
    auto nav = screen.navigationController();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    const DKClass* query = DKUserDefaults::instance().class_("QueryController");
    if (stack.size() >= 3 && stack.back().get() == &screen && query && query->isClassOf(stack[stack.size() - 2])) {
        nav->popToViewController(stack[stack.size() - 3], true);
        return;
    }
    nav->popViewController(true);
}

CustomAListController::CustomAListController(ui::TableViewStyle style) : AListController(style) {}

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
    isJump2Page_ = true;
    pageBar_ = addPageBar(DKUIToolkit::hasQueryField(listLayout_), std::shared_ptr<DKPageBarDelegate>(self(), this));
    tableview()->setBackgroundColor(ui::Color::clear());
    tableview()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableview()->setFrame(ui::Rect{0, 0, width(), height() - pageBar_->frame().height()});

    buttonCol_ = 1;
    if (const Value* csty = base::dictAt(listLayout_, "csty"); csty && base::member(*csty, "button_col"))
        buttonCol_ = std::clamp(base::intAt(*csty, "button_col"), 1, 3);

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
    // The whole reply is the layout; rows and page count go to the list state, whose own layout
    // stays empty, so every page replaces the rows. Buttons are taken as they come.
    listLayout_ = result.is_object() ? result : Value::object();
    state_.applyReply(listLayout_);
    const Value* btn = base::arrayAt(listLayout_, "btn");
    listButtons_ = btn ? *btn : Value::array();
    showPageBarTexts();
    setTitle(base::textAt(listLayout_, "lbl"));

    withFormButtons_ = DKUIToolkit::getWithFormButtons(listButtons_);
    buildFooterBar();
    askForTitleBarButtons();
    if (const Value* csty = base::dictAt(listLayout_, "csty")) {
        const std::string label = base::textAt(*csty, "label");
        if (!label.empty()) setTitle(label);
    }
    measureImages();

    layOutCards();
    reloadData();
    return true;
}

Value CustomAListController::rowButtonsOf(int row) {
    const Value* btn = base::arrayAt(state_.rows()[static_cast<std::size_t>(row)], "btn");
    return btn ? *btn : Value::array();
}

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
