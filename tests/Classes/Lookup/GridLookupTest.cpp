// The grid lookup against a FakeServer over HTTP, with the stand-in form below it: the request,
// the commits and their back-fills, the ticks, paging, the empty page and failed or bad replies.
#include <gtest/gtest.h>

#include <functional>

#include "LookupFixture.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "Platform/Base/Exception.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"

namespace lookup_test {

namespace {

using testing::FakeServer;

// Builds a visible text column named `name` with title `label`. The width "lng" defaults to 6.
Value item(const std::string& name, const std::string& label, int length = 6) {
    return Value{{"v", true}, {"fld", {{"name", name}, {"type", "A"}, {"lbl", label}, {"lng", length}}}};
}

// The customers' lookup layout: name and phone shown, the address kept out of the grid.
Value customerLookupLayout(Value csty = Value::object()) {
    Value hidden = item("addr", "地址");
    hidden["v"] = false;
    // "csty" carries the layout's style options. The scroll tests pass {"scroll2page":1} through
    // it.
    return Value{{"lbl", "选择客户"},
                 {"layout", "customerLookup"},
                 {"csty", std::move(csty)},
                 {"item", {item("name", "名称"), item("phone", "电话", 11), hidden}}};
}

// Customer i of page p: key "c<p>-<i>", label "客户<p>-<i>".
Value customer(int p, int i) {
    const std::string id = std::to_string(p) + "-" + std::to_string(i);
    auto entry = [](const std::string& text) { return Value{{"value", text}, {"lbl", text}}; };
    // customer(2, 2) has key "c2-2", label "客户2-2", phone "tel2-2" and address "addr2-2". The
    // back-fill checks build their expectations from this id.
    return Value{{"key", "c" + id},
                 {"desc", "客户" + id},
                 {"data", {{"name", entry("客户" + id)}, {"phone", entry("tel" + id)}, {"addr", entry("addr" + id)}}}};
}

// The row's "addr" goes to the form's "address", so a back-fill may target a field named
// differently from its source.
const Value kCustomerBackFills = json(R"([{"bf": "phone", "fld": "phone"}, {"bf": "addr", "fld": "address"}])");

Value customerField(bool multi) {
    return Value{{"name", "customer"}, {"type", multi ? "U" : "3"}, {"lbl", "客户"}};
}

// The form's record before the lookup: the customer's field and the fields it back-fills.
Value orderData(const std::string& value = "", const std::string& label = "") {
    // The region "华东" is what the filter test expects to be copied into the request.
    return Value{{"customer", {{"value", value}, {"lbl", label}}},
                 {"phone", {{"value", "旧电话"}}},
                 {"address", {{"value", "旧地址"}}},
                 {"region", {{"value", "华东"}}}};
}

class GridLookupTest : public LookupTest {
protected:
    // `pages` pages of `rows` customers for "getListData".
    void serveCustomers(int pages, int rows) {
        server_.on("getListData", [pages, rows](const Value& req, const FakeServer::RecordedRequest&) {
            // A request without "p" counts as page "1", and a page outside 1..pages gets no rows.
            const int p = base::intValue(req.value("p", Value("1")));
            Value rl = Value::array();
            for (int i = 0; i < rows && p >= 1 && p <= pages; ++i) rl.push_back(customer(p, i));
            return FakeServer::Reply::success(Value{{"rl", rl}, {"tp", pages}});
        });
    }

    // Opens the lookup for the form's customer field as the form-cell factory does and waits for
    // its first page.
    std::shared_ptr<LookupController> openLookup(bool multi, const Value& data = orderData(),
                                                 const Value& layout = customerLookupLayout(),
                                                 const Value& lpft = Value::array()) {
        // The form is pushed before the filter is built, because lookupQueryFilter reads the
        // form's data.
        pushForm(data);
        lookup_ = LookupController::create();
        setUp(*lookup_, "customer", customerField(multi), kCustomerBackFills);
        lookup_->setDataObjectName("Customer");
        lookup_->setListLayout(layout);
        lookup_->setQueryFilter(DKLookupScreen::lookupQueryFilter(lpft, form_->data()));
        lookup_->setPage(1);
        push(lookup_);
        lookup_->getDataFromServer();
        // pagesAsked_ is the total of "getListData" replies so far, and the wait is for one more.
        waitForReplies("getListData", ++pagesAsked_);
        return lookup_;
    }

    void pressAndWait(const std::string& barItem) {
        robot().pressBarItem(barItem);
        waitForReplies("getListData", ++pagesAsked_);
    }

    void tick(std::size_t row) {
        auto check = lookup_->lookupCell()->checkButton(row);
        ASSERT_TRUE(check) << "row " << row << " is drawn";
        robot().tap(check);
    }

    std::string checkImage(std::size_t row) {
        auto check = lookup_->lookupCell()->checkButton(row);
        // Returns an empty text when the row has no check button or the button has no image.
        return check && check->currentImage() ? check->currentImage()->name() : "";
    }

    std::shared_ptr<LookupController> lookup_;
    std::size_t pagesAsked_ = 0;
};

TEST_F(GridLookupTest, AsksForPagesWithTheFieldsFilterAndShowsTheCheckColumnAtTheRight) {
    serveCustomers(3, 4);
    auto lookup = openLookup(false, orderData(), customerLookupLayout(),
                             json(R"([{"fld": "region", "op": "=", "rfld": "region"}])"));

    // The request carries the data object, the layout's "layout" name, and the filter with "rfld"
    // resolved to the form's value while "op" is kept. The page is sent as the text "1".
    EXPECT_EQ(server_.requestsFor("getListData").back().req,
              json(R"({"dto": "Customer", "layout": "customerLookup",
                       "ft": [{"fld": "region", "op": "=", "value": "华东"}], "p": "1"})"));
    EXPECT_EQ(lookup->title(), "选择客户");
    EXPECT_EQ(lookup->rightBarButtonItemTitle(), "确定");
    EXPECT_TRUE(robot().hasText("选择"));
    EXPECT_TRUE(robot().hasText("客户1-3"));
    EXPECT_FALSE(robot().hasText("addr1-0")) << "an item that is not visible has no column";

    auto grid = lookup->lookupCell();
    ASSERT_TRUE(grid);
    const double W = grid->frame().width();
    // The check column is 48 wide and 40 high at the right edge. With W = 320 it sits at x 272.
    EXPECT_EQ(grid->vTopLeft()->frame(), (ui::Rect{W - 48, 0, 48, 40})) << "the check title pinned right";
    EXPECT_EQ(grid->vLeftContent()->frame().origin.x, W - 48);
    // The data columns fill the width left of the check column, with one 40-high band per row:
    // four rows make 160.
    EXPECT_EQ(grid->vRight()->frame(), (ui::Rect{0, 0, W - 48, 4 * 40}));
    // Column widths are stored as texts, and the check column comes first.
    EXPECT_EQ(grid->lookupDataSource()->columnWidth()[0], "48") << "the check column is never widened";
    EXPECT_EQ(grid->contentWidth(), W - 48) << "spare width goes to the data columns";
    EXPECT_GE(grid->frame().origin.y, lookup->navigationBar()->frame().maxY()) << "below the title bar";

    ASSERT_TRUE(lookup->pageBar());
    EXPECT_FALSE(lookup->pageBar()->isHidden());
    EXPECT_EQ(grid->frame().maxY(), lookup->pageBar()->frame().origin.y);

    pressAndWait("下页");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
    EXPECT_TRUE(robot().hasText("客户2-0"));
    EXPECT_FALSE(robot().hasText("客户1-0")) << "the page bar replaces the rows";

    // A page typed into the bar's field.
    auto custom = lookup->pageBar()->items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    // The page field is found by tag inside the bar's custom view. Typing "3" and pressing "跳转"
    // asks for page 3.
    robot().tap(custom->viewWithTag(DKUIToolkit::kPageFieldTag));
    robot().type("3");
    pressAndWait("跳转");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "3");
    EXPECT_TRUE(robot().hasText("客户3-1"));
    EXPECT_GE(lookup->lookupCell()->frame().origin.y, lookup->navigationBar()->frame().maxY());
    EXPECT_EQ(lookup->lookupCell()->frame().maxY(), lookup->pageBar()->frame().origin.y);
}

// The commit writes the field, its "__" entry and the value control, calls the formula, and
// back-fills only from the record that is chosen when it commits.
TEST_F(GridLookupTest, CommitWritesTheChoiceAndBackFillsOnlyFromTheChosenRecord) {
    struct Tap {
        int page;
        int row;  // -1: only show the page
    };
    struct Case {
        const char* name;
        bool multi;
        const char* value;  // the field's value before
        const char* label;
        std::vector<Tap> taps;
        const char* wantValue;
        const char* wantLabel;
        // The back-fill checks build "tel<id>" and "addr<id>" from this id.
        const char* backFilledFrom;  // the record's id ("1-2"), or null: phone and address untouched
    } cases[] = {
        {"single chosen", false, "", "", {{1, 1}}, "c1-1", "客户1-1", "1-1"},
        {"single unticked", false, "", "", {{1, 1}, {1, 1}}, "", "", nullptr},
        {"single unticks the field's value", false, "c1-2", "客户1-2", {{1, 2}}, "", "", nullptr},
        {"single another row replaces", false, "", "", {{1, 0}, {1, 3}}, "c1-3", "客户1-3", "1-3"},
        {"single across pages", false, "", "", {{1, 0}, {2, 2}}, "c2-2", "客户2-2", "2-2"},
        {"single ticked, paged away and back", false, "", "", {{1, 0}, {2, -1}, {1, -1}}, "c1-0", "客户1-0", "1-0"},
        {"single ticked, paged away", false, "", "", {{1, 3}, {2, -1}}, "c1-3", "客户1-3", "1-3"},
        {"single nothing chosen", false, "", "", {}, "", "", nullptr},
        {"single the field's value kept", false, "c7", "旧客户", {}, "c7", "旧客户", nullptr},
        {"multi across pages", true, "", "", {{1, 0}, {2, 1}}, "c1-0,c2-1", "客户1-0,客户2-1", nullptr},
        {"multi unticks one of the field's", true, "c1-0,c1-1", "客户1-0,客户1-1", {{1, 0}}, "c1-1", "客户1-1", nullptr},
        {"multi nothing chosen", true, "", "", {}, "", "", nullptr},
    };
    // All cases share one server, so the handler serves every case's pages.
    serveCustomers(2, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply count is synced with the server's total so openLookup waits for this case's
        // first page and not an earlier one.
        pagesAsked_ = server_.requestsFor("getListData").size();
        auto lookup = openLookup(c.multi, orderData(c.value, c.label));
        int page = 1;
        // For each tap the test pages forward or back one press at a time until it reaches the
        // tap's page, then ticks the row unless the row is -1.
        for (const Tap& t : c.taps) {
            while (page < t.page) {
                pressAndWait("下页");
                ++page;
            }
            while (page > t.page) {
                pressAndWait("上页");
                --page;
            }
            if (t.row >= 0) tick(static_cast<std::size_t>(t.row));
        }
        robot().tap(robot().findButton("确定"));
        robot().advance(1);

        ASSERT_TRUE(isTop(form_)) << "the lookup closes";
        EXPECT_EQ(form_->data()["customer"], (Value{{"value", c.wantValue}, {"lbl", c.wantLabel}}));
        EXPECT_EQ(form_->data()["__customer"], (Value{{"value", c.wantLabel}}));
        EXPECT_EQ(valueField_->text(), c.wantLabel);
        ASSERT_EQ(form_->calcs.size(), 1u);
        // The formula receives the field's value control, the same control whose text was just
        // set.
        EXPECT_EQ(form_->calcs[0], valueField_) << "the formula runs for the field's control";
        if (c.backFilledFrom) {
            const std::string id = c.backFilledFrom;
            EXPECT_EQ(form_->data()["phone"], (Value{{"value", "tel" + id}, {"lbl", "tel" + id}}));
            EXPECT_EQ(form_->data()["address"], (Value{{"value", "addr" + id}, {"lbl", "addr" + id}}));
            EXPECT_EQ(form_->written(), (std::vector<std::string>{"customer", "__customer", "phone", "address"}));
        } else {
            EXPECT_EQ(form_->data()["phone"], (Value{{"value", "旧电话"}}));
            EXPECT_EQ(form_->data()["address"], (Value{{"value", "旧地址"}}));
            EXPECT_EQ(form_->written(), (std::vector<std::string>{"customer", "__customer"}));
        }
        // Pops this case's form and lookup, then advances so the next case starts from the root.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

TEST_F(GridLookupTest, TicksShowTheFieldsValueAndFollowTheUserAcrossPages) {
    serveCustomers(2, 4);
    // The trailing commas leave an empty last piece, which the value buffer drops: it holds just
    // two keys.
    auto lookup = openLookup(true, orderData("c1-1,c2-0,", "客户1-1,客户2-0,"));
    // c2-0 is on page 2, yet it is counted as chosen before that page is ever shown.
    EXPECT_EQ(lookup->valueBufferArray(), (std::vector<std::string>{"c1-1", "c2-0"}));
    EXPECT_EQ(checkImage(0), "unselected.png");
    EXPECT_EQ(checkImage(1), "selected.png");
    tick(3);
    EXPECT_EQ(checkImage(3), "selected.png");
    // Removing c1-1 keeps the other entries in order, so the buffer becomes c2-0 then c1-3.
    tick(1);
    EXPECT_EQ(checkImage(1), "unselected.png") << "a second tap unticks";

    pressAndWait("下页");
    // Row 0 of page 2 is c2-0, ticked from the field's value.
    EXPECT_EQ(checkImage(0), "selected.png");
    EXPECT_EQ(checkImage(3), "unselected.png");
    pressAndWait("上页");
    EXPECT_EQ(checkImage(1), "unselected.png");
    EXPECT_EQ(checkImage(3), "selected.png") << "the tick made before paging is shown again";
    EXPECT_EQ(lookup->valueBufferArray(), (std::vector<std::string>{"c2-0", "c1-3"}));
    EXPECT_EQ(lookup->labelBufferArray(), (std::vector<std::string>{"客户2-0", "客户1-3"}));

    // A rotation rebuilds the grid with the same ticks.
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    EXPECT_EQ(checkImage(3), "selected.png");
    EXPECT_EQ(lookup->lookupCell()->frame().width(), lookup->clientView()->frame().width());
}

TEST_F(GridLookupTest, SingleSelectTicksOneRowAtATime) {
    serveCustomers(1, 4);
    auto lookup = openLookup(false, orderData("c1-2", "客户1-2"));
    EXPECT_EQ(checkImage(2), "selected.png");
    tick(0);
    EXPECT_EQ(checkImage(0), "selected.png");
    EXPECT_EQ(checkImage(2), "unselected.png") << "ticking another row unticks the first";
    EXPECT_EQ(lookup->valueBufferArray(), (std::vector<std::string>{"c1-0"}));
    // aRecord is the chosen row's whole record, here the one keyed c1-0.
    EXPECT_EQ(base::textAt(lookup->lookupCell()->aRecord(), "key"), "c1-0");
    // A tap on a row outside the check column chooses nothing.
    robot().tap(lookup->lookupCell()->viewsOfRow(3).back());
    robot().advance(1);
    EXPECT_EQ(lookup->valueBufferArray(), (std::vector<std::string>{"c1-0"}));
}

TEST_F(GridLookupTest, OnePageDropsThePageBarAndAnEmptyPageSaysSo) {
    // An empty page that reports one page gives neither a page bar nor rows.
    server_.reply("getListData", FakeServer::Reply::success(json(R"({"rl": [], "tp": 1})")));
    auto lookup = openLookup(false);
    EXPECT_FALSE(lookup->pageBar());
    EXPECT_EQ(lookup->view()->viewWithTag(DKUIToolkit::kPageBarTag), nullptr);
    auto empty = lookup->view()->viewWithTag(LookupController::kEmptyLabelTag);
    ASSERT_TRUE(empty);
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(empty)->text(), "当前无数据！");
    ASSERT_TRUE(lookup->lookupCell());
    EXPECT_TRUE(robot().hasText("名称")) << "the titles stand over an empty body";
    // With no page bar, the grid reaches the bottom of the client view.
    EXPECT_EQ(lookup->lookupCell()->frame().maxY(), lookup->clientView()->bounds().height())
        << "the grid takes the page bar's place";

    // A page with rows takes the label away.
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", {customer(1, 0)}}, {"tp", 1}}));
    // Fetching again on the same lookup, the second reply overall, replaces the empty page with
    // one row.
    lookup->getDataFromServer();
    waitForReplies("getListData", 2);
    EXPECT_EQ(lookup->view()->viewWithTag(LookupController::kEmptyLabelTag), nullptr);
}

TEST_F(GridLookupTest, BadRowsAreSkippedAndAMissingOrBadPageCountIsOnePage) {
    // The entries 1, "x", null and [] are not objects, so they are skipped. The keyless object and
    // the one with numeric key and desc are kept as two rows. A "tp" of "abc" counts as one page.
    Value reply = json(R"({"rl": [1, "x", null, [], {"data": {"name": {"value": "无键"}}}, {"key": 5, "desc": 6}],
                          "tp": "abc"})");
    server_.reply("getListData", FakeServer::Reply::success(reply));
    auto lookup = openLookup(true);
    EXPECT_EQ(lookup->state()->rowCount(), 2u);
    EXPECT_EQ(lookup->state()->totalPage(), 1);
    EXPECT_FALSE(lookup->pageBar());
    tick(0);
    tick(1);
    // A missing key becomes "", and the number 5 becomes the text "5".
    EXPECT_EQ(lookup->valueBufferArray(), (std::vector<std::string>{"", "5"})) << "a missing key is an empty text";
    EXPECT_EQ(lookup->labelBufferArray(), (std::vector<std::string>{"", "6"}));

    // A check that names no row does nothing.
    auto stray = ui::Button::create(ui::ButtonType::Custom, ui::Rect{});
    // Tag -1 is negative, 2 is one past the last row index 1, and 1000 is far out of range. None
    // of them changes the buffer.
    for (int tag : {-1, 2, 1000}) {
        stray->setTag(tag);
        lookup->lookupCell()->doAction(*stray);
    }
    EXPECT_EQ(lookup->valueBufferArray().size(), 2u);
}

TEST_F(GridLookupTest, AFailedPageKeepsTheGridAndThePageShown) {
    serveCustomers(3, 4);
    auto lookup = openLookup(false);
    auto grid = lookup->lookupCell();
    // Only the next request fails, so the retry of "下页" is answered normally.
    server_.injectFault("getListData", FakeServer::Faults::code("1", "服务器忙"), 1);
    pressAndWait("下页");
    EXPECT_EQ(alertMessage(), "服务器忙");
    ui::AlertView::removeAll();
    EXPECT_EQ(lookup->lookupCell(), grid) << "the grid stays";
    EXPECT_TRUE(robot().hasText("客户1-0"));
    EXPECT_EQ(lookup->state()->page(), 1) << "back to the page shown";
    pressAndWait("下页");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
    EXPECT_TRUE(robot().hasText("客户2-0"));
}

TEST_F(GridLookupTest, ScrollModePullsTheNextPageAndKeepsTheRowsAbove) {
    serveCustomers(2, 5);
    // With "scroll2page" set, the grid pages by dragging and the bar is dropped.
    auto lookup = openLookup(true, orderData(), customerLookupLayout(Value{{"scroll2page", 1}}));
    EXPECT_FALSE(lookup->pageBar());
    auto grid = lookup->lookupCell();
    EXPECT_EQ(grid->totalPage(), 2);
    EXPECT_EQ(grid->page(), 1);
    tick(4);
    // Dragging the left band up by 160 pulls page 2. The wait is for a total of 2 because
    // openLookup already counted 1.
    robot().drag(grid->vLeft(), 0, -160);
    waitForReplies("getListData", 2);
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
    // Scroll mode appends, so the five rows of page 2 follow the five of page 1 in a rebuilt grid.
    EXPECT_EQ(lookup->state()->rowCount(), 10u) << "scroll mode appends";
    EXPECT_NE(lookup->lookupCell(), grid);
    EXPECT_TRUE(lookup->lookupCell()->isRowTicked(4));
    // Row 4 keeps its tick, and row 5, the first row of page 2, starts unticked.
    EXPECT_FALSE(lookup->lookupCell()->isRowTicked(5));
}

// With the drag setting ("dragListLastAndMore") each page pulled replaces the rows, and a pull past
// the top asks for the previous page.
TEST_F(GridLookupTest, WithTheDragSettingPulledPagesReplaceTheRows) {
    // Restarts the client with this constant before serving and opening, so the lookup reads the
    // setting.
    startClient(testing::ClientApp::Options{.constants = Value{{"dragListLastAndMore", true}}});
    serveCustomers(3, 5);
    auto lookup = openLookup(true, orderData(), customerLookupLayout(Value{{"scroll2page", 1}}));
    tick(4);
    robot().drag(lookup->lookupCell()->vLeft(), 0, -160);
    waitForReplies("getListData", ++pagesAsked_);
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
    EXPECT_EQ(lookup->state()->rowCount(), 5u) << "the pulled page replaces the rows";
    EXPECT_TRUE(robot().hasText("客户2-0"));
    EXPECT_FALSE(robot().hasText("客户1-0"));

    // A downward drag of 300 past the top asks for the page before the one shown.
    robot().drag(lookup->lookupCell()->vLeft(), 0, 300);
    waitForReplies("getListData", ++pagesAsked_);
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "1");
    EXPECT_EQ(lookup->state()->rowCount(), 5u);
    // Page 1's tick on row 4 is kept in the buffer while page 2 is shown, so it is drawn again.
    EXPECT_TRUE(lookup->lookupCell()->isRowTicked(4)) << "the tick of page 1 shows again";
}

// In page-bar mode too, though without a band: the screen decides by its page.
TEST_F(GridLookupTest, WithTheDragSettingAPullPastTheTopPagesBackInPageBarModeToo) {
    startClient(testing::ClientApp::Options{.constants = Value{{"dragListLastAndMore", true}}});
    serveCustomers(3, 4);
    auto lookup = openLookup(false);
    ASSERT_TRUE(lookup->pageBar());
    // On page 1 a pull past the top sends nothing. The test advances one step instead of waiting
    // for a reply.
    robot().drag(lookup->lookupCell()->vLeft(), 0, 300);
    robot().advance(1);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 1u) << "no page before the first";
    pressAndWait("下页");
    robot().drag(lookup->lookupCell()->vLeft(), 0, 300);
    waitForReplies("getListData", ++pagesAsked_);
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "1");
    EXPECT_TRUE(robot().hasText("客户1-0"));
    EXPECT_EQ(lookup->state()->page(), 1);
}

// A form that fails while taking the back-fill.
class FailingForm : public StandInForm {
public:
    void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName, const Value& entry) override {
        // Only the "phone" back-fill throws. Every other field goes through to the base form.
        if (fieldName == "phone") throw base::Exception("NSInvalidArgumentException", "no such field");
        StandInForm::setLookupBackFillByFieldName_fieldDataLookupBack(fieldName, entry);
    }
};

TEST_F(GridLookupTest, AnErrorWhileCommittingIsShownAndTheLookupStaysOpen) {
    serveCustomers(1, 3);
    // The failing form is pushed in place of the plain one, so openLookup cannot be used. The same
    // setup is repeated by hand, without a filter or page.
    pushForm<FailingForm>(orderData());
    lookup_ = LookupController::create();
    setUp(*lookup_, "customer", customerField(false), kCustomerBackFills);
    lookup_->setDataObjectName("Customer");
    lookup_->setListLayout(customerLookupLayout());
    push(lookup_);
    lookup_->getDataFromServer();
    // Without a count this waits for the first "getListData" reply.
    waitForReplies("getListData");
    tick(0);
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    // The alert shows the exception's name and message in the form "main: Caught <name>:
    // <message>".
    EXPECT_EQ(alertMessage(), "main: Caught NSInvalidArgumentException: no such field");
    // After the failed commit the lookup stays on top.
    EXPECT_TRUE(isTop(lookup_));
}

}  // namespace

}  // namespace lookup_test
