/*
 * Shows a server list as cards, one page at a time. viewDidLoad builds the table, an optional page
 * bar and a back image button. getDataFromServer requests a page with the screen as a weak server
 * delegate; each reply is folded into state_ and shown by showReply, which rebuilds bars, footer,
 * title and cards before reloading. Pages change through the page bar or by dragging past the
 * table's ends, and the drag setting adds a band above the cards for the previous page.
 * Action-button, footer and card taps run a single button at once or open a sheet, and
 * clickedButtonAtIndex maps its answer back through actionSheetFlag_ and listDescButtons_.
 */
#include "Classes/MainUI/UIController/List/Card/AListController.h"

#include <algorithm>
#include <cmath>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

namespace {

const DKClassRegistrar<AListController> registeredAListController("AListController",
                                                   [](int style) -> std::shared_ptr<DKViewController> {
                                                       return AListController::initWithStyle(style);
                                                   });

using base::Value;

// From system version 7 the bar area is 20 points taller, the same offset the back image's y uses.
double titleBarHeight() { return ui::Device::current().systemVersionNumber() >= 7 ? 64 : 44; }

}  // namespace

AListController::AListController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<AListController> AListController::initWithStyle(int style) {
    // Style 1 gives a grouped table, any other value a plain one.
    auto screen = std::make_shared<AListController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

// Needs the screen to be owned by a shared_ptr, as initWithStyle makes it.
std::shared_ptr<AListController> AListController::self() {
    return std::static_pointer_cast<AListController>(shared_from_this());
}

// ======================================================================== life cycle

void AListController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::whiteColor());
    // The layout's "lbl" titles the screen until a reply brings a title of its own.
    setTitle(base::textAt(state_.listLayout(), "lbl"));
    state_.setDragListLastAndMore(DKUserDefaults::instance().dragListLastAndMore());
    tableview()->setBackgroundColor(ui::Color::clear());
    tableview()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    resetCards();

    // The back image below is this screen's back control; the title bar's left button, which
    // lies under it, does the same and shows no title of its own, so the two never overlap.
    leftBarButton_withStyle_selector("", 0, &AListController::selectCancelAction);

    if (state_.isJump2Page()) {
        // The delegate is an aliasing pointer that shares the screen's ownership while pointing at
        // its page-bar delegate side; the bar stays hidden until the first reply is shown.
        pageBar_ = addPageBar(DKUIToolkit::hasQueryField(state_.listLayout()),
                              std::shared_ptr<DKPageBarDelegate>(self(), this));
        tableview()->setFrame(ui::Rect{0, 0, width(), height() - pageBar_->frame().height()});
        pageBar_->setHidden(true);
    }

    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPath));

    // The back image over the title bar's left corner.
    const bool modern = ui::Device::current().systemVersionNumber() >= 7;
    backImageButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{5, modern ? 20.0 : 0.0, 37.5, 44});
    backImageButton_->setImage(ui::Image::named(kBackImage), ui::ControlState::Normal);
    backImageButton_->addTarget(this, ui::ControlEvent::TouchUpInside, &AListController::selectCancelAction);
    view()->addSubview(backImageButton_);
}

void AListController::viewWillAppear(bool animated) {
    DKTableViewController::viewWillAppear(animated);
    if (pageBar_) {
        // The height is cut to whole points, so 44.5 gives 44, and the bar is pinned to the
        // screen's foot.
        const double h = static_cast<long long>(pageBar_->frame().height());
        pageBar_->setFrame(ui::Rect{0, height() - h, width(), h});
    }
    // The table starts below the title bar; the page bar lies over its lowest points.
    const double top = titleBarHeight();
    tableview()->setFrame(ui::Rect{0, top, width(), height() - top});
    // While a pull is loading its widened inset must stay; otherwise the resting inset returns and
    // an offset left above the top is cleared.
    if (!reloading_ && !reloadingUp_) {
        tableview()->setContentInset(restingInset());
        if (tableview()->contentOffset().y < 0) tableview()->setContentOffset(ui::Point{0, 0});
    }
    if (backImageButton_) {
        // As the title bar's left button: none on a tab's first screen.
        backImageButton_->setHidden(hidesLeftBarItems());
        // Kept above the table and any view added after it.
        view()->bringSubviewToFront(backImageButton_.get());
    }
}

void AListController::placeTableBelowTitleBar(bool fullHeight) {
    const auto& table = tableview();
    const double top = titleBarHeight();
    const ui::Rect f = table->frame();
    // fullHeight runs the table to the screen's foot; otherwise its current bottom, as the
    // keyboard handling left it, stays. With height 568 and top 64 the full frame is 504 high, and
    // a bottom above the top gives height 0.
    const double bottom = fullHeight ? height() : f.maxY();
    table->setFrame(ui::Rect{0, top, f.width(), std::max(0.0, bottom - top)});
}

void AListController::keyboardDidShown(const base::Notification& notification) {
    DKTableViewController::keyboardDidShown(notification);
    // Only the top goes back below the bar; the bottom set for the keyboard is kept.
    placeTableBelowTitleBar(false);
}

void AListController::keyboardDidHidden(const base::Notification& notification) {
    DKTableViewController::keyboardDidHidden(notification);
    placeTableBelowTitleBar(true);
}

void AListController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKTableViewController::didRotateFromInterfaceOrientation(from);
    // Resizing shares the change of height with the table's top margin too: it goes back below the bar.
    placeTableBelowTitleBar(true);
    // The footer bar is rebuilt at the new width only when there is one.
    if (DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(state_.withFormButtons(), state_.buttonCol()) != 0)
        buildFooterBar();
}

// ======================================================================== requests and replies

void AListController::getDataFromServer() {
    // Any open page-field keyboard closes before the request.
    if (auto field = pageField()) field->resignFirstResponder();
    forgetPictures();
    // The request comes from the state; on error failRequest undoes the page move it made.
    requestPage(state_.beginRequest());
}

void AListController::requestPage(const ListRequest& request) {
    // Passed weakly, so the pending request does not hold the screen.
    requestListPage(request, std::weak_ptr<DKServer2ViewDelegate>(self()));
}

bool AListController::getDataFromServerSuccess(const Value& result) {
    static const Value kNoReply = Value::object();
    // A reply that is not an object is applied as an empty object rather than skipped.
    const Value& reply = result.is_object() ? result : kNoReply;
    // Rows replaced or appended, page count, the list buttons less the footer's.
    state_.applyReply(reply);
    return showReply();
}

bool AListController::takeDataFromServer(Value&& result) {
    // Non-object replies take the shared path; an object is moved into the state without a copy.
    if (!result.is_object()) return getDataFromServerSuccess(static_cast<const Value&>(result));
    state_.applyReply(std::move(result));
    return showReply();
}

// refreshFinished settles insets and bands first; bars, footer, title and image sizes then follow
// the new state, rows and card layouts are rebuilt, and reloadData comes last so the table reads
// them. Always returns true.
bool AListController::showReply() {
    tableview()->setBackgroundColor(DKUserDefaults::instance().listViewCellRectColor_Even());
    refreshFinished();

    if (pageBar_) pageBar_->setHidden(false);
    showPageBarTexts();

    buildFooterBar();
    askForTitleBarButtons();

    if (state_.replyTitle()) setTitle(*state_.replyTitle());
    measureImages();

    tableview()->setHidden(state_.isEmpty());
    // An empty list hides the table and shows the empty-list label in its place.
    showEmptyListLabel(*clientView(), view()->bounds(), state_.isEmpty(), false);

    arrangeRows();
    layOutCards();
    reloadData();
    return true;
}

bool AListController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // The page moved by the failed request is not the one shown: go back to it and end the load.
    state_.failRequest();
    refreshFinished();
    // The base's handling of the error decides the result.
    return DKTableViewController::getServerError_returnMessage(code, message);
}

void AListController::showPageBarTexts() {
    if (pageBar_) DKPageBarDelegate::showPage(*pageBar_, state_.page(), state_.totalPage());
}

void AListController::buildFooterBar() {
    const int height = DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(state_.withFormButtons(), state_.buttonCol());
    // Height 0 means no footer buttons, and the footer is left untouched.
    if (height == 0) return;
    tableview()->setTableFooterView(
        WithFormButtonsBar::makeFilled(ui::Rect{0, 0, width(), static_cast<double>(height)}, state_.withFormButtons(),
                                       state_.buttonCol(), std::static_pointer_cast<DKWithFormButtonsDelegate>(self())));
}

void AListController::askForTitleBarButtons() {
    // Remade on every reply: one list button lends its "lbl" as the title, two or more keep the
    // action title, none removes the button.
    rightBarButton_withStyle_selector(kActionTitle, 2, &AListController::selectAction);
    if (state_.listButtons().size() == 1) setRightBarButtonItemTitle(base::textAt(state_.listButtons()[0], "lbl"));
    else if (state_.listButtons().size() >= 2) setRightBarButtonItemTitle(kActionTitle);
    else setRightBarButtonItem(nullptr);
}

// ======================================================================== paging

void AListController::search(ui::BarButtonItem&) {
    pushListQueryScreen(*this, state_.listLayout(), state_.queryFilter());
}

void AListController::reloadData() {
    tableview()->reloadData();
    // Cards of another page start at their top; the page shown again stays where it was.
    if (state_.opensAtTop()) tableview()->setContentOffset(ui::Point{0, 0 - restingInset().top});
    if (refreshHeaderView_Up_) refreshHeaderView_Up_->removeFromSuperview();
    // The previous-page band is rebuilt for the current page on every reload.
    refreshHeaderView_Up_.reset();
    const int page = state_.page(), totalPage = state_.totalPage();
    // Dragging pages only without the page bar and with two or more pages.
    const bool paged = !state_.isJump2Page() && totalPage >= 2;
    const auto& table = tableview();
    placeNextPageBand(*table, paged, page, totalPage);
    // With the drag setting a band above the cards pages back.
    if (paged && state_.dragListLastAndMore()) {
        // Placed just above the content at y −kHeight, so it shows only while the table is pulled
        // down.
        refreshHeaderView_Up_ = VornRefreshTableHeaderView::initWithFrame_withPage_withTotlePage_withFlag(
            ui::Rect{0, -VornRefreshTableHeaderView::kHeight, table->bounds().width(), VornRefreshTableHeaderView::kHeight},
            page, totalPage, false);
        refreshHeaderView_Up_->setBackgroundColor(ui::Color::clear());
        table->addSubview(refreshHeaderView_Up_);
    }
}

ui::EdgeInsets AListController::restingInset() const {
    // The page bar lies over the table's foot: the last card can scroll up above it.
    if (pageBar_) return ui::EdgeInsets{0, 0, pageBar_->frame().height(), 0};
    return ui::EdgeInsets{};
}

void AListController::refreshFinished() {
    auto table = tableview();
    // The inset is taken now, so the animation applies the value of this moment.
    if (table) ui::animate(0.3, [table, inset = restingInset()] { table->setContentInset(inset); });
    restNextPageBand(state_.page());
    reloadingUp_ = false;
    if (refreshHeaderView_Up_ && refreshHeaderView_Up_->settle()) refreshHeaderView_Up_->refreshPage(state_.page());
}

void AListController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Only user drags of this table move the bands.
    if (&scrollView != tableview().get() || !scrollView.isDragging()) return;
    using Band = VornRefreshTableHeaderView;
    const double y = scrollView.contentOffset().y;
    trackNextPageBand(scrollView);
    if (refreshHeaderView_Up_ && !reloadingUp_ && state_.dragListLastAndMore()) {
        const int state = refreshHeaderView_Up_->state();
        // The band switches between pull and release as the drag crosses −kTrigger, and only while
        // no previous-page load runs.
        if (state == Band::kRelease && y > -Band::kTrigger && y < 0) refreshHeaderView_Up_->setState(Band::kPull);
        else if (state == Band::kPull && y < -Band::kTrigger) refreshHeaderView_Up_->setState(Band::kRelease);
    }
}

void AListController::scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool) {
    if (&scrollView != tableview().get()) return;
    using Band = VornRefreshTableHeaderView;
    const double y = scrollView.contentOffset().y;
    auto table = tableview();
    // When pullForNextPage returns true the bottom inset widens to kLoadingInset while the page
    // loads.
    if (pullForNextPage(scrollView, [this] { return fetchNextPage(); })) {
        ui::animate(0.2, [table] { table->setContentInset(ui::EdgeInsets{0, 0, Band::kLoadingInset, 0}); });
    }
    // With the drag setting a pull past the top pages back, in page-bar mode too (without a band).
    if (state_.dragListLastAndMore() && y <= -Band::kTrigger && !reloadingUp_ && fetchPreviousPage()) {
        reloadingUp_ = true;
        if (refreshHeaderView_Up_) refreshHeaderView_Up_->setState(Band::kLoading);
        ui::animate(0.2, [table] { table->setContentInset(ui::EdgeInsets{Band::kLoadingInset, 0, 0, 0}); });
    }
}

// ======================================================================== buttons

bool AListController::runButton(const Value& button, int row) {
    // When showAuthMessage returns true the button is refused.
    if (DKErrorManagement::showAuthMessage(button)) return false;
    // Row −1 means a list or footer button with no record, sent with its id, "list_form" and the
    // data object name; a row beyond the records is refused.
    const Value* record = row < 0 ? nullptr : state_.record(static_cast<std::size_t>(row));
    if (row >= 0 && !record) return false;
    // The card list has no multi-selection: its list buttons carry no records.
    const Value parameters = record ? ListState::rowButtonParameters(button, *record, state_.dataObjectName())
                                    : Value{{"buttonId", base::textAt(button, "id")},
                                            {"buttonType", "list_form"},
                                            {"dataObjectName", state_.dataObjectName()}};
    const Value* url = base::member(button, "url");
    // A button without "url" passes an empty value.
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : Value(), parameters, ListState::confirmText(button), navigationController());
    return true;
}

void AListController::showSheet(const Value& buttons, const std::string& title, bool fromNavigation) {
    // The sheet's delegate is this screen through an aliasing pointer, held weakly.
    auto sheet = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        buttons, 0, std::weak_ptr<ui::ActionSheetDelegate>(std::shared_ptr<ui::ActionSheetDelegate>(self(), this)), title);
    if (!sheet) return;
    std::shared_ptr<ui::View> host;
    // List sheets show from the navigation view and row sheets from the client view's window;
    // either falls back to the screen's own view.
    if (fromNavigation) {
        if (auto nav = navigationController()) host = nav->view();
    } else if (clientView()) {
        host = clientView()->window() ? clientView()->window()->shared_from_this() : nullptr;
    }
    sheet->showInView(host ? host : view());
}

void AListController::selectAction() {
    const Value& listButtons = state_.listButtons();
    if (listButtons.size() == 1) {
        // A single list button runs at once, with no sheet.
        runButton(listButtons[0], -1);
        return;
    }
    // −1 tells clickedButtonAtIndex that the sheet holds list buttons, not a row's.
    actionSheetFlag_ = -1;
    showSheet(listButtons, kListSheetTitle, true);
}

void AListController::withFormButtonsAction(ui::Button& sender) {
    const int index = sender.tag();
    // Footer buttons carry their index in withFormButtons as their tag; other tags are ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= state_.withFormButtons().size()) return;
    runButton(state_.withFormButtons()[static_cast<std::size_t>(index)], -1);
}

void AListController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (actionSheetFlag_ == -1) {
        if (i < state_.listButtons().size()) runButton(state_.listButtons()[i], -1);
        return;
    }
    // The rows or their buttons may have changed while the sheet was open.
    if (actionSheetFlag_ >= static_cast<int>(state_.rowCount()) || i >= listDescButtons_.size()) return;
    runButton(listDescButtons_[i], actionSheetFlag_);
}

void AListController::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// ======================================================================== table

Value AListController::rowButtonsOf(int row) {
    // Indexed without a check: row must lie within the state's rows.
    Value& record = state_.rows()[static_cast<std::size_t>(row)];
    Value* enabled = base::member(record, "btn");
    Value none;
    const Value* configured = base::member(state_.listLayout(), "dbtn");
    Value buttons = DKUIToolkit::getButtons_cfgButtons(enabled ? *enabled : none, configured ? *configured : Value());
    // A result that is not an array becomes an empty one, so callers can test empty and size.
    return buttons.is_array() ? buttons : Value::array();
}

int AListController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return cardCount();
}

std::optional<double> AListController::tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    return cardRowHeight(indexPath.row);
}

std::shared_ptr<ui::TableViewCell> AListController::tableView_cellForRowAtIndexPath(ui::TableView&,
                                                                                     const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    auto cell = makeCard(row, false);
    styleCell(*cell, row);
    return cell;
}

void AListController::styleCell(ui::TableViewCell& cell, int row) {
    // Only rows with buttons highlight on tap and show the disclosure indicator.
    if (!rowButtonsOf(row).empty()) {
        cell.setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    } else {
        cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
    }
}

void AListController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row < 0 || static_cast<std::size_t>(row) >= state_.rowCount()) return;
    actionSheetFlag_ = row;
    // The row and its buttons are kept for the sheet's answer.
    listDescButtons_ = rowButtonsOf(row);
    if (listDescButtons_.empty()) return;
    if (listDescButtons_.size() == 1) {
        if (!runButton(listDescButtons_[0], row)) return;  // refused: the row stays as it is
    } else {
        showSheet(listDescButtons_, kRowSheetTitle, false);
    }
    // Reached after a button runs or a sheet is shown; a row without buttons returns earlier,
    // before this deselection.
    tableView.deselectRowAtIndexPath(indexPath, true);
}
