// The custom card lookup against a FakeServer over HTTP, over the stand-in form: "getCustomList"
// paging, the single tap commit with back-fill and formula, the multi commit without them, card
// heights.
#include <gtest/gtest.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Lookup/CustomAListLookupController.h"
#include "LookupFixture.h"
#include "Platform/UI/TableView.h"

namespace lookup_test {
namespace {

using testing::FakeServer;

// Builds one card row whose "data" holds a name "产品"+key carrying a font size and line count in
// its style, plus a fixed price of "9.5". "key" and "desc" are added only when the key is
// non-empty and the desc non-null, so row("", nullptr) gives a row with neither.
Value row(const std::string& key, const char* desc, double fontSize = 12, int lines = 1) {
    Value r{{"data",
             {{"name", {{"value", "产品" + key}, {"style", {{"font_size", fontSize}, {"row", lines}}}}},
              {"price", {{"value", "9.5"}}}}}};
    if (!key.empty()) r["key"] = key;
    if (desc) r["desc"] = desc;
    return r;
}

// A "getCustomList" reply: the layout and the page's rows together.
FakeServer::Reply customPage(int page, int pages = 2) {
    // Page 1 gives P1 and P2. Every other page number gives P3 and the row without key or desc, so
    // a page past 2 still answers with page 2's rows.
    Value rows = page == 1 ? Value{row("P1", "螺丝"), row("P2", "螺母")} : Value{row("P3", "垫圈"), row("", nullptr)};
    // The reply's "lbl" differs from the title that open() sets through setListLayout. That
    // difference lets the first test show the reply's title is not taken.
    return FakeServer::Reply::success(Value{
        {"lbl", "服务器的标题"},
        {"item", json(R"([{"fld":{"name":"name","type":"A","lbl":"名称"},"v":true}])")},
        {"rl", rows},
        {"tp", pages},
        {"btn", Value::array()}});
}

class CustomCardLookupTest : public LookupTest {
protected:
    // The order matters: the form is pushed first, then the controller is configured with the
    // field and its two back-fills and pushed, and only then is the first page fetched. The second
    // back-fill reads "missing", a key no row's data has, and writes it to "note".
    void open(const char* type, const Value& data) {
        pushForm(data);
        lookup_ = CustomAListLookupController::initWithStyle(0);
        lookup_->setLayoutName("productCards");
        lookup_->setQueryFilter(json(R"([{"fld":"kind","type":"1","value":"K"}])"));
        lookup_->setPage(1);
        setUp(*lookup_, "product", Value{{"name", "product"}, {"type", type}},
              json(R"([{"bf":"price","fld":"price"},{"bf":"missing","fld":"note"}])"));
        lookup_->setListLayout(json(R"({"lbl":"选择产品"})"));
        push(lookup_);
        lookup_->getDataFromServer();
        // requests_ is the running count of "getCustomList" replies, so each open or page press
        // waits for one more than before.
        waitForReplies("getCustomList", ++requests_);
    }
    void closeAll() {
        // Pops without animation, and the one-step advance lets the pop finish before the next
        // open() pushes a new form.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
    bool checked(int r) {
        // Asks the data source for the cell of row r in section 0. In this lookup the tick is the
        // cell's checkmark accessory, not a check button.
        auto cell = lookup_->tableView_cellForRowAtIndexPath(*lookup_->tableview(), ui::IndexPath{0, r});
        return cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
    }

    std::shared_ptr<CustomAListLookupController> lookup_;
    std::size_t requests_ = 0;
};

TEST_F(CustomCardLookupTest, ASingleTapCommitsTheCardWithBackFillAndFormula) {
    // The handler reads the request's "p", so each page press gets the rows of the page it asked
    // for.
    server_.on("getCustomList", [](const Value& req, const auto&) { return customPage(base::intAt(req, "p")); });
    open("3", json(R"({"product":{"value":"P2","lbl":"螺母"},"price":{"value":"1"},"note":{"value":"n"}})"));
    // The request carries the layout name, the filter as set and the page as the text "1", and it
    // has no "dto" key.
    EXPECT_EQ(server_.lastRequest().req,
              json(R"({"layout":"productCards","ft":[{"fld":"kind","type":"1","value":"K"}],"p":"1"})"));
    EXPECT_EQ(lookup_->title(), "选择产品");  // the reply's title does not replace it
    EXPECT_FALSE(checked(0));
    // The form's value P2 is row 1 on page 1, so that row starts ticked.
    EXPECT_TRUE(checked(1));
    // Single mode has no "确定" button, because a tap on a row commits by itself.
    EXPECT_FALSE(robot().query(testing::Robot::isButtonTitled("确定")));

    // Page 2 by the bar; its card without "key" or "desc" commits empty texts.
    robot().pressBarItem("下页");
    waitForReplies("getCustomList", ++requests_);
    EXPECT_EQ(server_.lastRequest().req["p"], "2");
    EXPECT_EQ(lookup_->listData().size(), 2u);
    // Row 1 of page 2 is the row without key or desc. Choosing it closes the lookup once the robot
    // advances.
    robot().selectRow(0, 1);
    robot().advance(1);
    EXPECT_FALSE(isTop(lookup_));
    EXPECT_EQ(form_->data()["product"], json(R"({"value":"","lbl":""})"));
    EXPECT_EQ(form_->data()["__product"], json(R"({"value":""})"));
    // Price is back-filled from the chosen row's "9.5". "note" becomes an empty object because the
    // row has no "missing" entry.
    EXPECT_EQ(form_->data()["price"], json(R"({"value":"9.5"})"));
    EXPECT_EQ(form_->data()["note"], Value::object());
    EXPECT_EQ(form_->calcs.size(), 1u);
}

TEST_F(CustomCardLookupTest, AMultiCommitWritesTheFieldAloneWithoutBackFillOrFormula) {
    server_.on("getCustomList", [](const Value& req, const auto&) { return customPage(base::intAt(req, "p")); });
    open("U", json(R"({"product":{"value":"P1","lbl":"螺丝"},"price":{"value":"1"},"note":{"value":"n"}})"));
    EXPECT_TRUE(checked(0));
    // Selecting P2 here and P3 on page 2 adds both to the ticked P1. The commit keeps that order
    // across pages: "P1,P2,P3".
    robot().selectRow(0, 1);
    robot().pressBarItem("下页");
    waitForReplies("getCustomList", ++requests_);
    robot().selectRow(0, 0);
    robot().tap("确定");
    robot().advance(1);
    EXPECT_FALSE(isTop(lookup_));
    EXPECT_EQ(form_->data()["product"], json(R"({"value":"P1,P2,P3","lbl":"螺丝,螺母,垫圈"})"));
    EXPECT_EQ(form_->data()["__product"], json(R"({"value":"螺丝,螺母,垫圈"})"));
    EXPECT_EQ(form_->data()["price"], json(R"({"value":"1"})"));
    EXPECT_EQ(form_->data()["note"], json(R"({"value":"n"})"));
    // Only the field and its "__" entry are written, so price and note keep the form's values.
    EXPECT_EQ(form_->written(), (std::vector<std::string>{"product", "__product"}));
    EXPECT_TRUE(form_->calcs.empty());
}

TEST_F(CustomCardLookupTest, CardHeightsAddSixAndOnePageKeepsTheBar) {
    // 0 stays 0, below 28 gives 44, else h + 6.
    server_.reply("getCustomList",
                  FakeServer::Reply::success(Value{{"item", json(R"([{"fld":{"name":"name","type":"A"},"v":true}])")},
                                                   {"rl", Value{row("a", "A", 12, 1), row("b", "B", 12, 4)}},
                                                   {"tp", 1}}));
    open("3", Value::object());
    const std::vector<double> h =
        DKUIToolkit::cardHeightsOfRows(lookup_->listLayout(), lookup_->listData(), lookup_->cellWidth());
    ASSERT_EQ(h.size(), 2u);
    ASSERT_LT(h[0], 28);
    ASSERT_GE(h[1], 28);
    EXPECT_EQ(lookup_->tableview()->rectForRowAtIndexPath(ui::IndexPath{0, 0}).height(), 44);
    // For example, a raw height of 50 becomes a row height of 56.
    EXPECT_EQ(lookup_->tableview()->rectForRowAtIndexPath(ui::IndexPath{0, 1}).height(), h[1] + 6);
    // The custom lookup's bar stays with one page.
    ASSERT_NE(lookup_->pageBarView(), nullptr);
    EXPECT_FALSE(lookup_->pageBarView()->isHidden());
    // Closes the lookup and its form so the next open() starts from the root. requests_ keeps
    // counting, so the reopen waits for the third reply.
    closeAll();

    // An empty "item" list gives the row a card height of 0, and that 0 is kept as the row height.
    server_.reply("getCustomList", FakeServer::Reply::success(Value{{"item", Value::array()}, {"rl", Value::array({row("a", "A")})}}));
    open("3", Value::object());
    EXPECT_EQ(lookup_->tableview()->rectForRowAtIndexPath(ui::IndexPath{0, 0}).height(), 0);
}

}  // namespace
}  // namespace lookup_test
