/*
 * Tests the picker and the date picker. Wheels serves as both data source and delegate. It
 * supplies row counts, titles, optional custom row views and row heights, and logs every row the
 * picker reports as picked. The log tells programmatic selection (selectRow, silent) apart from
 * user picks (pickRow, clicks, drags). The hand-turned tests put the picker at the foot of a
 * window on a virtual run-loop clock and drive it with drags and clicks. They then advance the
 * clock so momentum and settling finish deterministically. The date picker tests check clamping to
 * a minimum and maximum, rounding to the minute interval and the count-down duration, and when
 * value-changed actions fire.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/DatePicker.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Window.h"

using namespace ui;

namespace {

// ---- wheels ----

struct Wheels : PickerViewDataSource, PickerViewDelegate {
    // Row counts per component, read by the callbacks below. Tests change it and then reload.
    std::vector<int> rows{10, 5};
    // With this empty, the tests expect the picker's own row height of 32 points.
    std::optional<double> rowHeight;
    bool customViews = false;
    std::vector<std::string> picks;
    // Addresses of views the picker handed back for reuse (reusedViews) and of views this object
    // created (givenViews), so a test can check that every reused view is one made here.
    std::vector<View*> reusedViews;
    std::vector<View*> givenViews;

    int numberOfComponentsInPickerView(PickerView&) override { return static_cast<int>(rows.size()); }
    // at() throws for a component beyond rows rather than reading past the end.
    int pickerView_numberOfRowsInComponent(PickerView&, int c) override { return rows.at(static_cast<std::size_t>(c)); }
    std::optional<std::string> pickerView_titleForRow_forComponent(PickerView&, int row, int c) override {
        return std::to_string(c) + ":" + std::to_string(row);
    }
    std::shared_ptr<View> pickerView_viewForRow_forComponent_reusingView(PickerView&, int row, int,
                                                                       std::shared_ptr<View> reusing) override {
        // Returning nullptr leaves the picker to show the title instead, as the first test sees
        // with the text "1:3".
        if (!customViews) return nullptr;
        if (reusing) reusedViews.push_back(reusing.get());
        // A reused view that is not a Label is ignored and a fresh label is made. The picker keeps
        // its x of 7, as the reuse test checks.
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (!label) {
            label = Label::create(Rect{7, 0, 292, 50});
            givenViews.push_back(label.get());
        }
        label->setText("row " + std::to_string(row));
        return label;
    }
    std::optional<double> pickerView_rowHeightForComponent(PickerView&, int) override { return rowHeight; }
    void pickerView_didSelectRow_inComponent(PickerView&, int row, int c) override {
        picks.push_back(std::to_string(c) + ":" + std::to_string(row));
    }
};

struct PickerFixture : ::testing::Test {
    std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
    // The picker is 216 points tall, so the wheel's middle is at y = 108.
    std::shared_ptr<PickerView> picker = PickerView::create(Rect{0, 0, 320, 216});
    void SetUp() override {
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
    }
};

TEST_F(PickerFixture, OnlyTheUsersPickTellsTheDelegate) {
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // selectRow changes the selection without telling the delegate, even when animated.
    picker->selectRow(4, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    EXPECT_TRUE(wheels->picks.empty());

    EXPECT_TRUE(picker->pickRow(3, 1));
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_EQ(wheels->picks, (std::vector<std::string>{"1:3"}));
    // Without custom views, the row view shows the data source's title.
    EXPECT_EQ(picker->viewForRow(3, 1)->text(), "1:3");

    // rows and components that do not exist are neither selected nor reported
    EXPECT_FALSE(picker->pickRow(5, 1));
    EXPECT_FALSE(picker->pickRow(-1, 0));
    EXPECT_FALSE(picker->pickRow(0, 2));
    EXPECT_EQ(wheels->picks.size(), 1u);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    // A component that does not exist reports -1.
    EXPECT_EQ(picker->selectedRowInComponent(2), -1);
}

TEST_F(PickerFixture, SelectionStaysWithinTheRowsAcrossReloads) {
    picker->selectRow(99, 0, false);
    // A row past the end clamps to the last one: 99 becomes 9 with 10 rows.
    EXPECT_EQ(picker->selectedRowInComponent(0), 9);
    wheels->rows = {3, 0};
    picker->reloadComponent(0);
    // Reloading component 0 with 3 rows pulls the selection from 9 down to the new last row, 2.
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 5);  // not reloaded yet
    picker->reloadAllComponents();
    // A component with no rows has no selection (-1) and cannot be picked.
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_FALSE(picker->pickRow(0, 1));
}

TEST_F(PickerFixture, RowViewsThatScrollAwayAreOfferedBackForReuse) {
    wheels->customViews = true;
    wheels->rows = {12};
    picker->reloadAllComponents();
    std::size_t firstBatch = wheels->givenViews.size();
    ASSERT_GT(firstBatch, 0u);
    EXPECT_EQ(picker->viewForRow(0, 0)->frame().x(), 7);  // the delegate's own x is kept

    // Picking the last of 12 rows scrolls the wheel, so early row views leave and are offered back
    // through the reusing argument.
    picker->pickRow(11, 0);
    EXPECT_FALSE(wheels->reusedViews.empty());
    for (View* v : wheels->reusedViews)
        EXPECT_NE(std::find(wheels->givenViews.begin(), wheels->givenViews.end(), v), wheels->givenViews.end());
    EXPECT_EQ(picker->viewForRow(11, 0)->text(), "row 11");
    // Row 0 is out of sight, so it has no view.
    EXPECT_EQ(picker->viewForRow(0, 0), nullptr);
    // the selected row sits in the middle of the wheel
    auto row = picker->viewForRow(11, 0);
    Rect f = picker->convertRectFrom(row->frame(), row->superview().get());
    // 216 / 2 = 108, the wheel's middle.
    EXPECT_DOUBLE_EQ(f.midY(), 108);
}

// ---- turned by hand in a window ----

// A picker at the foot of a window, turned through the window as the desktop front end turns it:
// a drag (a wheel notch is a drag of 40 points without speed) and a click.
struct HandFixture : PickerFixture {
    base::RunLoop& loop = base::RunLoop::main();
    std::shared_ptr<Window> window = Window::create(Rect{0, 0, 320, 568});
    // 568 - 216 = 352, so the picker sits flush with the window's bottom.
    static constexpr double kTop = 352;  // the picker's top in the window

    void SetUp() override {
        // The loop is reset and switched to its virtual clock before the picker is set up. From
        // then on, only loop.advance moves momentum and settling forward.
        loop.reset();
        loop.setVirtualClock(true);
        PickerFixture::SetUp();
        // 30 rows give the drag cases room to coast.
        wheels->rows = {30, 5};
        picker->setFrame(Rect{0, kTop, 320, 216});
        window->addSubview(picker);
        window->layoutIfNeeded();
    }
    void TearDown() override { loop.reset(); }

    // The x in the middle of component c's wheel (two wheels of 160 points).
    static double wheelX(int c) { return 80 + 160 * c; }
    // A finger on component c's wheel moves by dy in even steps and lifts with the content moving
    // at `speed` points a second (0: it came to rest first).
    void drag(int c, double dy, double speed = 0) {
        // The finger starts on the middle row, at kTop + 108 in window coordinates.
        const Point start{wheelX(c), kTop + 108};
        ASSERT_TRUE(window->beginDrag(start));
        // Five moves of dy / 5 each, for example -8 points per step for a -40 notch.
        for (int i = 1; i <= 5; ++i) window->dragTo(Point{start.x, start.y + dy * i / 5});
        // The second point is the content's velocity at release. A speed of 0 means no momentum.
        window->endDrag(Point{start.x, start.y + dy}, Point{0, speed});
    }
    // The middle of the row's view, in the picker.
    double rowMiddle(int row, int c) {
        auto view = picker->viewForRow(row, c);
        // -1 marks a row with no view, which can never equal 108.
        if (!view) return -1;
        return picker->convertRectFrom(view->frame(), view->superview().get()).midY();
    }
};

struct TurnCase {
    const char* name;
    std::optional<double> rowHeight;
    int from;
    double fingerDy;  // negative: up, towards later rows
    double speed;     // of the content at release, points a second
    int restsOn;
    friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
};

class HandTurn : public HandFixture, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(HandTurn, TheWheelComesToRestOnARowInTheMiddleAndOnlyThenTellsTheDelegate) {
    const TurnCase& c = GetParam();
    wheels->rowHeight = c.rowHeight;
    picker->reloadAllComponents();
    picker->selectRow(c.from, 0, false);
    drag(0, c.fingerDy, c.speed);
    // The check is skipped only when the wheel ends where it started with no momentum, the
    // short-nudge case. In every other case the selection must neither be reported nor move before
    // the clock advances.
    if (c.restsOn != c.from || c.speed != 0) {
        EXPECT_TRUE(wheels->picks.empty()) << "told while the wheel still turns";
        EXPECT_EQ(picker->selectedRowInComponent(0), c.from);
    }
    loop.advance(1.5);  // momentum runs on the loop's clock, and a wheel soon stands still
    EXPECT_EQ(picker->selectedRowInComponent(0), c.restsOn);
    // Exactly one report, for the resting row, even in the nudge case where the row did not
    // change.
    EXPECT_EQ(wheels->picks, (std::vector<std::string>{"0:" + std::to_string(c.restsOn)}));
    EXPECT_DOUBLE_EQ(rowMiddle(c.restsOn, 0), 108) << "the row rests in the middle";
    EXPECT_EQ(picker->selectedRowInComponent(1), 0) << "the other wheel stays";
    // No timers remain, so the settling animation has finished.
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

// With the default 32-point rows, a -40 notch is 1.25 rows and rounds to one row on. On 50-point
// rows it is 0.8 rows and still rounds to one. A -12 nudge is 0.375 rows and falls back; -100 is
// 3.125 rows and rests on 3. The first flick's 238 points are 7.44 rows, so it rests on row 7. The
// flick from 25 would pass row 29, the last of 30, and stops there. A +150 drag from row 1 goes
// before row 0 and springs back to it.
INSTANTIATE_TEST_SUITE_P(
    Table, HandTurn,
    ::testing::Values(TurnCase{"a wheel notch down turns one row on", std::nullopt, 3, -40, 0, 4},
                      TurnCase{"a wheel notch up turns one row back", std::nullopt, 3, 40, 0, 2},
                      TurnCase{"a notch on tall rows still turns one row", 50.0, 3, -40, 0, 4},
                      TurnCase{"a short nudge falls back to its row", std::nullopt, 3, -12, 0, 3},
                      TurnCase{"a slow drag of three rows", std::nullopt, 0, -100, 0, 3},
                      // At the fast rate 2000 points a second coast 0.99 / 0.01 / 1000 * 2000 = 198
                      // points on: 238 points in all, nearest to row 7.
                      TurnCase{"a flick coasts on and settles on a row", std::nullopt, 0, -40, 2000, 7},
                      TurnCase{"a flick past the last row stops there", std::nullopt, 25, -40, 3000, 29},
                      TurnCase{"dragged before the first row it springs back", std::nullopt, 1, 150, 0, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case name becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(HandFixture, AClickOnARowTurnsTheWheelToIt) {
    // With row 0 in the middle, 2 * 32 points below the middle is the centre of row 2.
    window->tapAt(Point{wheelX(0), kTop + 108 + 2 * 32});  // two rows below the middle
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    // 32 + 5 points below the middle is still inside row 1, which spans 16 to 48 points below the
    // middle.
    window->tapAt(Point{wheelX(1), kTop + 108 + 32 + 5});
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    window->tapAt(Point{wheelX(0), kTop + 108 - 32});  // back up one
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_EQ(wheels->picks, (std::vector<std::string>{"0:2", "1:1", "0:1"}));
    EXPECT_DOUBLE_EQ(rowMiddle(1, 0), 108);
    // Above the first row there is nothing to turn to.
    window->tapAt(Point{wheelX(0), kTop + 5});
    // With row 1 centred, row 0 spans 60 to 92 in the picker, so y = 5 hits no row and nothing is
    // reported.
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_EQ(wheels->picks.size(), 3u);
}

TEST_F(HandFixture, APickWhileTheWheelCoastsStopsItOnThePickedRow) {
    drag(0, -40, 1000);
    // The pick comes 0.05 s into the coast and takes over. Five seconds later only the picked row
    // has been reported.
    loop.advance(0.05);
    ASSERT_TRUE(picker->pickRow(20, 0));
    loop.advance(5);
    EXPECT_EQ(picker->selectedRowInComponent(0), 20);
    EXPECT_EQ(wheels->picks, (std::vector<std::string>{"0:20"}));
    EXPECT_DOUBLE_EQ(rowMiddle(20, 0), 108);
}

TEST_F(HandFixture, TheSelectionBandLiesAcrossTheMiddleRow) {
    // The band is one row tall and centred on 108: 108 - 32 / 2 = 92, and with 50-point rows 108 -
    // 25 = 83.
    EXPECT_EQ(picker->selectionIndicatorRect(), (Rect{0, 92, 320, 32}));
    wheels->rowHeight = 50;
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectionIndicatorRect(), (Rect{0, 83, 320, 50}));
}

// ---- date picker ----

// A local wall-clock time.
std::chrono::system_clock::time_point local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A value of -1 lets mktime decide daylight saving for that date, so each call gives the named
    // wall-clock time in the local zone.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

struct DateFixture : ::testing::Test {
    std::shared_ptr<DatePicker> picker = DatePicker::create();
    int changes = 0;
    void SetUp() override {
        picker->addAction(ControlEvent::ValueChanged, [this](Control&) { ++changes; });
        // The range is all of March 2024 up to 23:59 on the last day, and the date starts at noon
        // on the 10th.
        picker->setMinimumDate(local(2024, 3, 1, 0, 0, 0));
        picker->setMaximumDate(local(2024, 3, 31, 23, 59, 0));
        picker->setDate(local(2024, 3, 10, 12, 0, 0));
    }
};

struct ClampCase {
    std::chrono::system_clock::time_point in, out;
};

TEST_F(DateFixture, DatesOutsideTheRangeAreClampedWhetherSetOrPicked) {
    const ClampCase cases[] = {
        {local(2023, 12, 31, 9, 0, 0), local(2024, 3, 1, 0, 0, 0)},
        {local(2024, 3, 15, 8, 30, 0), local(2024, 3, 15, 8, 30, 0)},
        {local(2024, 4, 2, 0, 0, 0), local(2024, 3, 31, 23, 59, 0)},
    };
    for (const auto& c : cases) {
        // Each case starts from noon on the 10th, so each case's expected date differs from the
        // starting date.
        picker->setDate(local(2024, 3, 10, 12, 0, 0));
        picker->setDate(c.in);
        EXPECT_EQ(picker->date(), c.out);
        picker->setDate(local(2024, 3, 10, 12, 0, 0));
        picker->pickDate(c.in);
        EXPECT_EQ(picker->date(), c.out);
    }
    // The three picks each moved the date. The setDate calls sent nothing.
    EXPECT_EQ(changes, 3);  // picks only
    // a new minimum pulls the date along, silently
    picker->setDate(local(2024, 3, 10, 12, 0, 0));
    picker->setMinimumDate(local(2024, 3, 20, 0, 0, 0));
    EXPECT_EQ(picker->date(), local(2024, 3, 20, 0, 0, 0));
    EXPECT_EQ(changes, 3);
}

TEST_F(DateFixture, PickedTimesLandOnTheMinuteWheelAndUnchangedPicksSendNothing) {
    picker->setMinuteInterval(15);
    picker->setMinuteInterval(7);  // not a divisor of 60: ignored
    EXPECT_EQ(picker->minuteInterval(), 15);
    picker->pickDate(local(2024, 3, 10, 10, 37, 45));
    // With a 15-minute interval, 10:37:45 drops to 10:30:00, the start of its step.
    EXPECT_EQ(picker->date(), local(2024, 3, 10, 10, 30, 0));
    EXPECT_EQ(changes, 1);
    picker->pickDate(local(2024, 3, 10, 10, 44, 59));  // the same step
    // 10:44:59 falls in the same 10:30 step, so the date stays and no action fires.
    EXPECT_EQ(changes, 1);

    picker->setDatePickerMode(DatePickerMode::CountDownTimer);
    picker->pickCountDownDuration(50 * 60 + 20);
    // 3020 seconds drop to 45 minutes, the last whole 15-minute step.
    EXPECT_EQ(picker->countDownDuration(), 45 * 60);
    picker->pickCountDownDuration(48 * 3600);
    // 48 hours comes out as 23 h 45 min.
    EXPECT_EQ(picker->countDownDuration(), 23 * 3600 + 45 * 60);
    // Both count-down picks changed the value, bringing the total to three.
    EXPECT_EQ(changes, 3);
}

}  // namespace
