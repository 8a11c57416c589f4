#pragma once
// CustomLookupController: the lookup over a server-defined custom list ("lptype" "3"). Each page
// comes from "getCustomList" ({"layout": the field's "lplyt", "ft", "p"}), whose reply carries the
// columns ("item"), the title ("lbl"), the rows ("rl") and the page count ("tp"). The rows are shown
// in the lookup grid, paged with the page bar only (no search item, no paging by dragging); the
// choice, the remembered record and the commit ("确定") are those of the grid lookup
// (DKGridLookupScreen).
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Lookup/DKGridLookupScreen.h"

class CustomLookupController : public DKGridLookupScreen {
public:
    CustomLookupController();
    static std::shared_ptr<CustomLookupController> create();
    std::string className() const override { return "CustomLookupController"; }

    // ---- set-up (DKLookupScreen: setLayoutName, setQueryFilter, setPage, then the field's) ----
    void getDataFromServer() override;

    // ---- what the screen shows ----
    // {"rl": the rows, "btn": the reply's buttons} (made when asked); null before the first reply.
    base::Value listData() const;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    void loadData();

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    // The reply's rows are moved into the list state.
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // No bar item searches (the layout arrives with the first reply); search() opens the query
    // screen all the same when called.
    void search(ui::BarButtonItem& sender) override;

    // ---- keyboard (the page field): the grid is rebuilt when it goes ----
    void keyboardDidHidden(const base::Notification& notification) override;

private:
    std::shared_ptr<CustomLookupController> self();

    bool answered_ = false;
};
