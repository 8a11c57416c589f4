#pragma once
// DKDatePicker: the wheels of the date panel, our own rows over a picker view: year, month and
// day in date mode, and hour and minute beside them in date-and-time mode. The year wheel holds
// the hundred years around the year the picker was made in; the day wheel offers the days of the
// chosen month in the chosen year (29 in February of a leap year), and a day past the end of the
// month a turn leads to comes back to the month's last day.
//
// The value is read from the wheel rows themselves (components, valueText), never by parsing a
// composed text back, so it cannot be lost to a time-zone gap; `date` is the same rows as a time.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Date.h"
#include "Platform/UI/PickerView.h"

class DKDatePicker : public ui::View, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    enum Mode { kDate = 0, kDateAndTime = 1 };
    enum Component { kYear = 0, kMonth = 1, kDay = 2, kHour = 3, kMinute = 4 };
    static constexpr int kYearRows = 100;
    static constexpr int kYearsBefore = 50;

    explicit DKDatePicker(ui::Rect frame);
    static std::shared_ptr<DKDatePicker> initWithFrame(ui::Rect frame);
    std::string className() const override { return "DKDatePicker"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    const std::shared_ptr<ui::PickerView>& picker() const { return picker_; }
    int mode() const { return mode_; }
    // Stores the mode and reloads every wheel.
    void setMode(int mode);
    // The year of the year wheel's first row: the year of creation less fifty.
    int localYear() const { return localYear_; }

    // Whether the year wheel holds the year of `date`.
    bool shows(base::TimePoint date) const;
    // Turns the wheels (without telling anyone) to `date`, one they show: a year outside the
    // wheel would go to its first or last row.
    void setDate(base::TimePoint date);
    // The selected rows as a local time (second 0, midnight in date mode); nothing in another
    // mode or for a time the local zone skips.
    std::optional<base::TimePoint> date() const;
    // The selected rows (second 0; hour and minute 0 in date mode).
    base::DateComponents components() const;
    // The stored text of the selected rows (textOf); "" in another mode.
    std::string valueText() const;
    // The stored text of a date: "%04d-%02d-%02d", with " %d:%02d:%02d" (hour without a leading
    // zero) after it for a date and time.
    static std::string textOf(const base::DateComponents& c, bool withTime);

    // ---- the wheels ----
    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int pickerView_numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::optional<std::string> pickerView_titleForRow_forComponent(ui::PickerView& picker, int row,
                                                                   int component) override;
    std::optional<double> pickerView_widthForComponent(ui::PickerView& picker, int component) override;
    void pickerView_didSelectRow_inComponent(ui::PickerView& picker, int row, int component) override;

    void layoutSubviews() override;

private:
    int selected(int component) const;
    // The day wheel offers the days of curMonth_ in curYear_; the selected day stays within them.
    void reloadDays();

    std::shared_ptr<ui::PickerView> picker_;
    base::TimePoint date_;
    int mode_ = kDate;
    int localYear_ = 1970;
    int curMonth_ = 1;
    int curYear_ = 1970;
};
