#pragma once
// LookupController: the grid lookup. It pages through the records of a list layout ("getListData"
// for the field's relation object) in the lookup grid (LookupCell), with the page bar at its foot
// or, in scroll mode ("csty"."scroll2page"), by pulling the grid past its end, and lets the user
// tick one record, or several when the field's type is "U". "确定" on the title bar commits. With
// the drag setting "dragListLastAndMore" each pulled page replaces the rows, as on the list screens.
//
// The choice starts from the field's current value and follows the user across pages, searches
// and rebuilt grids; so does the record last ticked in single select, which the commit back-fills
// the form from ("lpbf"). A commit whose choice is not that record (nothing chosen, the record
// unticked, or a multiple choice) writes the field but back-fills nothing, so the form's other
// fields keep what they hold. An error while committing is shown (code "99") and the lookup stays.
// What it shares with the custom lookup is DKGridLookupScreen's.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Grid/ListCell.h"
#include "Classes/MainUI/UIController/List/Lookup/DKGridLookupScreen.h"

class LookupController : public DKGridLookupScreen, public DKGridPagingDelegate {
public:
    static constexpr int kEmptyLabelTag = -963;
    static constexpr const char* kEmptyText = "当前无数据！";

    LookupController();
    static std::shared_ptr<LookupController> create();
    std::string className() const override { return "LookupController"; }

    // ---- set-up (DKLookupScreen) ----
    void setDataObjectName(const std::string& name) override;
    void setListLayout(const base::Value& layout) override;
    // Asks for the current page.
    void getDataFromServer() override;

    // ---- what the screen shows ----
    bool isJump2Page() const { return state_->isJump2Page(); }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    // Rebuilds the grid from the rows held, with the same choice.
    void loadData();

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    // The reply's rows are moved into the list state.
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- page bar and dragging ----
    void search(ui::BarButtonItem& sender) override;
    bool getNextData() override { return fetchNextPage(); }
    bool getPreviousData() override { return fetchPreviousPage(); }

    // ---- keyboard (the page field): the grid is rebuilt when it goes ----
    void keyboardDidHidden(const base::Notification& notification) override;

private:
    bool showReply();
    std::shared_ptr<LookupController> self();
};
