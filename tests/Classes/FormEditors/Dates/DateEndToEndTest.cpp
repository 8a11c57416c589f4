// Dates on the real edit form over HTTP: an order's date and date-and-time fields edited on the
// panel as a user does (29 February of a leap year, 9:05), a cancelled edit, a cleared value, the
// panel closed by a button of the form before it acts and by a tap on another row; the save sends
// what the rows show, and no formula runs for a date.
#include <gtest/gtest.h>

#include "tests/Classes/Form/Edit/FormEditFixture.h"
#include "Classes/MainUI/UIController/Form/Editors/DKDatePicker.h"
#include "Classes/MainUI/UIController/Form/Editors/DateTimeSelectView.h"
#include "DateFormFixture.h"

namespace form_edit_test {
namespace {

Value datedOrderLayout() {
    Value layout = orderLayout();
    Value& items = layout["stn"][0]["item"];
    items.push_back(json(R"({"fld": {"name": "odate", "type": "C", "lbl": "订货日期"},
                             "style": {"lookup": "L3", "action": "S3"}})"));
    items.push_back(json(R"({"fld": {"name": "ship", "type": "D", "lbl": "发货时间"}})"));
    items.push_back(json(R"({"fld": {"name": "due", "type": "C", "lbl": "到期日"}})"));
    return layout;
}

class DateEndToEndTest : public FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        base::Clock::setNowForTesting(form_dates_test::fixedNow());
        DateTimeSelectView::resetInstanceForTesting();
        server_.reply("getFormConfig", FakeServer::Reply::success(datedOrderLayout()));
        Value reply = orderReply();
        reply["data"]["odate"] = Value{{"value", "2014-05-06"}};
        reply["data"]["ship"] = Value{{"value", "2014-05-06 14:30:00"}};
        reply["data"]["due"] = Value{{"value", "2014-06-01"}};
        server_.reply("getFormData", FakeServer::Reply::success(reply));
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    }
    void TearDown() override {
        DateTimeSelectView::resetInstanceForTesting();
        FormEditTest::TearDown();
        base::Clock::resetNow();
    }

    static DateTimeSelectView& panel() { return DateTimeSelectView::instance(); }

    // Taps `fieldName`, turns the wheels and presses `button` on the panel.
    void edit(EditableFormController& form, const std::string& fieldName,
              const std::vector<std::pair<int, int>>& turns, const std::string& button) {
        tapRow(form, fieldName);
        ASSERT_TRUE(panel().isShown()) << fieldName;
        for (auto [wheel, row] : turns) robot().pickRow(static_cast<std::size_t>(wheel), static_cast<std::size_t>(row));
        robot().pressBarItem(button);
        robot().advance(1);
        EXPECT_FALSE(panel().isShown());
    }

    Value savedData() {
        pressButton("保存");
        waitForReplies("saveFormData");
        return lastRequest("saveFormData")["r"]["data"];
    }
};

TEST_F(DateEndToEndTest, DatesEditedOnThePanelAreWhatTheSaveSends) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    // 29 February 2024: the day wheel offers it once the year and month are turned there.
    edit(*form, "odate", {{DKDatePicker::kYear, 48}, {DKDatePicker::kMonth, 1}, {DKDatePicker::kDay, 28}}, "确定");
    edit(*form, "ship", {{DKDatePicker::kHour, 9}, {DKDatePicker::kMinute, 5}}, "确定");
    EXPECT_EQ(shownValue(*form, "odate"), "2024-02-29");
    EXPECT_EQ(shownValue(*form, "ship"), "2014-05-06 9:05:00");
    // A cancelled edit leaves the value.
    edit(*form, "odate", {{DKDatePicker::kMonth, 6}}, "取消");
    EXPECT_EQ(shownValue(*form, "odate"), "2024-02-29");

    // Reopened, the wheels stand on the stored value.
    tapRow(*form, "ship");
    EXPECT_EQ(form_dates_test::selectedRows(), form_dates_test::rowsFor(2014, 5, 6, 9, 5));
    robot().pressBarItem("取消");
    robot().advance(1);
    // Cleared: the empty value.
    edit(*form, "due", {}, "清除");
    EXPECT_EQ(shownValue(*form, "due"), "");

    Value data = savedData();
    EXPECT_EQ(data["odate"]["value"], "2024-02-29");
    EXPECT_EQ(data["ship"]["value"], "2014-05-06 9:05:00");
    EXPECT_EQ(data["due"]["value"], "");
    EXPECT_EQ(data["code"]["value"], "D-1") << "other fields as they were";
    EXPECT_FALSE(data.contains("__odate"));
    EXPECT_TRUE(server_.requestsFor("calc").empty()) << "no formula follows a date change";
}

// The form closes the panel, unchanged, before a button of its with-form bar acts and on a tap of
// a row that is not a date; a tap on the other date row keeps it up.
TEST_F(DateEndToEndTest, TheFormClosesThePanelBeforeItActsElsewhere) {
    server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    auto form = openOrder();
    ASSERT_TRUE(form);

    tapRow(*form, "odate");
    robot().pickRow(DKDatePicker::kMonth, 0);
    tapRow(*form, "ship");
    EXPECT_TRUE(panel().isShown()) << "a date row keeps the panel";
    EXPECT_EQ(panel().titleBtn()->title(), "设置日期和时间");
    tapRow(*form, "code");
    robot().advance(1);
    EXPECT_FALSE(panel().isShown()) << "another row closes it";

    tapRow(*form, "odate");
    ASSERT_TRUE(panel().isShown());
    // The with-form bar below the rows, scrolled up above the panel.
    auto table = form->tableview();
    table->setContentOffset(table->maximumContentOffset());
    robot().advance(0.1);
    robot().tap(robot().findButton("审核"));
    robot().advance(1);
    EXPECT_FALSE(panel().isShown()) << "a button closes it";
    waitForReplies("doServiceByRecord");
    EXPECT_EQ(entryOf(*form, "odate"), (Value{{"value", "2014-05-06"}}));
    EXPECT_EQ(entryOf(*form, "ship"), (Value{{"value", "2014-05-06 14:30:00"}}));
}

}  // namespace
}  // namespace form_edit_test
