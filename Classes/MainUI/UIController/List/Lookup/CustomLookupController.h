#pragma once
// CustomLookupController: the lookup over a server-defined custom list ("lptype" "3"). Each page
// comes from "getCustomList" ({"layout": the field's "lplyt", "ft", "p"}), whose reply carries the
// columns ("item"), the title ("lbl"), the rows ("rl") and the page count ("tp"). The rows are shown
// in the lookup grid, paged with the page bar only (no search item, no paging by dragging); the
// choice, the remembered record and the commit ("确定") are those of the grid lookup.
#include <memory>
#include <string>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupCell.h"
#include "Platform/UI/Toolbar.h"

class CustomLookupController : public DKViewController, public DKLookupScreen, public ListPageBarDelegate {
public:
    static constexpr const char* kCommitTitle = "确定";
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-05.html";

    CustomLookupController();
    static std::shared_ptr<CustomLookupController> create();
    std::string className() const override { return "CustomLookupController"; }

    // ---- set-up (DKLookupScreen: setLayoutName, setQueryFilter, setPage, then the field's) ----
    void setQueryFilter(const base::Value& filter) override { state_->setQueryFilter(filter); }
    void setPage(int page) override { state_->setPage(page); }
    void getDataFromServer() override;

    // ---- what the screen shows ----
    const std::shared_ptr<ListState>& state() const { return state_; }
    // {"rl": the rows, "btn": the reply's buttons}; null before the first reply.
    const base::Value& listData() const { return listData_; }
    const std::shared_ptr<LookupCell>& lookupCell() const { return lookupCell_; }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    void loadData();

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // No bar item searches (the layout arrives with the first reply); search() opens the query
    // screen all the same when called.
    void search(ui::BarButtonItem& sender) override;

    void selectAction();

    // ---- keyboard (the page field): the grid keeps below the title bar ----
    void keyboardDidShown(const base::Notification& notification) override;
    void keyboardDidHidden(const base::Notification& notification) override;

protected:
    bool isListScreen() const override { return true; }
    ListState& pagedState() override { return *state_; }
    void fetchCurrentPage() override { getDataFromServer(); }

private:
    std::shared_ptr<CustomLookupController> self();

    std::shared_ptr<ListState> state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    base::Value listData_;
    std::shared_ptr<LookupCell> lookupCell_;
    base::Value rememberedRecord_;
};
