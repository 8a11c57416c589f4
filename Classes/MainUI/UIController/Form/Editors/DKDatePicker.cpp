/*
 * A year-month-day wheel picker, with hour and minute wheels in date-and-time mode: a view
 * wrapping a picker view that is its own data source and delegate. The year wheel shows kYearRows
 * years from localYear_, set kYearsBefore years before the year at construction. The day wheel's
 * count follows curYear_ and curMonth_, which the year and month wheels update. It must be built
 * through initWithFrame, which attaches the wheels and selects the current date. The value is read
 * back from the selected rows, and modes other than kDate and kDateAndTime show no wheels and give
 * no value.
 */
#include "Classes/MainUI/UIController/Form/Editors/DKDatePicker.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kDateWheelWidth = 98;
constexpr double kYearWheelWidthWithTime = 66;
constexpr double kWheelWidthWithTime = 58;

std::string format(const char* pattern, int n) {
    // snprintf truncates anything longer than the 16-byte buffer.
    char buf[16];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

}  // namespace

DKDatePicker::DKDatePicker(ui::Rect frame) : ui::View(frame), date_(base::Clock::now()) {
    const base::DateComponents now = base::dateComponents(date_);
    curMonth_ = now.month;
    curYear_ = now.year;
    localYear_ = now.year - kYearsBefore;
    picker_ = ui::PickerView::create(ui::Rect{0, 0, frame.width(), frame.height()});
    picker_->setShowsSelectionIndicator(true);
}

std::shared_ptr<DKDatePicker> DKDatePicker::initWithFrame(ui::Rect frame) {
    auto self = std::make_shared<DKDatePicker>(frame);
    // Added once the view is owned: a subview added in the constructor would not know its
    // superview, and touches would never find the wheels.
    self->addSubview(self->picker_);
    self->picker_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    self->picker_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    self->setDate(self->date_);
    return self;
}

void DKDatePicker::describeState(std::map<std::string, std::string>& out) const {
    ui::View::describeState(out);
    // A mode other than the two known ones is shown as its number.
    out["mode"] = mode_ == kDateAndTime ? "dateAndTime" : mode_ == kDate ? "date" : std::to_string(mode_);
    out["value"] = valueText();
}

// The picker is kept filling the view's bounds.
void DKDatePicker::layoutSubviews() { picker_->setFrame(bounds()); }

void DKDatePicker::setMode(int mode) {
    mode_ = mode;
    picker_->reloadAllComponents();
}

// A wheel without a selection reports a negative row; it is read as row 0.
int DKDatePicker::selected(int component) const { return std::max(0, picker_->selectedRowInComponent(component)); }

void DKDatePicker::reloadDays() {
    // Example: going from a 31-day month with day row 30 to a 30-day month selects row 29 before
    // the reload, so the day stays valid.
    const int last = base::daysInMonth(curYear_, curMonth_) - 1;
    if (selected(kDay) > last) picker_->selectRow(last, kDay, false);
    picker_->reloadComponent(kDay);
}

bool DKDatePicker::shows(base::TimePoint date) const {
    const int year = base::dateComponents(date).year;
    return year >= localYear_ && year < localYear_ + kYearRows;
}

void DKDatePicker::setDate(base::TimePoint date) {
    const base::DateComponents c = base::dateComponents(date);
    date_ = date;
    // A year outside the wheel's range is clamped to the first or last row; for example,
    // localYear_ + kYearRows + 2 selects the last row.
    const int yearRow = std::clamp(c.year - localYear_, 0, kYearRows - 1);
    curYear_ = localYear_ + yearRow;
    curMonth_ = c.month;
    // The month and year are set before the day wheel reloads so it has the new month's day count
    // when its row is selected.
    picker_->reloadComponent(kDay);
    picker_->selectRow(yearRow, kYear, false);
    picker_->selectRow(c.month - 1, kMonth, false);
    picker_->selectRow(c.day - 1, kDay, false);
    if (mode_ == kDateAndTime) {
        picker_->selectRow(c.hour, kHour, false);
        picker_->selectRow(c.minute, kMinute, false);
    }
}

base::DateComponents DKDatePicker::components() const {
    base::DateComponents c;
    c.year = localYear_ + selected(kYear);
    c.month = selected(kMonth) + 1;
    c.day = selected(kDay) + 1;
    // The second is never set here, and hour and minute come only from the time wheels.
    if (mode_ == kDateAndTime) {
        c.hour = selected(kHour);
        c.minute = selected(kMinute);
    }
    return c;
}

std::optional<base::TimePoint> DKDatePicker::date() const {
    if (mode_ != kDate && mode_ != kDateAndTime) return std::nullopt;
    return base::dateFromComponents(components());
}

std::string DKDatePicker::valueText() const {
    if (mode_ != kDate && mode_ != kDateAndTime) return {};
    return textOf(components(), mode_ == kDateAndTime);
}

std::string DKDatePicker::textOf(const base::DateComponents& c, bool withTime) {
    char buf[48];
    // The hour is unpadded and the minute and second padded, so hour 9, minute 5, second 0 gives
    // 9:05:00.
    if (withTime)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buf;
}

// ---- the wheels ----

int DKDatePicker::numberOfComponentsInPickerView(ui::PickerView&) {
    // Three wheels (year, month, day) for a date, five with hour and minute; any other mode has
    // none.
    return mode_ == kDate ? 3 : mode_ == kDateAndTime ? 5 : 0;
}

int DKDatePicker::pickerView_numberOfRowsInComponent(ui::PickerView&, int component) {
    switch (component) {
        case kYear: return kYearRows;
        case kMonth: return 12;
        case kDay: return base::daysInMonth(curYear_, curMonth_);
        case kHour: return 24;
        case kMinute: return 60;
        default: return 0;
    }
}

std::optional<std::string> DKDatePicker::pickerView_titleForRow_forComponent(ui::PickerView&, int row, int component) {
    switch (component) {
        // The year gets the 年 suffix only in date mode, where the wheels are wider.
        case kYear: return format(mode_ == kDate ? "%d年" : "%d", localYear_ + row);
        case kMonth: return format("%d月", row + 1);
        case kDay: return format("%d日", row + 1);
        case kHour: return format("%d时", row);
        case kMinute: return format("%d分", row);
        default: return std::nullopt;
    }
}

std::optional<double> DKDatePicker::pickerView_widthForComponent(ui::PickerView&, int component) {
    // In date mode every wheel is equally wide; with time, the year wheel is wider than the other
    // four.
    if (mode_ == kDate) return kDateWheelWidth;
    return component == kYear ? kYearWheelWidthWithTime : kWheelWidthWithTime;
}

void DKDatePicker::pickerView_didSelectRow_inComponent(ui::PickerView&, int row, int component) {
    // The days follow the month and, for February, the year.
    if (component == kMonth) curMonth_ = row + 1;
    else if (component == kYear) curYear_ = localYear_ + row;
    else return;
    // reloadDays keeps the selected day within the new month's length.
    reloadDays();
}
