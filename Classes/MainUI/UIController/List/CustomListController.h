#pragma once
// CustomListController: a custom list shown as a data grid (CustomListCell). Like the card form
// it asks "getCustomList" for a page and takes layout, records and buttons from the one reply; it
// pages by the page bar, which goes away for good once a reply has fewer than two pages, and it
// builds its grid anew at every reply, appearance and rotation. Row taps are the grid's.
#include <memory>
#include <string>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/WithFormButtonsBar.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"

class CustomListCell;

class CustomListController : public DKViewController,
                             public DKCustomListScreen,
                             public ListPageBarDelegate,
                             public DKWithFormButtonsDelegate,
                             public ui::ActionSheetDelegate {
public:
    static constexpr int kFooterBarTag = WithFormButtonsBar::kTag;
    static constexpr const char* kHelpPath = "/iphone/help/chapter04.html";

    CustomListController() : state_(std::make_shared<ListState>()) { state_->setCustomList(true); }
    static std::shared_ptr<CustomListController> create() { return std::make_shared<CustomListController>(); }
    std::string className() const override { return "CustomListController"; }

    // ---- set-up ----
    void setDataObjectName(const std::string& name) override { state_->setDataObjectName(name); }
    void setLayoutName(const std::string& name) override { state_->setLayoutName(name); }
    // What the opener knows of the layout (it decides the search item and the footer's columns);
    // the replies bring the rest.
    void setListLayout(const base::Value& layout) override { state_->setListLayout(layout); }
    void setQueryFilter(const base::Value& filter) override { state_->setQueryFilter(filter); }
    void setPage(int page) override { state_->setPage(page); }
    // Custom lists have no refresh after a save.
    void setDataRefresh(bool) override {}
    void setOtherParams(const base::Value& otherParams) override { otherParams_ = otherParams; }
    void getDataFromServer() override;

    const ListState& state() const { return *state_; }
    const base::Value& listLayout() const { return state_->listLayout(); }
    // What the grid is given: {"rl": the records, "btn": the reply's buttons}.
    base::Value listData() const;
    const base::Value& listButtons() const { return state_->listButtons(); }
    const base::Value& withFormButtons() const { return state_->withFormButtons(); }
    const std::shared_ptr<CustomListCell>& customListCell() const { return customListCell_; }
    const std::shared_ptr<ui::Toolbar>& pageBarView() const { return pageBar_; }

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    // The reply's rows are moved into the list state.
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- the grid ----
    // Builds the grid of the rows held (and the footer bar).
    void loadData();

    // ---- paging ----
    void search(ui::BarButtonItem& sender) override;

    // ---- buttons ----
    void selectAction();
    void withFormButtonsAction(ui::Button& sender) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void selectCancelAction();

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

protected:
    ListState& pagedState() override { return *state_; }
    void fetchCurrentPage() override { getDataFromServer(); }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }
    bool isListScreen() const override { return true; }

private:
    std::shared_ptr<CustomListController> self();
    void runButton(const base::Value& button);
    bool showReply();

    // The layout (the last reply), records, pages, filter and buttons.
    std::shared_ptr<ListState> state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    std::shared_ptr<CustomListCell> customListCell_;
    base::Value otherParams_ = base::Value::object();
};
