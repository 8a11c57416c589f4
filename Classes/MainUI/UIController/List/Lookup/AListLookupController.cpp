/*
 * A lookup screen that pages through records shown as cards and lets the user choose one record,
 * or tick several, for a form field. Requests go through ListState: getDataFromServer starts one,
 * and the reply comes back through takeDataFromServer into showReply. A server error rolls the
 * page back through getServerError_returnMessage. Paging uses either a page bar below the table
 * or, in scroll mode, a band pulled at the table's foot. Choices live in choice_. When the field
 * fills others back, multiLookupBack_ holds one gathered value list per entry of lookupBackFills_;
 * row taps fill these lists and selectAction writes them into datas_.
 */
#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Registered by name, so the screen can be built from a style number: 1 gives a grouped table, any
// other value a plain one.
const DKClassRegistrar<AListLookupController> registeredAListLookupController("AListLookupController",
                                                         [](int style) -> std::shared_ptr<DKViewController> {
                                                             return AListLookupController::initWithStyle(style);
                                                         });

using base::Value;
using Band = VornRefreshTableHeaderView;

// Null or absent values read as empty text, so a record without "key" or "desc" gives "".
std::string textOf(const Value* v) { return v && !v->is_null() ? base::description(*v) : std::string(); }

}  // namespace

AListLookupController::AListLookupController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<AListLookupController> AListLookupController::initWithStyle(int style) {
    auto screen =
        std::make_shared<AListLookupController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

std::shared_ptr<AListLookupController> AListLookupController::self() {
    // Valid only while the screen is owned by a shared_ptr, as initWithStyle arranges.
    return std::static_pointer_cast<AListLookupController>(shared_from_this());
}

void AListLookupController::setDataObjectName(const std::string& name) {
    DKLookupScreen::setDataObjectName(name);
    // The name goes both to the lookup base and to the list state, which sends it as "dto".
    state_.setDataObjectName(name);
}

void AListLookupController::setListLayout(const Value& layout) {
    // A layout that is not an object becomes an empty one. The state reads the same stored layout,
    // so both agree, and the request's layout name comes from its "layout".
    DKLookupScreen::setListLayout(layout.is_object() ? layout : Value::object());
    state_.setListLayout(listLayout_);
    state_.setLayoutName(base::textAt(listLayout_, "layout"));
}

// ======================================================================== life cycle

void AListLookupController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setTitle(base::textAt(listLayout_, "lbl"));
    // The drag setting is read from the settings store each time the view loads.
    state_.setDragListLastAndMore(DKUserDefaults::instance().dragListLastAndMore());
    tableview()->setBackgroundColor(ui::Color::clear());
    tableview()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    resetCards();

    setUpPageBar();

    if (isMultiSelect()) {
        // In multi-select mode a tap only ticks, so a commit button is added. The back-fill lists
        // are seeded from the form before any tap.
        rightBarButton_withStyle_selector(kCommitTitle, 2, &AListLookupController::selectAction);
        if (gathersBackFills()) initMultiLookupBack();
    }
    initChoiceFromField();

    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPath));
}

void AListLookupController::setUpPageBar() {
    isJump2Page_ = state_.isJump2Page();
    if (!isJump2Page_) return;
    // The delegate pointer shares ownership with the screen, so the bar keeps the screen alive
    // while it holds the delegate.
    pageBar_ = addPageBar(DKUIToolkit::hasQueryField(listLayout_), std::shared_ptr<DKPageBarDelegate>(self(), this));
    // The table gives up the bar's height at the bottom, and the bar stays hidden until a reply
    // tells the page count.
    tableview()->setFrame(ui::Rect{0, 0, width(), height() - pageBar_->frame().height()});
    pageBar_->setHidden(true);  // until the first reply
}

void AListLookupController::initMultiLookupBack() {
    multiLookupBack_.clear();
    for (const Value& entry : lookupBackFills_) {
        // One list per back-fill entry, seeded from the form field named by "fld". A missing field
        // gives an empty list, so positions stay paired with lookupBackFills_.
        const Value* target = base::member(datas_, base::textAt(entry, "fld"));
        multiLookupBack_.push_back(target ? DKFunction::initSelectedValue(textOf(base::member(*target, "value")))
                                          : std::vector<std::string>{});
    }
}

// ======================================================================== requests and replies

void AListLookupController::getDataFromServer() {
    // Ends editing of the page field before the request goes out.
    if (auto field = pageField()) field->resignFirstResponder();
    forgetPictures();
    // beginRequest also empties the state's selection and may move the page back to 1 on a
    // scroll-mode refresh.
    requestPage(state_.beginRequest());
}

void AListLookupController::requestPage(const ListRequest& request) {
    requestListPage(request, std::weak_ptr<DKServer2ViewDelegate>(self()));
}

bool AListLookupController::getDataFromServerSuccess(const Value& result) {
    // The reply is copied so that both entry points share the moving path.
    return takeDataFromServer(Value(result));
}

bool AListLookupController::takeDataFromServer(Value&& result) {
    // Loads the view first, since showReply lays out views and reads the client view.
    view();  // a reply is shown on the loaded screen
    // A reply that is not an object is shown as an empty one: no rows and one page.
    DKErrorManagement::runGuarded([&] { showReply(result.is_object() ? std::move(result) : Value::object()); });
    return true;
}

void AListLookupController::showReply(Value&& reply) {
    tableview()->setBackgroundColor(DKUserDefaults::instance().listViewCellRectColor_Even());
    state_.applyReply(std::move(reply));
    refreshFinished();

    if (pageBar_ && state_.totalPage() < 2) {
        // One page: the bar goes for good and the table takes the whole client view.
        pageBar_->removeFromSuperview();
        pageBar_.reset();
        tableview()->setFrame(ui::Rect{0, 0, width(), height()});
    } else if (pageBar_) {
        pageBar_->setHidden(false);
    }
    // The page texts and image sizes are updated before the cards are laid out.
    showPageBarTexts();
    measureImages();

    // With no rows the table hides and the empty label fills the client view; any earlier label is
    // removed either way.
    tableview()->setHidden(state_.isEmpty());
    showEmptyListLabel(*clientView(), clientView()->bounds(), state_.isEmpty(), false);

    layOutCards();
    reloadData();
}

bool AListLookupController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // The page moved by the failed request is not the one shown: back to it, and the drag load ends.
    state_.failRequest();
    refreshFinished();
    return DKTableViewController::getServerError_returnMessage(code, message);
}

void AListLookupController::showPageBarTexts() {
    // The page texts are written only into a bar with more than five items.
    if (pageBar_ && pageBar_->items().size() > 5) DKPageBarDelegate::showPage(*pageBar_, state_.page(), state_.totalPage());
}

// ======================================================================== paging

void AListLookupController::search(ui::BarButtonItem&) {
    pushListQueryScreen(*this, listLayout_, state_.queryFilter());
}

void AListLookupController::reloadData() {
    tableview()->reloadData();
    // Cards of another page start at their top, below the title bar.
    if (state_.opensAtTop()) tableview()->setContentOffset(ui::Point{0, 0 - restingInset().top});
    // The next-page band shows only in scroll mode with at least two pages.
    placeNextPageBand(*tableview(), !isJump2Page_ && state_.totalPage() >= 2, state_.page(), state_.totalPage());
}

ui::EdgeInsets AListLookupController::restingInset() const {
    auto bar = navigationBar();
    // The top inset is the title bar's height only when the screen adjusts the table below the
    // bar; the bottom is always 0.
    return ui::EdgeInsets{adjustsTableInsetBelowTitleBar() && bar ? bar->frame().height() : 0, 0, 0, 0};
}

void AListLookupController::refreshFinished() {
    // After each reply or failure the inset eases back to rest over 0.3 s, closing any loading gap
    // at the foot.
    if (auto table = tableview()) ui::animate(0.3, [table, inset = restingInset()] { table->setContentInset(inset); });
    restNextPageBand(state_.page());
}

void AListLookupController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Only user drags of this table move the band, not scrolls made by code.
    if (&scrollView == tableview().get() && scrollView.isDragging()) trackNextPageBand(scrollView);
}

void AListLookupController::scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool) {
    // Only when the pull starts a fetch does the foot widen by the band's loading height; it stays
    // widened while the request is out, until refreshFinished restores the resting inset.
    if (&scrollView != tableview().get() || !pullForNextPage(scrollView, [this] { return fetchNextPage(); })) return;
    auto table = tableview();
    ui::EdgeInsets loading = restingInset();
    loading.bottom = Band::kLoadingInset;
    ui::animate(0.2, [table, loading] { table->setContentInset(loading); });
}

// ======================================================================== table

int AListLookupController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return cardCount();
}

std::optional<double> AListLookupController::tableView_heightForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    return cardRowHeight(indexPath.row);
}

std::shared_ptr<ui::TableViewCell> AListLookupController::tableView_cellForRowAtIndexPath(ui::TableView&,
                                                                                          const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    // Built as a multi-select card in both modes: no disclosure indicator.
    auto cell = makeCard(row, true);
    // A negative row reads as row 0.
    const Value* record = state_.record(static_cast<std::size_t>(std::max(row, 0)));
    // The checkmark follows the chosen keys, so rows chosen on an earlier page or before a reload
    // stay ticked.
    const bool chosen = record && choice_.contains(textOf(base::member(*record, "key")));
    cell->setAccessoryType(chosen ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

void AListLookupController::gatherBackFills(const Value& record, bool ticked) {
    const Value* data = base::dictAt(record, "data");
    if (!data) return;
    // Pairs lookupBackFills_ with multiLookupBack_ by position, as far as both reach. A record
    // without "data", or without the field named by "bf", changes nothing.
    for (std::size_t j = 0; j < lookupBackFills_.size() && j < multiLookupBack_.size(); ++j) {
        const Value* field = base::member(*data, base::textAt(lookupBackFills_[j], "bf"));
        if (!field) continue;
        DKFunction::updateSelectedValue_value_selected(multiLookupBack_[j], textOf(base::member(*field, "value")),
                                                       ticked);
    }
}

void AListLookupController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    const Value* found = indexPath.row < 0 ? nullptr : state_.record(static_cast<std::size_t>(indexPath.row));
    if (!found) return;
    auto keep = self();  // the commit pops this screen
    // Copied because the commit can pop the screen and drop the rows the pointer points into.
    const Value record = *found;
    const std::string key = textOf(base::member(record, "key"));
    const std::string desc = textOf(base::member(record, "desc"));
    if (!isMultiSelect()) {
        // Single choice replaces any earlier choice and commits at once.
        choice_.chooseOnly(key, desc);
        tableView.deselectRowAtIndexPath(indexPath, true);
        DKErrorManagement::runGuarded([&] { commitChoice(*this, Commit{&record, true, true}); });
        return;
    }
    // toggle answers whether the key is chosen now. A visible cell's checkmark is set here; an
    // off-screen cell gets it from cellForRow.
    const bool ticked = choice_.toggle(key, desc);
    if (gathersBackFills()) gatherBackFills(record, ticked);
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(ticked ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void AListLookupController::selectAction() {
    auto keep = self();  // the commit pops this screen
    DKErrorManagement::runGuarded([&] {
        Commit how{nullptr, true, false};
        // The gathered values go with the field's own entries, each into its form field. Nothing
        // ticked: the field is written, the form's other fields keep what they hold; a list left
        // empty by unticking leaves its field as it is.
        if (gathersBackFills() && !choice_.empty()) {
            for (std::size_t j = 0; j < lookupBackFills_.size() && j < multiLookupBack_.size(); ++j) {
                // Lists left empty are skipped. The form field's entry keeps its other members,
                // and only its "value" is replaced by the gathered text.
                if (multiLookupBack_[j].empty()) continue;
                const std::string fld = base::textAt(lookupBackFills_[j], "fld");
                const Value* held = base::member(datas_, fld);
                Value entry = held && held->is_object() ? *held : Value::object();
                entry["value"] = DKFunction::getSelectedValue(multiLookupBack_[j]);
                datas_[fld] = entry;
                how.gathered.emplace_back(fld, std::move(entry));
            }
        }
        commitChoice(*this, how);
    });
}
