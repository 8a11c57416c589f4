#pragma once
// ListState: what a paged list screen knows apart from its views — the records of the page(s)
// held, the page asked for and the page count, the mode (page bar or scroll), the query filter, the
// refresh flag, the loading state, the list buttons of the last reply and the multi-select
// selection. The grid, card, sorted and custom list screens keep one each and wire it to their
// views; nothing here touches a view or the network.
//
// A request goes: a paging operation (or setPage) moves the page, beginRequest() hands out the
// members of "getListData" and empties the selection, then the reply goes to applyReply() or the
// failure to failRequest(), which puts the page back to the one whose rows are shown.
//
// Rows: a reply replaces the rows in page-bar mode, with the drag setting (each pulled page
// replaces), with the refresh flag set, and whenever the reply answers a request for page 1 (a
// first load, a refresh, a new search); otherwise a scroll-mode reply appends its rows. Entries of
// "rl" that are not dictionaries are left out. Rows that replace others are shown from their top,
// unless they are the page shown asked for again (reload, a refresh after a save).
//
// A custom list ("getCustomList") has a state of its own kind (setCustomList): each reply is the
// list's layout as well as its page.
//
// Selection: row indexes in the order the user picked them (a record without "key" is still told
// apart from its neighbours); selectedRecords() gives the records in that order.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

// The members of one "getListData" request.
struct ListRequest {
    std::string dataObjectName;  // "dto"
    std::string layoutName;      // "layout"
    base::Value queryFilter;     // "ft", an array
    int page = 1;                // "p", sent as a decimal text

    // {"dto", "layout", "ft", "p"} exactly as the servlet receives them.
    base::Value toValue() const;
};

class ListState {
public:
    enum class Mode { PageBar, Scroll };

    ListState();

    // ---- set-up ----
    void setDataObjectName(std::string name) { dataObjectName_ = std::move(name); }
    const std::string& dataObjectName() const { return dataObjectName_; }
    void setLayoutName(std::string name) { layoutName_ = std::move(name); }
    const std::string& layoutName() const { return layoutName_; }
    // The list layout; reads "csty" ("scroll2page", "firstcolumn", "button_col") and "msel".
    void setListLayout(const base::Value& layout);
    const base::Value& listLayout() const { return listLayout_; }
    // Anything but an array counts as no conditions.
    void setQueryFilter(const base::Value& filter);
    const base::Value& queryFilter() const { return queryFilter_; }
    // The settings store's "dragListLastAndMore": in scroll mode each page replaces the rows, and a
    // pull past the top fetches the previous page (in either mode). A custom list pages with its
    // page bar only, whatever the setting.
    void setDragListLastAndMore(bool on) { dragListLastAndMore_ = on; }
    bool dragListLastAndMore() const { return dragListLastAndMore_ && !customList_; }
    // A custom list: the layout set before the first reply gives only the with-form bar's columns
    // (and the search item); every reply then becomes the layout, with its list buttons as they
    // come (there are no configured buttons to match them with). It always pages with the page
    // bar, never selects several rows and has no fixed column.
    void setCustomList(bool on);
    bool isCustomList() const { return customList_; }

    // ---- what the layout asks for ----
    Mode mode() const { return mode_; }
    bool isJump2Page() const { return mode_ == Mode::PageBar; }
    bool isMsel() const { return msel_; }
    // "csty"."firstcolumn" non-zero, and never together with multi-select.
    bool isFirstColumnFixed() const { return firstColumnFixed_ && !msel_; }
    // Columns of the with-form bar: 1 unless "csty"."button_col" says more, at most 3. A value
    // below 1 counts as 1, so the bar's buttons are never left without a bar.
    int buttonCol() const { return buttonCol_; }

    // ---- pages ----
    int page() const { return page_; }
    void setPage(int page) {
        page_ = page;
        again_ = false;
    }
    // Page count of the last reply, at least 1.
    int totalPage() const { return totalPage_; }
    bool dataRefresh() const { return dataRefresh_; }
    void setDataRefresh(bool on) { dataRefresh_ = on; }

    // Paging operations. Each clears the refresh flag and answers whether the page moved and a
    // request is due; the page moves only within 1..totalPage.
    bool goPrevious();
    bool goNext();
    bool goFirst();
    bool goLast();
    // The number typed in the page field (the integer it starts with); anything that is not a
    // page in range is ignored.
    bool gotoPage(const std::string& typed);
    // The current page again (always due).
    bool reload();

    // ---- a request and its answer ----
    // Starts a request: with the refresh flag in scroll mode the page goes back to 1; the selection
    // is emptied; the list is loading until the answer.
    ListRequest beginRequest();
    bool isLoading() const { return loading_; }
    // The "getListData" reply ("res"): rows, page count, list buttons, title.
    void applyReply(const base::Value& reply);
    // The same, moving the records out of a reply the caller hands over.
    void applyReply(base::Value&& reply);
    // The request failed: the page goes back to the one whose rows are shown, loading ends.
    void failRequest();
    // The page of the rows last received; 0 before the first reply.
    int loadedPage() const { return loadedPage_; }
    // The rows of the last reply replaced others and are not the page shown asked for again: the
    // list shows them from their top. Appended rows, and the page shown again (reload, a refresh
    // after a save), keep the place the user scrolled to.
    bool opensAtTop() const { return opensAtTop_; }

    // ---- rows ----
    const base::Value& rows() const { return rows_; }
    base::Value& rows() { return rows_; }
    std::size_t rowCount() const { return rows_.size(); }
    // The record of row `index`, or nullptr past the end.
    const base::Value* record(std::size_t index) const;
    bool isEmpty() const { return rows_.empty(); }

    // ---- what the last reply said besides the rows ----
    // The reply's "btn" filtered by the layout's "btn", without the with-form bar's buttons.
    const base::Value& listButtons() const { return listButtons_; }
    // The buttons of the with-form bar ("style"."button_location" "W"), in order.
    const base::Value& withFormButtons() const { return withFormButtons_; }
    // The reply's "csty"."label", when it had one.
    const std::optional<std::string>& replyTitle() const { return replyTitle_; }

    // ---- selection (multi-select) ----
    // Ticks or unticks row `index`; answers whether it is ticked now (false past the end).
    bool toggleRow(std::size_t index);
    // The header box: unticks everything when every row is ticked, else ticks every row in order.
    // Answers whether every row is ticked now.
    bool toggleAll();
    bool isRowSelected(std::size_t index) const;
    // Every row is ticked (and there is at least one).
    bool allSelected() const;
    std::size_t selectionCount() const { return selection_.size(); }
    const std::vector<std::size_t>& selectedRows() const { return selection_; }
    // The ticked records in the order they were ticked.
    base::Value selectedRecords() const;
    void clearSelection() { selection_.clear(); }

    // The list button's parameters: {"buttonId", "buttonType": "list_form", "dataObjectName"} and,
    // in multi-select mode, "recordArray" with the ticked records.
    base::Value listButtonParameters(const base::Value& button) const;
    // A row button's parameters: {"buttonId", "buttonType": "list_rec", "dataObjectName",
    // "formData": the record, "primaryKey": its "key" or ""}.
    static base::Value rowButtonParameters(const base::Value& button, const base::Value& record,
                                           const std::string& dataObjectName);
    // The button's "cfmi" when it is a non-empty text.
    static std::optional<std::string> confirmText(const base::Value& button);

private:
    bool moveTo(int page);
    // applyReply's steps: whether the reply's rows replace those held (and where they are shown
    // from), and what the reply says besides its records.
    bool replyReplacesRows();
    void applyReplyRest(const base::Value& reply);

    std::string dataObjectName_;
    std::string layoutName_;
    base::Value listLayout_ = base::Value::object();
    base::Value queryFilter_ = base::Value::array();
    bool dragListLastAndMore_ = false;
    bool customList_ = false;

    Mode mode_ = Mode::PageBar;
    bool msel_ = false;
    bool firstColumnFixed_ = false;
    int buttonCol_ = 1;

    int page_ = 1;
    int totalPage_ = 1;
    bool dataRefresh_ = false;
    bool loading_ = false;
    int requestedPage_ = 0;
    bool requestReplaces_ = false;
    int loadedPage_ = 0;
    // The page is to be asked for again (reload), and the request under way does so.
    bool again_ = false;
    bool requestAgain_ = false;
    bool opensAtTop_ = false;

    base::Value rows_ = base::Value::array();
    base::Value listButtons_ = base::Value::array();
    base::Value withFormButtons_ = base::Value::array();
    std::optional<std::string> replyTitle_;
    std::vector<std::size_t> selection_;
};
