// The list model the grid and card screens share: mode, pages, rows, failed pages, selection and
// the parameters of list and row buttons.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/List/ListState.h"

namespace {

using base::Value;

// A record with a key and an empty data object; in these tests rows are told apart only by key.
Value rec(const std::string& key) { return Value{{"key", key}, {"data", Value::object()}}; }

// The rows of a reply, one record per key.
Value reply(const std::vector<std::string>& keys, Value tp = 3) {
    // tp defaults to 3, so a state answered with this reply has pages to move into.
    Value rl = Value::array();
    for (const auto& k : keys) rl.push_back(rec(k));
    return Value{{"rl", rl}, {"tp", tp}};
}

// The keys of the rows held, in the order the state keeps them, so appending and replacing can be
// compared as lists.
std::vector<std::string> keysOf(const ListState& s) {
    std::vector<std::string> out;
    for (const Value& r : s.rows()) out.push_back(base::textAt(r, "key"));
    return out;
}

// Builds a state with the object and layout names the request needs, a layout carrying only this
// csty, and page 1. Paging tests still call beginRequest and applyReply first, because the page
// count comes only from a reply.
ListState stateFor(const Value& csty, bool drag = false) {
    ListState s;
    s.setDataObjectName("Customer");
    s.setLayoutName("customerList");
    s.setListLayout(Value{{"lbl", "客户"}, {"csty", csty}});
    s.setDragListLastAndMore(drag);
    s.setPage(1);
    return s;
}

}  // namespace

// Mode is PageBar unless scroll2page is nonzero, and the text "1" counts. A fixed first column is
// dropped under msel. button_col is kept within 1 to 3: 5 becomes 3 and 0 becomes 1. A csty that
// is not a dictionary gives the defaults, yet msel "YES" still counts as multi-select.
TEST(ListStateLayout, ModeColumnsAndButtonColumnsComeFromTheLayout) {
    struct Case {
        const char* name;
        Value layout;
        ListState::Mode mode;
        bool fixed, msel;
        int buttonCol;
    };
    const std::vector<Case> cases = {
        {"no csty", Value{{"lbl", "x"}}, ListState::Mode::PageBar, false, false, 1},
        {"scroll2page 0", Value{{"csty", {{"scroll2page", 0}}}}, ListState::Mode::PageBar, false, false, 1},
        {"scroll2page as text", Value{{"csty", {{"scroll2page", "1"}}}}, ListState::Mode::Scroll, false, false, 1},
        {"fixed first column", Value{{"csty", {{"firstcolumn", 1}}}}, ListState::Mode::PageBar, true, false, 1},
        {"multi-select drops the fixed column", Value{{"csty", {{"firstcolumn", 1}}}, {"msel", true}},
         ListState::Mode::PageBar, false, true, 1},
        {"button_col capped at 3", Value{{"csty", {{"button_col", 5}}}}, ListState::Mode::PageBar, false, false, 3},
        {"button_col 0 keeps one column", Value{{"csty", {{"button_col", 0}}}}, ListState::Mode::PageBar, false,
         false, 1},
        {"button_col 2", Value{{"csty", {{"button_col", "2"}}}}, ListState::Mode::PageBar, false, false, 2},
        {"csty not a dictionary", Value{{"csty", "scroll"}, {"msel", "YES"}}, ListState::Mode::PageBar, false, true,
         1},
        {"layout not a dictionary", Value::array(), ListState::Mode::PageBar, false, false, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh state and sets only the layout, with no request or reply.
        ListState s;
        s.setListLayout(c.layout);
        EXPECT_EQ(s.mode(), c.mode) << c.name;
        EXPECT_EQ(s.isFirstColumnFixed(), c.fixed) << c.name;
        EXPECT_EQ(s.isMsel(), c.msel) << c.name;
        EXPECT_EQ(s.buttonCol(), c.buttonCol) << c.name;
    }
}

TEST(ListStateRequest, CarriesExactlyTheFourMembersWithThePageAsText) {
    ListState s = stateFor(Value::object());
    s.setQueryFilter(Value::array({{{"fld", "name"}, {"type", 2}, {"value", "张"}}}));
    s.setPage(4);
    // beginRequest both builds the request and marks the state as loading. The page set as the
    // number 4 leaves as the text "4".
    Value req = s.beginRequest().toValue();
    EXPECT_EQ(req, (Value{{"dto", "Customer"},
                          {"layout", "customerList"},
                          {"ft", Value::array({{{"fld", "name"}, {"type", 2}, {"value", "张"}}})},
                          {"p", "4"}}));
    EXPECT_TRUE(s.isLoading());

    // A filter that is not an array is sent as an empty array, not as the bad value.
    s.setQueryFilter("not a list");
    EXPECT_EQ(s.beginRequest().toValue()["ft"], Value::array());
}

// A run of pages: each step moves the page (or sets it, as a search does) and answers with rows.
TEST(ListStateRows, ReplacedOrAppendedByModeSettingAndPage) {
    // Search only resets the page to 1, as a new search does. Refresh only raises the refresh
    // flag. The next beginRequest then has to act on either one.
    enum Op { Next, Previous, Search, Refresh };
    struct Step {
        Op op;
        std::vector<std::string> rows;
    };
    struct Case {
        const char* name;
        Value csty;
        bool drag;
        std::vector<Step> steps;
        std::vector<std::string> rows;
        int page;
    };
    const Value scroll{{"scroll2page", 1}};
    // Worked case "scroll appends": from page 1 holding a and b, two Next steps add c and d,
    // ending on page 3 with four rows. The drag setting makes scroll mode replace instead.
    const std::vector<Case> cases = {
        {"page bar replaces", Value::object(), false, {{Next, {"c"}}}, {"c"}, 2},
        {"scroll appends", scroll, false, {{Next, {"c"}}, {Next, {"d"}}}, {"a", "b", "c", "d"}, 3},
        {"scroll with the drag setting replaces", scroll, true, {{Next, {"c"}}}, {"c"}, 2},
        {"drag setting pulls the previous page", scroll, true, {{Next, {"c"}}, {Previous, {"a", "b"}}}, {"a", "b"},
         1},
        {"a new search starts the rows afresh", scroll, false, {{Next, {"c"}}, {Search, {"x"}}}, {"x"}, 1},
        {"a refresh asks for page 1 and shows exactly it", scroll, false, {{Next, {"c"}}, {Refresh, {"a", "b"}}},
         {"a", "b"}, 1},
        {"a refresh with the drag setting too", scroll, true, {{Next, {"c"}}, {Refresh, {"a"}}}, {"a"}, 1},
    };
    for (const Case& c : cases) {
        // Every case starts on page 1 holding a and b, with 3 pages.
        ListState s = stateFor(c.csty, c.drag);
        s.beginRequest();
        s.applyReply(reply({"a", "b"}));
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Next: ASSERT_TRUE(s.goNext()) << c.name; break;
                case Previous: ASSERT_TRUE(s.goPrevious()) << c.name; break;
                case Search: s.setPage(1); break;
                case Refresh: s.setDataRefresh(true); break;
            }
            ListRequest req = s.beginRequest();
            if (step.op == Refresh) {
                // A refresh asks for page 1 even from page 2, and then shows only page 1's rows.
                EXPECT_EQ(req.page, 1) << c.name;
            }
            s.applyReply(reply(step.rows));
        }
        EXPECT_EQ(keysOf(s), c.rows) << c.name;
        EXPECT_EQ(s.page(), c.page) << c.name;
        EXPECT_FALSE(s.isLoading()) << c.name;
    }
}

// Where the rows of a reply are shown from: rows that replace others from their top, except the
// page shown asked for again; appended rows where the user left them. Each case starts on page 2.
TEST(ListStateRows, ReplacingRowsOpenAtTheirTopUnlessTheSamePageIsAskedAgain) {
    // opensAtTop is true when rows replace others from a different page. It is false when the page
    // shown is asked for again (reload, or a refresh in page-bar mode) and for rows appended in
    // scroll mode. A scroll-mode refresh falls back to page 1 and opens at its top.
    enum Op { Next, Previous, Typed, Reload, Refresh, Search };
    struct Case {
        const char* name;
        bool scroll, drag;
        Op op;
        bool top;
    };
    const std::vector<Case> cases = {
        {"page bar: next", false, false, Next, true},
        {"page bar: previous", false, false, Previous, true},
        {"page bar: a page typed", false, false, Typed, true},
        {"page bar: reload", false, false, Reload, false},
        {"page bar: a refresh after a save", false, false, Refresh, false},
        {"page bar: a new search", false, false, Search, true},
        {"scroll: the next page appended", true, false, Next, false},
        {"scroll: a refresh back to page 1", true, false, Refresh, true},
        {"drag setting: the next page", true, true, Next, true},
        {"drag setting: the previous page", true, true, Previous, true},
        {"drag setting: reload", true, true, Reload, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListState s = stateFor(c.scroll ? Value{{"scroll2page", 1}} : Value::object(), c.drag);
        s.beginRequest();
        s.applyReply(reply({"a"}));
        // The first page always opens at its top.
        EXPECT_TRUE(s.opensAtTop()) << "the first page";
        ASSERT_TRUE(s.goNext());
        s.beginRequest();
        s.applyReply(reply({"b"}));
        // Each case acts from page 2, holding b.
        switch (c.op) {
            case Next: ASSERT_TRUE(s.goNext()); break;
            case Previous: ASSERT_TRUE(s.goPrevious()); break;
            // gotoPage takes the field's text; "3" is within the 3 pages.
            case Typed: ASSERT_TRUE(s.gotoPage("3")); break;
            case Reload: ASSERT_TRUE(s.reload()); break;
            case Refresh: s.setDataRefresh(true); break;
            case Search:
                s.setQueryFilter(Value::array({{{"fld", "name"}, {"type", 2}, {"value", "张"}}}));
                s.setPage(1);
                break;
        }
        s.beginRequest();
        s.applyReply(reply({"c"}));
        EXPECT_EQ(s.opensAtTop(), c.top);
    }
    // A reload that asked nothing (none is due without a request) leaves the next page's request
    // as any other.
    ListState s = stateFor(Value::object());
    s.beginRequest();
    s.applyReply(reply({"a"}));
    // reload's result is ignored and no request follows it. The check below shows its same-page
    // mark does not reach the next page's request.
    s.reload();
    ASSERT_TRUE(s.goNext());
    s.beginRequest();
    s.applyReply(reply({"b"}));
    EXPECT_TRUE(s.opensAtTop());
}

// A custom list: each reply is the layout, its buttons as they come; the page bar always pages.
TEST(ListStateCustomList, EveryReplyIsTheLayoutAndItsButtonsComeAsTheyAre) {
    const Value add{{"id", "add"}, {"lbl", "新增"}};  // no url: a custom list offers it all the same
    const Value bar{{"id", "w"}, {"lbl", "导出"}, {"style", {{"button_location", "W"}}}, {"url", {{"actionType", "x"}}}};
    // The reply asks for scroll mode, three button columns and multi-select. The custom list takes
    // none of these from it: it stays in page-bar mode with two columns and no msel.
    const Value page1{{"lbl", "本周拜访"},
                      {"item", Value::array({{{"v", true}}})},
                      {"csty", {{"scroll2page", 1}, {"button_col", 3}, {"label", "拜访"}}},
                      {"msel", true},
                      {"tp", 2},
                      {"rl", Value::array({rec("a"), rec("b")})},
                      {"btn", Value::array({add, bar})}};
    // The reply kept by the caller is copied from, one handed over has its records moved out.
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over" : "kept");
        ListState s;
        // The custom flag is set before the layout. That layout's scroll2page, firstcolumn and
        // msel are already ignored, while its button_col of 2 holds.
        s.setCustomList(true);
        s.setListLayout(Value{{"csty", {{"button_col", 2}, {"scroll2page", 1}, {"firstcolumn", 1}}}, {"msel", true}});
        EXPECT_EQ(s.mode(), ListState::Mode::PageBar);
        EXPECT_EQ(s.buttonCol(), 2);
        s.setPage(1);
        s.beginRequest();
        // Value(page1) is a temporary, so this picks the overload that moves the records out. The
        // other call passes the named reply to copy from.
        if (handedOver) s.applyReply(Value(page1));
        else s.applyReply(page1);

        // listLayout is the whole reply without rl, so tp, btn and the reply's own csty stay in
        // it.
        Value layout = page1;
        layout.erase("rl");
        EXPECT_EQ(s.listLayout(), layout);
        EXPECT_EQ(keysOf(s), (std::vector<std::string>{"a", "b"}));
        // add has no url and is still offered. The button placed at W goes to the with-form bar
        // instead.
        EXPECT_EQ(s.listButtons(), Value::array({add}));
        EXPECT_EQ(s.withFormButtons(), Value::array({bar}));
        EXPECT_EQ(s.replyTitle(), std::optional<std::string>("拜访"));
        EXPECT_EQ(s.mode(), ListState::Mode::PageBar) << "whatever the reply says";
        EXPECT_FALSE(s.isMsel());
        EXPECT_FALSE(s.isFirstColumnFixed());
        EXPECT_EQ(s.buttonCol(), 2) << "the columns of the layout known before the first reply";
        s.setDragListLastAndMore(true);
        EXPECT_FALSE(s.dragListLastAndMore()) << "a custom list does not page by dragging";

        ASSERT_TRUE(s.goNext());
        s.beginRequest();
        // The second reply has no btn and no csty. It replaces the layout wholesale, leaving both
        // button lists empty.
        s.applyReply(Value{{"lbl", "下周"}, {"rl", Value::array({rec("c")})}, {"tp", 2}});
        EXPECT_EQ(keysOf(s), (std::vector<std::string>{"c"})) << "every page replaces the rows";
        EXPECT_EQ(s.listLayout(), (Value{{"lbl", "下周"}, {"tp", 2}}));
        EXPECT_TRUE(s.listButtons().empty());
        EXPECT_TRUE(s.withFormButtons().empty());
    }
}

TEST(ListStateRows, PageCountAndBadRowsFromTheServer) {
    struct Case {
        const char* name;
        Value reply;
        int totalPage;
        std::vector<std::string> rows;
    };
    // tp: missing, 0, negative or not a number gives 1; the text "3" gives 3; 3.7 is cut to 3.
    // Rows that are not dictionaries are dropped. If rl is not a list, or the reply is not a
    // dictionary, no rows are kept.
    const std::vector<Case> cases = {
        {"tp missing", Value{{"rl", Value::array({rec("a")})}}, 1, {"a"}},
        {"tp 0", Value{{"rl", Value::array()}, {"tp", 0}}, 1, {}},
        {"tp as text", Value{{"tp", "3"}}, 3, {}},
        {"tp negative", Value{{"tp", -2}}, 1, {}},
        {"tp not a number", Value{{"tp", "many"}}, 1, {}},
        {"tp a fraction", Value{{"tp", 3.7}}, 3, {}},
        {"rl not a list", Value{{"rl", "none"}, {"tp", 2}}, 2, {}},
        {"rows that are not dictionaries are left out",
         Value{{"rl", Value::array({rec("a"), 5, "b", nullptr, Value::array(), rec("c")})}}, 1, {"a", "c"}},
        {"reply not a dictionary", Value::array({rec("a")}), 1, {}},
    };
    // A reply the caller keeps is copied from, one it hands over has its records moved out.
    for (const bool handedOver : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(handedOver ? "handed over" : "kept");
            ListState s = stateFor(Value::object());
            s.beginRequest();
            s.applyReply(reply({"old"}));
            // Each state first holds "old", so every case also shows that a page-bar reply
            // replaces it, even with no rows.
            s.beginRequest();
            if (handedOver) s.applyReply(Value(c.reply));
            else s.applyReply(c.reply);
            EXPECT_EQ(s.totalPage(), c.totalPage) << c.name;
            EXPECT_EQ(keysOf(s), c.rows) << c.name;
            EXPECT_EQ(s.isEmpty(), c.rows.empty()) << c.name;
        }
    }
}

TEST(ListStateRows, ScrollModeReplyWithoutRowsAddsNone) {
    ListState s = stateFor(Value{{"scroll2page", 1}});
    s.beginRequest();
    s.applyReply(reply({"a"}));
    ASSERT_TRUE(s.goNext());
    s.beginRequest();
    // A scroll-mode reply without rl appends nothing and keeps the rows already shown.
    s.applyReply(Value{{"tp", 3}});
    EXPECT_EQ(keysOf(s), (std::vector<std::string>{"a"}));
}

TEST(ListStateFailure, AFailedPageGoesBackToThePageShownAndEndsLoading) {
    for (bool scroll : {false, true}) {
        ListState s = stateFor(scroll ? Value{{"scroll2page", 1}} : Value::object());
        s.beginRequest();
        // Failing before any reply leaves page 1.
        s.failRequest();
        EXPECT_EQ(s.page(), 1) << "a failed first load stays on page 1";
        EXPECT_FALSE(s.isLoading());

        s.beginRequest();
        s.applyReply(reply({"a", "b"}));
        ASSERT_TRUE(s.goNext());
        s.beginRequest();
        s.applyReply(reply({"c"}));
        ASSERT_TRUE(s.goNext());
        s.beginRequest();
        // goNext moves the page to 3 before the request. failRequest then returns it to 2, the
        // page still shown.
        EXPECT_EQ(s.page(), 3);
        s.failRequest();
        EXPECT_EQ(s.page(), 2) << "scroll " << scroll;
        EXPECT_FALSE(s.isLoading());
        // A failure leaves the rows as they were: a, b and c in scroll mode, only c in page-bar
        // mode.
        EXPECT_EQ(keysOf(s), scroll ? (std::vector<std::string>{"a", "b", "c"}) : (std::vector<std::string>{"c"}));
        // The same page can be asked for again, and then arrives once.
        ASSERT_TRUE(s.goNext());
        s.beginRequest();
        s.applyReply(reply({"d"}));
        EXPECT_EQ(keysOf(s),
                  scroll ? (std::vector<std::string>{"a", "b", "c", "d"}) : (std::vector<std::string>{"d"}));
    }
}

TEST(ListStatePaging, OperationsMoveOnlyWithinThePages) {
    enum Op { Previous, Next, First, Last, Reload };
    struct Case {
        int page, total;
        Op op;
        bool due;
        int after;
    };
    // due tells whether a request should follow. Next on the last page or on a single page is not
    // due; First on page 1 and Last on the last page are not due; Reload is always due and keeps
    // the page.
    const std::vector<Case> cases = {
        {1, 3, Next, true, 2},     {3, 3, Next, false, 3},     {1, 1, Next, false, 1},
        {2, 3, Previous, true, 1}, {1, 3, Previous, false, 1}, {3, 3, First, true, 1},
        {1, 3, First, false, 1},   {1, 3, Last, true, 3},      {3, 3, Last, false, 3},
        {2, 3, Reload, true, 2},
    };
    for (const Case& c : cases) {
        ListState s = stateFor(Value::object());
        s.beginRequest();
        s.applyReply(reply({"a"}, c.total));
        s.setPage(c.page);
        // The refresh flag is raised before every operation, so the check below shows that each
        // one clears it, due or not.
        s.setDataRefresh(true);
        bool due = false;
        switch (c.op) {
            case Previous: due = s.goPrevious(); break;
            case Next: due = s.goNext(); break;
            case First: due = s.goFirst(); break;
            case Last: due = s.goLast(); break;
            case Reload: due = s.reload(); break;
        }
        EXPECT_EQ(due, c.due) << "op " << c.op << " from " << c.page << "/" << c.total;
        EXPECT_EQ(s.page(), c.after) << "op " << c.op << " from " << c.page << "/" << c.total;
        EXPECT_FALSE(s.dataRefresh()) << "every paging action clears the refresh flag";
    }
}

TEST(ListStatePaging, PageFieldAcceptsOnlyAPageInRange) {
    struct Case {
        const char* typed;
        bool due;
        int page;
    };
    // Leading digits are read, so "2x" goes to page 2. 0, 5, −1, empty text, letters, and a number
    // far beyond both int and the 3 pages are rejected and leave page 1.
    const std::vector<Case> cases = {
        {"2", true, 2}, {"3", true, 3}, {"1", true, 1}, {"0", false, 1},   {"5", false, 1},  {"-1", false, 1},
        {"", false, 1}, {"2x", true, 2}, {"abc", false, 1}, {"99999999999", false, 1},
    };
    for (const Case& c : cases) {
        ListState s = stateFor(Value::object());
        s.beginRequest();
        s.applyReply(reply({"a"}, 3));
        EXPECT_EQ(s.gotoPage(c.typed), c.due) << c.typed;
        EXPECT_EQ(s.page(), c.page) << c.typed;
    }
}

TEST(ListStateSelection, TicksInOrderKeylessRowsApartAndEveryRequestEmptiesIt) {
    ListState s;
    s.setDataObjectName("Order");
    s.setListLayout(Value{{"msel", true}});
    s.beginRequest();
    // Rows 1 and 2 have no key, so selection goes by row index, not by key.
    Value rl = Value::array({rec("k1"), Value{{"data", {{"n", 1}}}}, Value{{"data", {{"n", 2}}}}, rec("k4")});
    s.applyReply(Value{{"rl", rl}});

    // toggleRow returns whether the row is ticked afterwards. selectedRecords keeps the order of
    // ticking, so rows 3 and 2 remain once row 1 is unticked.
    EXPECT_TRUE(s.toggleRow(3));
    EXPECT_TRUE(s.toggleRow(1));
    EXPECT_TRUE(s.toggleRow(2)) << "a second record without key is another row";
    EXPECT_FALSE(s.toggleRow(1)) << "and ticking the first again unticks it";
    EXPECT_FALSE(s.toggleRow(9)) << "past the end";
    EXPECT_EQ(s.selectedRecords(), Value::array({rl[3], rl[2]}));
    EXPECT_FALSE(s.allSelected());

    // With msel, the list button's numeric id becomes the text "7", and the ticked records go
    // along in tick order as recordArray.
    Value params = s.listButtonParameters(Value{{"id", 7}, {"url", {{"actionType", "biz_service"}}}});
    EXPECT_EQ(params, (Value{{"buttonId", "7"},
                             {"buttonType", "list_form"},
                             {"dataObjectName", "Order"},
                             {"recordArray", Value::array({rl[3], rl[2]})}}));

    // The header box: ticks every row in order, then, with every row ticked, none.
    EXPECT_TRUE(s.toggleAll());
    EXPECT_EQ(s.selectedRecords(), rl);
    EXPECT_FALSE(s.toggleAll());
    EXPECT_EQ(s.selectionCount(), 0u);
    // Ticking every row by hand counts as all.
    for (std::size_t i = 0; i < 4; ++i) s.toggleRow(i);
    EXPECT_TRUE(s.allSelected());

    // Any new request empties the selection.
    s.beginRequest();
    EXPECT_EQ(s.selectionCount(), 0u);
    EXPECT_FALSE(s.isRowSelected(0));
}

TEST(ListStateButtons, ReplyButtonsFilteredByTheLayoutAndTheBarButtonsSetApart) {
    ListState s;
    s.setDataObjectName("Customer");
    s.setListLayout(Value{{"btn",
                           {{{"id", "add"}, {"lbl", "新增"}},
                            {{"id", "exp"}, {"lbl", "导出"}, {"cfmi", "确定导出？"}},
                            {{"id", "bar"}, {"lbl", "汇总"}, {"style", {{"button_location", "W"}}}}}}});
    s.beginRequest();
    // Reply buttons are offered only if the layout configures their id and they carry a url. The
    // layout's lbl and cfmi are then joined to them, so exp offers "导出" with its confirm text.
    // "gone" is not configured and add has no url, so neither is offered.
    s.applyReply(Value{{"rl", Value::array()},
                       {"btn",
                        {{{"id", "exp"}, {"url", {{"actionType", "biz_service"}}}},
                         {{"id", "bar"}, {"url", {{"actionType", "report"}}}},
                         {{"id", "gone"}, {"url", {{"actionType", "save"}}}},
                         {{"id", "add"}}}},
                       {"csty", {{"label", "本月客户"}}}});
    ASSERT_EQ(s.listButtons().size(), 1u) << "no url: not offered; not configured: not offered";
    EXPECT_EQ(s.listButtons()[0]["lbl"], "导出");
    EXPECT_EQ(ListState::confirmText(s.listButtons()[0]), "确定导出？");
    ASSERT_EQ(s.withFormButtons().size(), 1u);
    EXPECT_EQ(s.withFormButtons()[0]["lbl"], "汇总");
    EXPECT_EQ(s.replyTitle(), "本月客户");
    // This layout has no msel, so no recordArray is sent.
    EXPECT_EQ(s.listButtonParameters(s.listButtons()[0]).count("recordArray"), 0u);

    // A layout without configured buttons offers none.
    ListState bare;
    // A state without a configured layout drops every reply button and has no title.
    bare.beginRequest();
    bare.applyReply(Value{{"btn", {{{"id", "exp"}, {"url", {{"actionType", "save"}}}}}}});
    EXPECT_TRUE(bare.listButtons().empty());
    EXPECT_FALSE(bare.replyTitle());
}

TEST(ListStateButtons, RowButtonParametersAndConfirmText) {
    struct Case {
        Value button, record;
        const char* buttonId;
        const char* primaryKey;
        std::optional<std::string> confirm;
    };
    const std::vector<Case> cases = {
        {Value{{"id", "edit"}, {"cfmi", "确定修改？"}}, rec("42"), "edit", "42", "确定修改？"},
        {Value{{"cfmi", ""}}, Value{{"data", Value::object()}}, "", "", std::nullopt},
        {Value{{"id", 3}, {"cfmi", 1}}, Value{{"key", 17}}, "3", "17", std::nullopt},
    };
    for (const Case& c : cases) {
        // A static call that needs no state. A numeric id or key becomes text (3 → "3", 17 →
        // "17"), and a missing one becomes "". confirmText gives only non-empty text: an empty or
        // numeric cfmi gives nullopt.
        Value p = ListState::rowButtonParameters(c.button, c.record, "Customer");
        EXPECT_EQ(p, (Value{{"buttonId", c.buttonId},
                            {"buttonType", "list_rec"},
                            {"dataObjectName", "Customer"},
                            {"formData", c.record},
                            {"primaryKey", c.primaryKey}}));
        EXPECT_EQ(ListState::confirmText(c.button), c.confirm);
    }
}
