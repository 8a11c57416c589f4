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

const DKClassRegistrar<LookupController> registered("LookupController", []() -> std::shared_ptr<ui::ViewController> {
    return LookupController::create();
});

}  // namespace

// ---- shared with the custom lookup ----

const Value* LookupController::backFillRecord(const Value& remembered, const DKLookupChoice& choice,
                                              bool multiSelect) {
    if (multiSelect || choice.size() != 1 || !remembered.is_object()) return nullptr;
    return base::textAt(remembered, "key") == choice.values().front() ? &remembered : nullptr;
}

std::shared_ptr<LookupCell> LookupController::makeGrid(const ui::Rect& frame,
                                                       const std::shared_ptr<LookupDataGridComponentDataSource>& data,
                                                       const std::weak_ptr<DKLookupChoice>& choice,
                                                       const std::shared_ptr<const Value>& rows, bool multiSelect,
                                                       const Value& record, int totalPage, int page) {
    std::shared_ptr<LookupCell> grid;
    if (const DKClass* cls = DKUserDefaults::instance().class_("LookupCell"))
        grid = std::dynamic_pointer_cast<LookupCell>(
            cls->create<ui::View>(frame, data, choice, rows, multiSelect, record, totalPage, page));
    if (!grid)
        grid = LookupCell::initWithFrame_data_choice_listData_isMultiSelect_record_totalPage_currentPage(
            frame, data, choice, rows, multiSelect, record, totalPage, page);
    grid->setListData(rows);
    grid->setIsMultiSelect(multiSelect);
    return grid;
}

// ---- the grid lookup ----

LookupController::LookupController() : state_(std::make_shared<ListState>()) {}

std::shared_ptr<LookupController> LookupController::create() { return std::make_shared<LookupController>(); }

std::shared_ptr<LookupController> LookupController::self() {
    return std::static_pointer_cast<LookupController>(shared_from_this());
}

void LookupController::setDataObjectName(const std::string& name) {
    DKLookupScreen::setDataObjectName(name);
    state_->setDataObjectName(name);
}

void LookupController::setListLayout(const Value& layout) {
    DKLookupScreen::setListLayout(layout.is_object() ? layout : Value::object());
    state_->setListLayout(listLayout_);
    state_->setLayoutName(base::textAt(listLayout_, "layout"));
}

void LookupController::viewDidLoad() {
    DKViewController::viewDidLoad();
    clientView()->setBackgroundColor(ui::Color::whiteColor());
    setTitle(base::textAt(listLayout_, "lbl"));
    std::weak_ptr<LookupController> weak = self();
    rightBarButton_withStyle_selector(kCommitTitle, 2, [weak] {
        if (auto s = weak.lock()) s->selectAction();
    });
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
    if (state_->loadedPage() > 0) loadData();
}

void LookupController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    if (state_->loadedPage() > 0) loadData();
}

void LookupController::loadData() {
    if (!isViewLoaded() || !clientView()) return;
    const double W = width(), H = height();
    auto model = LookupDataGridComponentDataSource::build(listLayout_, state_->rows(), W);
    if (lookupCell_) {
        rememberedRecord_ = lookupCell_->aRecord();
        lookupCell_->removeFromSuperview();
        lookupCell_.reset();
    }
    // The grid starts below the title bar, which stays in reach.
    const double top = titleBarBottomOf(*this);
    ui::Rect frame;
    int page = 0, totalPage = 0;
    if (pageBar_) {
        pageBar_->setFrame(ui::Rect{0, H - kPageBarHeight, W, kPageBarHeight});
        frame = ui::Rect{0, top, W, std::max(0.0, H - kPageBarHeight - top)};
    } else {
        frame = ui::Rect{0, top, W, std::max(0.0, H - top)};
        page = state_->page();
        totalPage = state_->totalPage();
    }
    auto me = self();
    std::weak_ptr<DKLookupChoice> choice = std::shared_ptr<DKLookupChoice>(me, &choice_);
    std::shared_ptr<const Value> rows(state_, &state_->rows());
    auto grid = makeGrid(frame, model, choice, rows, isMultiSelect(), rememberedRecord_, totalPage, page);
    grid->setViewController(weak_from_this());
    lookupCell_ = grid;
    clientView()->addSubview(grid);
    if (auto bar = navigationBar()) clientView()->bringSubviewToFront(bar.get());
    if (auto help = helpButton()) clientView()->bringSubviewToFront(help.get());
}

// ---- requests ----

void LookupController::getDataFromServer() {
    if (auto field = pageField()) field->resignFirstResponder();
    ListRequest req = state_->beginRequest();
    requestListPage(req, std::static_pointer_cast<DKServer2ViewDelegate>(self()));
}

bool LookupController::getDataFromServerSuccess(const Value& result) {
    state_->applyReply(result);
    if (pageBar_) {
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
    if (lookupCell_) lookupCell_->refreshFinished();
    if (pageBar_ && !pageBar_->isHidden()) DKPageBarDelegate::showPage(*pageBar_, state_->page(), state_->totalPage());
    return DKViewController::getServerError_returnMessage(code, message);
}

// ---- paging ----

void LookupController::search(ui::BarButtonItem&) {
    if (!pushListQueryScreen(*this, listLayout_, state_->queryFilter()))
        DKErrorManagement::showCaught(DKUrlProcess::kScreenClassException, "no screen class named QueryController");
}

// ---- the commit ----

void LookupController::selectAction() {
    DKErrorManagement::runGuarded([&] {
        if (lookupCell_) rememberedRecord_ = lookupCell_->aRecord();
        const Value remembered = rememberedRecord_;
        commitChoice(*this, Commit{backFillRecord(remembered, choice_, isMultiSelect()), true, true});
    });
}

// ---- keyboard ----

void LookupController::keyboardDidShown(const base::Notification& notification) {
    DKViewController::keyboardDidShown(notification);
    keepBelowTitleBar(*this, lookupCell_.get());
}

void LookupController::keyboardDidHidden(const base::Notification& notification) {
    DKViewController::keyboardDidHidden(notification);
    if (state_->loadedPage() > 0) loadData();
}
