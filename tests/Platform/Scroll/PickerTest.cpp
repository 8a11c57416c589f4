#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/DatePicker.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PickerView.h"

using namespace ui;

namespace {

// ---- wheels ----

struct Wheels : PickerViewDataSource, PickerViewDelegate {
    std::vector<int> rows{10, 5};
    bool customViews = false;
    std::vector<std::string> picks;
    std::vector<View*> reusedViews;
    std::vector<View*> givenViews;

    int numberOfComponentsInPickerView(PickerView&) override { return static_cast<int>(rows.size()); }
    int pickerView_numberOfRowsInComponent(PickerView&, int c) override { return rows.at(static_cast<std::size_t>(c)); }
    std::optional<std::string> pickerView_titleForRow_forComponent(PickerView&, int row, int c) override {
        return std::to_string(c) + ":" + std::to_string(row);
    }
    std::shared_ptr<View> pickerView_viewForRow_forComponent_reusingView(PickerView&, int row, int,
                                                                       std::shared_ptr<View> reusing) override {
        if (!customViews) return nullptr;
        if (reusing) reusedViews.push_back(reusing.get());
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (!label) {
            label = Label::create(Rect{7, 0, 292, 50});
            givenViews.push_back(label.get());
        }
        label->setText("row " + std::to_string(row));
        return label;
    }
    void pickerView_didSelectRow_inComponent(PickerView&, int row, int c) override {
        picks.push_back(std::to_string(c) + ":" + std::to_string(row));
    }
};

struct PickerFixture : ::testing::Test {
    std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
    std::shared_ptr<PickerView> picker = PickerView::create(Rect{0, 0, 320, 216});
    void SetUp() override {
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
    }
};

TEST_F(PickerFixture, OnlyTheUsersPickTellsTheDelegate) {
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow(4, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    EXPECT_TRUE(wheels->picks.empty());

    EXPECT_TRUE(picker->pickRow(3, 1));
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_EQ(wheels->picks, (std::vector<std::string>{"1:3"}));
    EXPECT_EQ(picker->viewForRow(3, 1)->text(), "1:3");

    // rows and components that do not exist are neither selected nor reported
    EXPECT_FALSE(picker->pickRow(5, 1));
    EXPECT_FALSE(picker->pickRow(-1, 0));
    EXPECT_FALSE(picker->pickRow(0, 2));
    EXPECT_EQ(wheels->picks.size(), 1u);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_EQ(picker->selectedRowInComponent(2), -1);
}

TEST_F(PickerFixture, SelectionStaysWithinTheRowsAcrossReloads) {
    picker->selectRow(99, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 9);
    wheels->rows = {3, 0};
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 5);  // not reloaded yet
    picker->reloadAllComponents();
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

    picker->pickRow(11, 0);
    EXPECT_FALSE(wheels->reusedViews.empty());
    for (View* v : wheels->reusedViews)
        EXPECT_NE(std::find(wheels->givenViews.begin(), wheels->givenViews.end(), v), wheels->givenViews.end());
    EXPECT_EQ(picker->viewForRow(11, 0)->text(), "row 11");
    EXPECT_EQ(picker->viewForRow(0, 0), nullptr);
    // the selected row sits in the middle of the wheel
    Rect f = picker->viewForRow(11, 0)->frame();
    EXPECT_DOUBLE_EQ(f.midY(), 108);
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
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

struct DateFixture : ::testing::Test {
    std::shared_ptr<DatePicker> picker = DatePicker::create();
    int changes = 0;
    void SetUp() override {
        picker->addAction(ControlEvent::ValueChanged, [this](Control&) { ++changes; });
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
        picker->setDate(local(2024, 3, 10, 12, 0, 0));
        picker->setDate(c.in);
        EXPECT_EQ(picker->date(), c.out);
        picker->setDate(local(2024, 3, 10, 12, 0, 0));
        picker->pickDate(c.in);
        EXPECT_EQ(picker->date(), c.out);
    }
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
    EXPECT_EQ(picker->date(), local(2024, 3, 10, 10, 30, 0));
    EXPECT_EQ(changes, 1);
    picker->pickDate(local(2024, 3, 10, 10, 44, 59));  // the same step
    EXPECT_EQ(changes, 1);

    picker->setDatePickerMode(DatePickerMode::CountDownTimer);
    picker->pickCountDownDuration(50 * 60 + 20);
    EXPECT_EQ(picker->countDownDuration(), 45 * 60);
    picker->pickCountDownDuration(48 * 3600);
    EXPECT_EQ(picker->countDownDuration(), 23 * 3600 + 45 * 60);
    EXPECT_EQ(changes, 3);
}

}  // namespace
