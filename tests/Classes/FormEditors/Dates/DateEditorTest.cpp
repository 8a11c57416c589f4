// The date panel on an edit form: what each field type stores and shows for each stored value,
// wheel turn and toolbar button; the wheels (leap years, a day past the month's end, the year
// wheel); the slide, a second opening, cancel, the row lifted above the panel, the keyboard, and
// a form that goes while the panel shows.
#include <gtest/gtest.h>

#include <utility>

#include "DateFormFixture.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Toolbar.h"
#include "Classes/MainUI/DKViewController.h"
#include "Platform/UI/TextField.h"

namespace form_dates_test {
namespace {

using Turns = std::vector<std::pair<int, int>>;  // wheel, row

TEST_F(DateFormTest, EachFieldTypeStoresAndShowsItsFormat) {
    struct Case {
        const char* name;
        const char* field;   // "d" date, "t" date and time
        const char* stored;  // the value the record holds
        std::vector<int> opensAt;
        Turns turns;
        const char* button;
        const char* value;  // stored afterwards, and shown
    } cases[] = {
        {"empty date: today", "d", "", rowsFor(2026, 3, 14), {}, "确定", "2026-03-14"},
        {"empty date and time: now, second 00", "t", "", rowsFor(2026, 3, 14, 10, 20), {}, "确定", "2026-03-14 10:20:00"},
        {"date", "d", "2014-05-06", rowsFor(2014, 5, 6), {}, "确定", "2014-05-06"},
        {"one-digit hour", "t", "2014-05-06 9:05:00", rowsFor(2014, 5, 6, 9, 5), {}, "确定", "2014-05-06 9:05:00"},
        {"two-digit hour from the server", "t", "2014-05-06 09:05:00", rowsFor(2014, 5, 6, 9, 5), {}, "确定",
         "2014-05-06 9:05:00"},
        {"afternoon", "t", "2014-05-06 14:30:59", rowsFor(2014, 5, 6, 14, 30), {}, "确定", "2014-05-06 14:30:00"},
        {"picked 9:05", "t", "", rowsFor(2026, 3, 14, 10, 20), {{3, 9}, {4, 5}}, "确定", "2026-03-14 9:05:00"},
        {"picked 14:30", "t", "2014-05-06 9:05:00", rowsFor(2014, 5, 6, 9, 5), {{3, 14}, {4, 30}}, "确定",
         "2014-05-06 14:30:00"},
        {"midnight", "t", "2014-05-06 0:00:00", rowsFor(2014, 5, 6, 0, 0), {}, "确定", "2014-05-06 0:00:00"},
        {"29 February of a leap year", "d", "2016-02-29", rowsFor(2016, 2, 29), {}, "确定", "2016-02-29"},
        {"picked year, month and day", "d", "", rowsFor(2026, 3, 14), {{0, 48}, {1, 11}, {2, 30}}, "确定",
         "2024-12-31"},
        {"31 January turned to April", "d", "2014-01-31", rowsFor(2014, 1, 31), {{1, 3}}, "确定", "2014-04-30"},
        {"31 January turned to February", "d", "2014-01-31", rowsFor(2014, 1, 31), {{1, 1}}, "确定", "2014-02-28"},
        {"31 January of a leap year turned to February", "d", "2016-01-31", rowsFor(2016, 1, 31), {{1, 1}}, "确定",
         "2016-02-29"},
        {"29 February, the year turned to one not leap", "d", "2016-02-29", rowsFor(2016, 2, 29), {{0, 39}}, "确定",
         "2015-02-28"},
        // Years the wheels do not hold: at now, as a value that does not read.
        {"a year before the wheel", "d", "1900-07-08", rowsFor(2026, 3, 14), {}, "确定", "2026-03-14"},
        {"a year after the wheel", "t", "2199-12-31 23:59:00", rowsFor(2026, 3, 14, 10, 20), {}, "确定",
         "2026-03-14 10:20:00"},
        {"a year of eight digits: cancel", "d", "99999999-06-15", rowsFor(2026, 3, 14), {}, "取消", "99999999-06-15"},
        {"the first and the last year the wheel holds", "d", "1976-01-01", rowsFor(1976, 1, 1), {{0, 99}}, "确定",
         "2075-01-01"},
        {"cancel keeps the value", "d", "2014-05-06", rowsFor(2014, 5, 6), {{1, 0}}, "取消", "2014-05-06"},
        {"cancel keeps an empty value", "t", "", rowsFor(2026, 3, 14, 10, 20), {{3, 1}}, "取消", ""},
        {"clear a date", "d", "2014-05-06", rowsFor(2014, 5, 6), {}, "清除", ""},
        {"clear a date and time", "t", "2014-05-06 9:05:00", rowsFor(2014, 5, 6, 9, 5), {}, "清除", ""},
        // Values that do not read: the wheels at now; the value stays until confirmed or cleared.
        {"not a date: cancel", "d", "明天", rowsFor(2026, 3, 14), {}, "取消", "明天"},
        {"no 29 February in 2015: cancel", "d", "2015-02-29", rowsFor(2026, 3, 14), {}, "取消", "2015-02-29"},
        {"no 29 February in 2015: confirm", "d", "2015-02-29", rowsFor(2026, 3, 14), {}, "确定", "2026-03-14"},
        {"a date and time in a date field", "d", "2014-05-06 9:05:00", rowsFor(2026, 3, 14), {}, "确定", "2026-03-14"},
        {"a date in a date-and-time field", "t", "2014-05-06", rowsFor(2026, 3, 14, 10, 20), {}, "确定",
         "2026-03-14 10:20:00"},
        {"hour 24", "t", "2014-05-06 24:00:00", rowsFor(2026, 3, 14, 10, 20), {}, "清除", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value data{{c.field, {{"value", c.stored}, {"lbl", c.stored}}}, {"x", {{"value", "其他"}}}};
        pushForm(data);
        const Value before = form_->record().formData()["data"];
        tapField(c.field);
        ASSERT_TRUE(panel().isShown());
        EXPECT_EQ(rows(), c.opensAt);
        for (auto [wheel, row] : c.turns) robot().pickRow(static_cast<std::size_t>(wheel), static_cast<std::size_t>(row));
        press(c.button);
        EXPECT_FALSE(panel().isShown());
        EXPECT_EQ(form_->valueOf(c.field), c.value);
        EXPECT_EQ(shownText(c.field), c.value);
        // The value alone (the old value's label goes with it): every other field as it was, no
        // "__" entry, no back-fill, no formula.
        const bool writes = std::string(c.button) != "取消" && !(std::string(c.button) == "清除" && !*c.stored);
        Value expected = before;
        if (writes) expected[c.field] = Value{{"value", c.value}};
        EXPECT_EQ(form_->record().formData()["data"], expected);
        std::vector<testing::FormWrite> written;
        if (writes) written.push_back({"field", c.field, Value{{"value", c.value}}});
        EXPECT_EQ(form_->writes, written) << "no back-fill, no formula";
        nav_->popViewController(false);
        robot().advance(1);
    }
}

TEST_F(DateFormTest, TheDayWheelHasTheDaysOfTheMonthInItsYear) {
    struct Case {
        const char* date;
        int days;
    } cases[] = {
        {"2024-02-10", 29}, {"2023-02-10", 28}, {"2000-02-10", 29}, {"2026-04-10", 30},
        {"2026-06-10", 30}, {"2026-09-10", 30}, {"2026-11-10", 30}, {"2026-12-10", 31}, {"2026-01-10", 31},
    };
    auto& w = wheels();
    for (int mode : {DKDatePicker::kDate, DKDatePicker::kDateAndTime}) {
        w.setMode(mode);
        for (const Case& c : cases) {
            w.setDate(*DateTimeSelectView::dateOf(c.date, 1));
            EXPECT_EQ(w.picker()->numberOfRowsInComponent(DKDatePicker::kDay), c.days) << c.date << " mode " << mode;
        }
    }
}

TEST_F(DateFormTest, TheWheelsOfEachMode) {
    auto& w = wheels();
    auto& p = *w.picker();
    EXPECT_EQ(w.localYear(), 1976);

    w.setMode(DKDatePicker::kDate);
    ASSERT_EQ(p.numberOfComponents(), 3);
    EXPECT_EQ(p.numberOfRowsInComponent(DKDatePicker::kYear), 100);
    EXPECT_EQ(p.titleForRow(0, DKDatePicker::kYear), "1976年");
    EXPECT_EQ(p.titleForRow(99, DKDatePicker::kYear), "2075年");
    EXPECT_EQ(p.titleForRow(11, DKDatePicker::kMonth), "12月");
    EXPECT_EQ(p.titleForRow(0, DKDatePicker::kDay), "1日");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p.widthForComponent(c), 98);

    w.setMode(DKDatePicker::kDateAndTime);
    ASSERT_EQ(p.numberOfComponents(), 5);
    EXPECT_EQ(p.titleForRow(50, DKDatePicker::kYear), "2026");
    EXPECT_EQ(p.numberOfRowsInComponent(DKDatePicker::kHour), 24);
    EXPECT_EQ(p.numberOfRowsInComponent(DKDatePicker::kMinute), 60);
    EXPECT_EQ(p.titleForRow(23, DKDatePicker::kHour), "23时");
    EXPECT_EQ(p.titleForRow(0, DKDatePicker::kMinute), "0分");
    EXPECT_EQ(p.widthForComponent(DKDatePicker::kYear), 66);
    for (int c = 1; c < 5; ++c) EXPECT_EQ(p.widthForComponent(c), 58);

    w.setMode(7);
    EXPECT_EQ(p.numberOfComponents(), 0);
    EXPECT_FALSE(w.date());
    EXPECT_EQ(w.valueText(), "");
}

// The panel slides up over 0.3 s to the foot of the client view with the title bar switched off;
// a second date row retitles it where it stands; "取消" slides it away, and it counts as shown
// until the slide has ended.
TEST_F(DateFormTest, ThePanelSlidesUpRetitlesInPlaceAndSlidesAway) {
    pushForm(Value{{"d", {{"value", "2014-05-06"}}}, {"t", {{"value", "2014-05-06 9:05:00"}}}});
    auto client = form_->clientView();
    robot().selectRow(0, static_cast<std::size_t>(rowOf("d")));
    ASSERT_TRUE(panel().isShown());
    EXPECT_EQ(panel().superview(), client);
    robot().advance(0.4);
    const ui::Rect shown = panel().frame();
    EXPECT_EQ(shown, (ui::Rect{0, client->bounds().height() - DateTimeSelectView::kHeight, client->bounds().width(),
                               DateTimeSelectView::kHeight}));
    EXPECT_EQ(panel().toolBar()->frame(), (ui::Rect{0, 0, client->bounds().width(), 28}));
    EXPECT_EQ(panel().datePicker()->frame(), (ui::Rect{0, 28, client->bounds().width(), 216}));
    std::vector<std::string> titles;
    for (const auto& item : panel().toolBar()->items())
        if (!item->isSpace()) titles.push_back(item->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"取消", "清除", "设置日期", "确定"}));
    EXPECT_FALSE(form_->navigationBar()->isUserInteractionEnabled());

    robot().selectRow(0, static_cast<std::size_t>(rowOf("t")));
    EXPECT_EQ(panel().titleBtn()->title(), "设置日期和时间");
    EXPECT_EQ(panel().frame(), shown) << "no second slide";
    EXPECT_EQ(rows(), rowsFor(2014, 5, 6, 9, 5));

    robot().pressBarItem("取消");
    robot().advance(0.2);
    EXPECT_TRUE(panel().isShown()) << "shown until the slide ends";
    robot().advance(0.2);
    EXPECT_FALSE(panel().isShown());
    EXPECT_EQ(panel().superview(), nullptr);
    EXPECT_TRUE(form_->navigationBar()->isUserInteractionEnabled());
    EXPECT_EQ(form_->valueOf("t"), "2014-05-06 9:05:00");
}

// A row near the foot of a long form ends above the panel, and the table gets its foot back when
// the panel goes.
// Lifted above the panel, the rows come back down when it goes: a form shorter than its screen
// (the first rows under the title bar) as well as a longer one.
TEST_F(DateFormTest, TheRowIsLiftedAboveThePanel) {
    for (const int fillers : {9, 6}) {
        pushForm(Value::object(), fillers);
        auto table = form_->tableview();
        auto client = form_->clientView();
        const ui::EdgeInsets inset = table->contentInset();
        const ui::Point offset = table->contentOffset();
        const double panelTop = client->bounds().height() - DateTimeSelectView::kHeight;
        for (const char* field : {"d", "t"}) {
            SCOPED_TRACE(std::to_string(fillers) + " rows before " + field);
            tapField(field);
            const ui::Rect row = table->rectForRowAtIndexPath(ui::IndexPath::forRow(rowOf(field), 0));
            const ui::Rect inClient = table->convertRectTo(row, client.get());
            EXPECT_LE(inClient.maxY(), panelTop + 0.5);
            EXPECT_GE(inClient.minY(), 0);
            press("取消");
            EXPECT_EQ(table->contentInset(), inset);
            EXPECT_EQ(table->contentOffset(), table->clampedOffset(table->contentOffset()))
                << "scrolled no further than the table's end";
            if (fillers == 6) {
                EXPECT_EQ(table->contentOffset(), offset) << "the whole form shows again";
            }
        }
        DateTimeSelectView::resetInstanceForTesting();
        robot().advance(1);
    }
}

TEST_F(DateFormTest, TheKeyboardClosesThePanelUnchanged) {
    pushForm(Value{{"d", {{"value", "2014-05-06"}}}});
    tapField("d");
    robot().pickRow(1, 0);
    // A field of the form takes the keyboard.
    auto field = ui::TextField::create(ui::Rect{10, 70, 200, 30});
    form_->clientView()->addSubview(field);
    robot().tap(field);
    robot().advance(1);
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_FALSE(panel().isShown());
    EXPECT_EQ(form_->valueOf("d"), "2014-05-06");
    EXPECT_TRUE(form_->writes.empty());
}

// The form goes while the panel shows: nothing is written anywhere, and the next form's date
// opens the panel over that form.
TEST_F(DateFormTest, AFormThatGoesWhileThePanelShowsTakesItsStateAlong) {
    pushForm(Value{{"d", {{"value", "2014-05-06"}}}});
    tapField("d");
    std::weak_ptr<DateForm> gone = form_;
    form_.reset();
    nav_->popViewController(false);
    robot().advance(1);
    EXPECT_TRUE(gone.expired());
    panel().selectAction();
    robot().advance(1);

    pushForm(Value{{"d", {{"value", "2015-06-07"}}}});
    tapField("d");
    EXPECT_TRUE(panel().isShown());
    EXPECT_EQ(panel().superview(), form_->clientView());
    EXPECT_EQ(rows(), rowsFor(2015, 6, 7));
    press("确定");
    EXPECT_EQ(form_->valueOf("d"), "2015-06-07");
}

// A read-only date row opens nothing.
// The wheels as a person turns them in the window: a drag, a drag of a wheel notch's length,
// and a click on a row.
TEST_F(DateFormTest, TheWheelsTurnUnderTheFingerAndTheClickedRowIsTaken) {
    pushForm(Value{{"d", {{"value", "2014-05-06"}}}});
    tapField("d");
    ASSERT_TRUE(panel().isShown());
    auto wheels = robot().findAllPath("DateTimeSelectView/PickerView/PickerWheel");
    ASSERT_EQ(wheels.size(), 3u);
    robot().drag(wheels[1], 0, -64);  // the month two rows on
    robot().drag(wheels[0], 0, -40);  // the year one row on
    const ui::Rect day = robot().visibleRect(*wheels[2]);
    robot().tapAt(ui::Point{day.midX(), day.midY() + 32});  // the row below the day shown
    robot().advance(1);
    EXPECT_EQ(rows(), rowsFor(2015, 7, 7));
    press("确定");
    EXPECT_EQ(form_->valueOf("d"), "2015-07-07");
}

TEST_F(DateFormTest, AReadOnlyDateRowOpensNothing) {
    pushForm(Value{{"d", {{"value", "2014-05-06"}, {"r", true}}}});
    tapField("d");
    EXPECT_FALSE(panel().isShown());
}

}  // namespace
}  // namespace form_dates_test
