// The custom lookup against a FakeServer over HTTP, with the stand-in form below it: the
// "getCustomList" request, the reply's layout and rows in the grid, paging, commits and failures.
#include <gtest/gtest.h>

#include "LookupFixture.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Lookup/CustomLookupController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"

namespace lookup_test {

namespace {

using testing::FakeServer;

// Product i of page p of the custom list: key "g<p>-<i>", label "品<p>-<i>", a price and a unit.
Value product(int p, int i) {
    // The id is "<page>-<index>", for example "2-1" for product(2, 1).
    const std::string id = std::to_string(p) + "-" + std::to_string(i);
    auto entry = [](const std::string& text) { return Value{{"value", text}, {"lbl", text}}; };
    // The price is p*10+i as text, so product(2, 1) costs "21", the value the commit test expects
    // to be back-filled.
    return Value{{"key", "g" + id},
                 {"desc", "品" + id},
                 {"data", {{"name", entry("品" + id)}, {"price", entry(std::to_string(p * 10 + i))}, {"unit", entry("箱")}}}};
}

// One page of the custom list: the columns, the title, the rows and the page count.
Value productPage(int p, int pages, int rows) {
    Value rl = Value::array();
    // A page outside 1..pages gets an empty "rl", so asking past the last page returns no rows.
    for (int i = 0; i < rows && p >= 1 && p <= pages; ++i) rl.push_back(product(p, i));
    return Value{{"lbl", "选择商品"},
                 {"item",
                  json(R"([{"v": true, "fld": {"name": "name", "type": "A", "lbl": "品名", "lng": 8}},
                           {"v": true, "fld": {"name": "price", "type": "E", "lbl": "单价", "lng": 6}},
                           {"v": false, "fld": {"name": "unit", "type": "A", "lbl": "单位", "lng": 2}}])")},
                 {"rl", rl},
                 {"tp", pages},
                 {"btn", Value::array()}};
}

// Each entry copies the chosen row's data entry named by "bf" into the form field named by "fld".
const Value kGoodsBackFills = json(R"([{"bf": "price", "fld": "price"}, {"bf": "unit", "fld": "unit"}])");

class CustomLookupTest : public LookupTest {
protected:
    void servePages(int pages, int rows) {
        server_.on("getCustomList", [pages, rows](const Value& req, const FakeServer::RecordedRequest&) {
            // A request without "p" counts as page "1". The text is converted to an int before
            // building the page.
            return FakeServer::Reply::success(productPage(base::intValue(req.value("p", Value("1"))), pages, rows));
        });
    }

    std::shared_ptr<CustomLookupController> openLookup(bool multi, const Value& value = "", const Value& label = "") {
        // The form starts with goods as given, price "0", unit "件" and store "S1". The commits
        // compare against these to see what was overwritten.
        pushForm(Value{{"goods", {{"value", value}, {"lbl", label}}},
                       {"price", {{"value", "0"}}},
                       {"unit", {{"value", "件"}}},
                       {"store", {{"value", "S1"}}}});
        lookup_ = CustomLookupController::create();
        lookup_->setLayoutName("productPicker");
        lookup_->setQueryFilter(
            DKLookupScreen::lookupQueryFilter(json(R"([{"fld": "store", "rfld": "store"}])"), form_->data()));
        lookup_->setPage(1);
        // A multi lookup gets field type "U" and a single lookup type "3".
        setUp(*lookup_, "goods", Value{{"name", "goods"}, {"type", multi ? "U" : "3"}}, kGoodsBackFills);
        push(lookup_);
        lookup_->getDataFromServer();
        waitForReplies("getCustomList", ++asked_);
        return lookup_;
    }

    void pressAndWait(const std::string& barItem) {
        robot().pressBarItem(barItem);
        // This waits for one more reply than before, so use it only for presses that send a
        // request.
        waitForReplies("getCustomList", ++asked_);
    }

    void tick(std::size_t row) {
        auto check = lookup_->lookupCell()->checkButton(row);
        // A failed ASSERT here only leaves this helper. The calling test goes on running.
        ASSERT_TRUE(check);
        robot().tap(check);
    }

    void commit() {
        // The one-step advance lets the lookup pop back to the form before the checks run.
        robot().tap(robot().findButton("确定"));
        robot().advance(1);
    }

    std::shared_ptr<CustomLookupController> lookup_;
    std::size_t asked_ = 0;
};

std::string pageLabel(const std::shared_ptr<ui::Toolbar>& bar) {
    // The page field is a custom view at a fixed index on the bar. Its label is found by tag, and
    // an empty text is returned if that view is not a label.
    auto custom = bar->items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    auto label = std::dynamic_pointer_cast<ui::Label>(custom->viewWithTag(DKUIToolkit::kPageLabelTag));
    return label ? label->text() : "";
}

TEST_F(CustomLookupTest, AsksForTheCustomListAndShowsItsColumnsAndRowsUnderItsTitle) {
    servePages(2, 3);
    auto lookup = openLookup(false);
    EXPECT_EQ(server_.requestsFor("getCustomList").back().req,
              json(R"({"layout": "productPicker", "ft": [{"fld": "store", "value": "S1"}], "p": "1"})"));
    EXPECT_EQ(lookup->title(), "选择商品");
    EXPECT_TRUE(robot().hasText("品名"));
    EXPECT_TRUE(robot().hasText("品1-2"));
    EXPECT_FALSE(robot().hasText("单位"));
    EXPECT_EQ(lookup->listData()["rl"].size(), 3u);

    auto bar = lookup->pageBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isHidden());
    // Nine items mean the bar has no search item.
    EXPECT_EQ(bar->items().size(), 9u) << "no search item";
    EXPECT_EQ(pageLabel(bar), "/2");
    auto grid = lookup->lookupCell();
    // A total page count of 0 on the grid means paging goes through the bar, not by dragging.
    EXPECT_EQ(grid->totalPage(), 0) << "no paging by dragging";
    // The grid ends exactly where the page bar begins.
    EXPECT_EQ(grid->frame().maxY(), bar->frame().origin.y);

    pressAndWait("下页");
    EXPECT_EQ(server_.requestsFor("getCustomList").back().req["p"], "2");
    EXPECT_TRUE(robot().hasText("品2-0"));
    EXPECT_FALSE(robot().hasText("品1-0"));
}

TEST_F(CustomLookupTest, CommitsWriteTheFieldAndBackFillFromTheChosenRowOnly) {
    servePages(2, 3);
    {
        SCOPED_TRACE("single, across pages");
        auto lookup = openLookup(false);
        // Ticking row 0 on page 1 and then row 1 on page 2 leaves only g2-1 chosen. The back-fill
        // therefore takes price "21" and unit "箱" from that row.
        tick(0);
        pressAndWait("下页");
        tick(1);
        commit();
        ASSERT_TRUE(isTop(form_));
        EXPECT_EQ(form_->data()["goods"], (Value{{"value", "g2-1"}, {"lbl", "品2-1"}}));
        EXPECT_EQ(form_->data()["__goods"], (Value{{"value", "品2-1"}}));
        EXPECT_EQ(form_->data()["price"], (Value{{"value", "21"}, {"lbl", "21"}}));
        EXPECT_EQ(form_->data()["unit"], (Value{{"value", "箱"}, {"lbl", "箱"}}));
        EXPECT_EQ(valueField_->text(), "品2-1");
        EXPECT_EQ(form_->calcs.size(), 1u);
    }
    // Clears the stack between scopes. The next openLookup pushes a fresh form, and asked_ keeps
    // counting.
    nav_->popToRootViewController(false);
    {
        SCOPED_TRACE("multi");
        auto lookup = openLookup(true, "g1-2", "品1-2");
        // The field's g1-2 is already chosen, and ticking row 0 appends g1-0 after it.
        tick(0);
        commit();
        EXPECT_EQ(form_->data()["goods"], (Value{{"value", "g1-2,g1-0"}, {"lbl", "品1-2,品1-0"}}));
        EXPECT_EQ(form_->data()["price"], (Value{{"value", "0"}})) << "a multiple choice back-fills nothing";
        EXPECT_EQ(form_->written(), (std::vector<std::string>{"goods", "__goods"}));
    }
    nav_->popToRootViewController(false);
    {
        SCOPED_TRACE("single unticked");
        auto lookup = openLookup(false, "g1-1", "品1-1");
        // Row 1 starts ticked from the field's value g1-1. Tapping it unticks it, so the commit
        // writes empty texts.
        tick(1);
        commit();
        EXPECT_EQ(form_->data()["goods"], (Value{{"value", ""}, {"lbl", ""}}));
        EXPECT_EQ(form_->data()["__goods"], (Value{{"value", ""}}));
        EXPECT_EQ(form_->data()["unit"], (Value{{"value", "件"}})) << "unticking wipes no back-fill target";
    }
}

TEST_F(CustomLookupTest, AReplyWithoutPageCountIsOnePage) {
    Value page = productPage(1, 1, 2);
    // Dropping "tp" makes the reply carry no page count.
    page.erase("tp");
    server_.reply("getCustomList", FakeServer::Reply::success(page));
    auto lookup = openLookup(false);
    EXPECT_EQ(lookup->state()->totalPage(), 1);
    EXPECT_EQ(pageLabel(lookup->pageBar()), "/1");
    // At the only page "下页" sends nothing. The test advances instead of calling pressAndWait,
    // which would wait for a reply that never comes.
    robot().pressBarItem("下页");
    robot().advance(1);
    EXPECT_EQ(server_.requestsFor("getCustomList").size(), 1u);
}

TEST_F(CustomLookupTest, AFailedPageKeepsTheGridAndThePage) {
    servePages(3, 2);
    auto lookup = openLookup(true);
    tick(1);
    auto grid = lookup->lookupCell();
    // Only the next "getCustomList" request fails, with code "1" and this message. The retry at
    // the end is served normally.
    server_.injectFault("getCustomList", FakeServer::Faults::code("1", "列表不可用"), 1);
    pressAndWait("下页");
    EXPECT_EQ(alertMessage(), "列表不可用");
    ui::AlertView::removeAll();
    EXPECT_EQ(lookup->lookupCell(), grid);
    // The page goes back to 1, so the next press asks for page 2 again.
    EXPECT_EQ(lookup->state()->page(), 1);
    EXPECT_TRUE(robot().hasText("品1-1"));
    // The tick made before the failed page survives it.
    EXPECT_TRUE(lookup->lookupCell()->isRowTicked(1));
    pressAndWait("下页");
    EXPECT_EQ(server_.requestsFor("getCustomList").back().req["p"], "2");
}

}  // namespace

}  // namespace lookup_test
