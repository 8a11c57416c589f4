#pragma once
// A date and time wheel. It keeps a date (a system-clock time point), an optional earliest and
// latest date that every date is clamped into, the step of the minute wheel and the count-down
// duration of the timer mode. Calendar fields are those of the local time zone. The program's
// setDate sends nothing; a date the user picks (pickDate) sends ValueChanged when it changes.
#include <chrono>
#include <optional>
#include <string>

#include "Platform/UI/Control.h"

namespace ui {

enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class DatePicker : public Control {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr double kMaxCountDown = 23 * 3600 + 59 * 60;  // the wheels reach 23:59

    explicit DatePicker(Rect frame = {});
    static std::shared_ptr<DatePicker> create(Rect frame = {}) { return std::make_shared<DatePicker>(frame); }
    std::string className() const override { return "DatePicker"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode);

    TimePoint date() const { return date_; }
    void setDate(TimePoint date, bool animated = false);
    const std::optional<TimePoint>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<TimePoint> date);
    const std::optional<TimePoint>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<TimePoint> date);

    // 1 to 30 and a divisor of 60; other values are ignored, as the platform does.
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int minutes);
    // Seconds of the count-down timer, from 0 to 23:59, in whole steps of the minute wheel.
    double countDownDuration() const { return countDownDuration_; }
    void setCountDownDuration(double seconds);

    // Texts kept for the client; the wheels use the local time zone.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string locale) { locale_ = std::move(locale); }
    const std::string& timeZone() const { return timeZone_; }
    void setTimeZone(std::string zone) { timeZone_ = std::move(zone); }

    // `date` clamped into the minimum and maximum (the maximum wins if they cross).
    TimePoint clamped(TimePoint date) const;

    // ---- the user ----
    // Turns the wheels to `date`: in the modes with a time it lands on a whole step of the minute
    // wheel (seconds 0), then it is clamped. Sends ValueChanged when the date changed.
    void pickDate(TimePoint date);
    void pickCountDownDuration(double seconds);

private:
    TimePoint toMinuteStep(TimePoint date) const;

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    TimePoint date_;
    std::optional<TimePoint> minimumDate_;
    std::optional<TimePoint> maximumDate_;
    int minuteInterval_ = 1;
    double countDownDuration_ = 0;
    std::string locale_;
    std::string timeZone_;
};

}  // namespace ui
