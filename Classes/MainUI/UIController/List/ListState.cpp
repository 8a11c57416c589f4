/*
 * Implements the list state: layout and filter set-up, page moves, the request-and-reply cycle,
 * selection and button parameters. beginRequest records whether its reply will replace the rows
 * and whether it asks again for the page already shown. applyReply uses that record while loading_
 * is set, and otherwise works it out from the current state. applyReplyRest then stores the page
 * count, the loaded page and the buttons, and ends loading, so a failRequest after the reply
 * changes nothing.
 */
#include "Classes/MainUI/UIController/List/ListState.h"

#include <algorithm>

#include "Classes/Core/DKUIToolkit.h"

base::Value ListRequest::toValue() const {
    // A filter that is not an array is sent as an empty array; the page goes as decimal text, so 3
    // is sent as "3".
    return base::Value{{"dto", dataObjectName},
                       {"layout", layoutName},
                       {"ft", queryFilter.is_array() ? queryFilter : base::Value::array()},
                       {"p", std::to_string(page)}};
}

ListState::ListState() = default;

void ListState::setListLayout(const base::Value& layout) {
    // A layout that is not an object is held as an empty object, so every setting takes its
    // default.
    listLayout_ = layout.is_object() ? layout : base::Value::object();
    const base::Value* csty = base::dictAt(listLayout_, "csty");
    const base::Value none = base::Value::object();
    const base::Value& style = csty ? *csty : none;
    // A missing button_col gives 1; 0 or a negative value becomes 1, and 5 becomes 3.
    buttonCol_ = std::clamp(base::intAt(style, "button_col", 1), 1, 3);
    // A custom list keeps the paging, fixed-column and multi-select values that setCustomList
    // forced; only the bar's column count comes from the layout.
    if (customList_) return;
    mode_ = base::intAt(style, "scroll2page") != 0 ? Mode::Scroll : Mode::PageBar;
    firstColumnFixed_ = base::intAt(style, "firstcolumn") != 0;
    msel_ = base::boolAt(listLayout_, "msel");
}

void ListState::setCustomList(bool on) {
    customList_ = on;
    if (!on) return;
    // Turning the custom mode off leaves these values as they are until the next setListLayout.
    mode_ = Mode::PageBar;
    firstColumnFixed_ = false;
    msel_ = false;
}

void ListState::setQueryFilter(const base::Value& filter) {
    queryFilter_ = filter.is_array() ? filter : base::Value::array();
    // A new filter also cancels a pending reload.
    again_ = false;
}

// ---- pages ----

bool ListState::moveTo(int page) {
    // Both flags are cleared even when the move is refused.
    dataRefresh_ = false;
    again_ = false;
    // Refuses pages outside 1..totalPage_ and the current page. With 4 pages, goNext on page 4
    // asks for 5, is refused, and the page stays.
    if (page < 1 || page > totalPage_ || page == page_) return false;
    page_ = page;
    return true;
}

bool ListState::goPrevious() {
    dataRefresh_ = false;
    again_ = false;
    return page_ > 1 && moveTo(page_ - 1);
}
bool ListState::goNext() { return moveTo(page_ + 1); }
bool ListState::goFirst() { return moveTo(1); }
bool ListState::goLast() { return moveTo(totalPage_); }

bool ListState::gotoPage(const std::string& typed) {
    dataRefresh_ = false;
    again_ = false;
    // The integer the text starts with, as the page field is read everywhere.
    const int n = base::intValue(std::string_view(typed));
    // Unlike moveTo, typing the current page again is accepted and counts as due.
    if (n < 1 || n > totalPage_) return false;
    page_ = n;
    return true;
}

bool ListState::reload() {
    dataRefresh_ = false;
    // Marks the next request as the shown page asked for again, which keeps the scroll place.
    again_ = true;
    return true;
}

// ---- a request and its answer ----

ListRequest ListState::beginRequest() {
    // In scroll mode a refresh reloads the list from its start rather than from the last page
    // pulled.
    if (dataRefresh_ && mode_ == Mode::Scroll) page_ = 1;
    if (page_ < 1) page_ = 1;
    selection_.clear();
    loading_ = true;
    requestedPage_ = page_;
    // Decided now and kept for the reply. In scroll mode without drag or refresh, page 3 appends
    // and page 1 replaces.
    requestReplaces_ = mode_ == Mode::PageBar || dragListLastAndMore() || dataRefresh_ || page_ == 1;
    // Only a reload or refresh of the page whose rows are shown keeps the scroll place. A refresh
    // that moved the page from 3 (loaded) to 1 does not.
    requestAgain_ = (again_ || dataRefresh_) && page_ == loadedPage_;
    again_ = false;
    return ListRequest{dataObjectName_, layoutName_, queryFilter_, page_};
}

bool ListState::replyReplacesRows() {
    const bool replaces =
        loading_ ? requestReplaces_ : (mode_ == Mode::PageBar || dragListLastAndMore() || dataRefresh_ || page_ == 1);
    opensAtTop_ = replaces && !(loading_ && requestAgain_);
    return replaces;
}

void ListState::applyReply(const base::Value& reply) {
    if (replyReplacesRows()) rows_ = base::Value::array();
    if (const base::Value* rl = base::arrayAt(reply, "rl")) {
        for (const base::Value& record : *rl)
            if (record.is_object()) rows_.push_back(record);
    }
    applyReplyRest(reply);
}

void ListState::applyReply(base::Value&& reply) {
    if (replyReplacesRows()) rows_ = base::Value::array();
    if (base::Value* rl = reply.is_object() ? base::member(reply, "rl") : nullptr; rl && rl->is_array()) {
        auto& records = rl->get_ref<base::Value::array_t&>();
        // When nothing is held and every entry is a dictionary, the array is taken whole instead
        // of element by element.
        if (rows_.empty() && std::all_of(records.begin(), records.end(), [](const base::Value& r) { return r.is_object(); })) {
            rows_ = std::move(*rl);  // the common case: the whole array is the rows
        } else {
            rows_.get_ref<base::Value::array_t&>().reserve(rows_.size() + records.size());
            for (base::Value& record : records)
                if (record.is_object()) rows_.push_back(std::move(record));
        }
        *rl = base::Value::array();
    }
    applyReplyRest(reply);
}

void ListState::applyReplyRest(const base::Value& reply) {
    // A missing page count, or one below 1, counts as 1; "tp": 0 gives 1.
    totalPage_ = std::max(1, base::intAt(reply, "tp", 1));
    // A reply that arrives without a request counts as the page now set.
    loadedPage_ = loading_ ? requestedPage_ : page_;
    loading_ = false;
    selection_.clear();

    base::Value enabled = base::Value::array();
    if (const base::Value* btn = base::arrayAt(reply, "btn")) enabled = *btn;
    base::Value buttons;
    if (customList_) {
        // The reply is the layout (its records are the rows), and its buttons are complete.
        listLayout_ = base::Value::object();
        // Every key but "rl" is copied, so the held layout keeps no second copy of the rows.
        if (reply.is_object())
            for (auto it = reply.begin(); it != reply.end(); ++it)
                if (it.key() != "rl") listLayout_[it.key()] = it.value();
        buttons = std::move(enabled);
    } else {
        const base::Value* configured = base::member(listLayout_, "btn");
        // The reply's enabled buttons are matched against those the layout configures; a result
        // that is not an array counts as no buttons.
        buttons = DKUIToolkit::getButtons_cfgButtons(enabled, configured ? *configured : base::Value());
        if (!buttons.is_array()) buttons = base::Value::array();
    }
    withFormButtons_ = DKUIToolkit::getWithFormButtons(buttons);
    if (!withFormButtons_.is_array()) withFormButtons_ = base::Value::array();
    listButtons_ = std::move(buttons);

    // Cleared first, so a reply without "csty"."label" drops an earlier title.
    replyTitle_.reset();
    if (const base::Value* csty = base::dictAt(reply, "csty"))
        if (auto label = base::stringAt(*csty, "label")) replyTitle_ = *label;
}

void ListState::failRequest() {
    // A failure with nothing under way changes nothing. Before any reply loadedPage_ is 0, so the
    // page stays where the paging moved it.
    if (!loading_) return;
    loading_ = false;
    if (loadedPage_ > 0) page_ = loadedPage_;
}

const base::Value* ListState::record(std::size_t index) const { return base::element(rows_, index); }

// ---- selection ----

bool ListState::toggleRow(std::size_t index) {
    // An index past the end ticks nothing.
    if (index >= rows_.size()) return false;
    // Unticking removes the index from its place and keeps the others in the order they were
    // picked.
    auto it = std::find(selection_.begin(), selection_.end(), index);
    if (it != selection_.end()) {
        selection_.erase(it);
        return false;
    }
    selection_.push_back(index);
    return true;
}

bool ListState::toggleAll() {
    if (rows_.empty()) return false;
    if (allSelected()) {
        selection_.clear();
        return false;
    }
    // Ticking all resets the order to row order: 0, 1, 2 and so on.
    selection_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) selection_.push_back(i);
    return true;
}

bool ListState::isRowSelected(std::size_t index) const {
    return std::find(selection_.begin(), selection_.end(), index) != selection_.end();
}

bool ListState::allSelected() const { return !rows_.empty() && selection_.size() == rows_.size(); }

base::Value ListState::selectedRecords() const {
    base::Value out = base::Value::array();
    for (std::size_t i : selection_)
        if (const base::Value* r = record(i)) out.push_back(*r);
    return out;
}

// ---- buttons ----

namespace {
std::string idOf(const base::Value& button) { return base::textAt(button, "id"); }
}  // namespace

base::Value ListState::listButtonParameters(const base::Value& button) const {
    base::Value p{{"buttonId", idOf(button)}, {"buttonType", "list_form"}, {"dataObjectName", dataObjectName_}};
    // Only in multi-select mode; otherwise the parameters carry no records.
    if (msel_) p["recordArray"] = selectedRecords();
    return p;
}

base::Value ListState::rowButtonParameters(const base::Value& button, const base::Value& record,
                                           const std::string& dataObjectName) {
    return base::Value{{"buttonId", idOf(button)},
                       {"buttonType", "list_rec"},
                       {"dataObjectName", dataObjectName},
                       {"formData", record},
                       {"primaryKey", base::textAt(record, "key")}};
}

std::optional<std::string> ListState::confirmText(const base::Value& button) {
    auto text = base::stringAt(button, "cfmi");
    // A missing or empty "cfmi" means no confirmation.
    if (!text || text->empty()) return std::nullopt;
    return text;
}
