/*
 * Implements the picker's clamping and its value changes. Every path that stores a date (setDate,
 * the minimum and maximum setters, pickDate) passes it through clamped, so date_ stays within the
 * bounds. Only pickDate and pickCountDownDuration send ValueChanged, and only when the stored
 * value really changed. Calendar arithmetic uses localtime_r, so minute steps follow the local
 * time zone.
 */
#include "Platform/UI/DatePicker.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace ui {
namespace {

std::string localText(std::chrono::system_clock::time_point tp) {
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    // "YYYY-MM-DD HH:MM:SS" is 19 characters, so it fits in 32.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

DatePicker::DatePicker(Rect frame)
    : Control(Rect{frame.origin, Size{frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : 216}}),
      date_(std::chrono::system_clock::now()) {
    setBackgroundColor(Color::whiteColor());
}

void DatePicker::describeState(std::map<std::string, std::string>& out) const {
    Control::describeState(out);
    static const char* modes[] = {"time", "date", "dateAndTime", "countDownTimer"};
    // Indexed by the enum's value, which matches the array's order 0 to 3.
    out["mode"] = modes[static_cast<int>(mode_)];
    if (mode_ == DatePickerMode::CountDownTimer) out["countDown"] = std::to_string(static_cast<long>(countDownDuration_));
    else out["date"] = localText(date_);
}

void DatePicker::setDatePickerMode(DatePickerMode mode) { setProperty(mode_, mode); }

DatePicker::TimePoint DatePicker::clamped(TimePoint date) const {
    // Worked case with crossed bounds: minimum 10:00, maximum 09:00, date 08:00 is raised to
    // 10:00, then lowered to 09:00.
    if (minimumDate_ && date < *minimumDate_) date = *minimumDate_;
    if (maximumDate_ && date > *maximumDate_) date = *maximumDate_;
    return date;
}

void DatePicker::setDate(TimePoint date, bool animated) {
    (void)animated;
    date_ = clamped(date);
    touch();
}

void DatePicker::setMinimumDate(std::optional<TimePoint> date) {
    minimumDate_ = date;
    // A new bound re-clamps the current date; no ValueChanged is sent.
    date_ = clamped(date_);
    touch();
}

void DatePicker::setMaximumDate(std::optional<TimePoint> date) {
    maximumDate_ = date;
    date_ = clamped(date_);
    touch();
}

void DatePicker::setMinuteInterval(int minutes) {
    // 7 is rejected (60 % 7 is 4) and 15 is accepted; a rejected value keeps the old interval and
    // does not call touch.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) return;
    minuteInterval_ = minutes;
    touch();
}

void DatePicker::setCountDownDuration(double seconds) {
    if (!std::isfinite(seconds)) return;
    double step = 60.0 * minuteInterval_;
    double s = std::clamp(seconds, 0.0, kMaxCountDown);
    // Rounds down to whole steps: with interval 5 the step is 300 s, so 1000 s becomes floor(3.33)
    // x 300 = 900.
    countDownDuration_ = std::floor(s / step) * step;
    touch();
}

// The start of the minute-wheel step that holds `date`, in local time.
DatePicker::TimePoint DatePicker::toMinuteStep(TimePoint date) const {
    using namespace std::chrono;
    auto whole = floor<seconds>(date);
    std::time_t t = system_clock::to_time_t(whole);
    std::tm tm{};
    localtime_r(&t, &tm);
    // With interval 15, 10:37:42 loses 42 seconds and 37 % 15 = 7 minutes, giving 10:30:00.
    return whole - seconds(tm.tm_sec) - minutes(tm.tm_min % minuteInterval_);
}

void DatePicker::pickDate(TimePoint date) {
    // Date mode keeps the time as given, with no rounding.
    TimePoint next = mode_ == DatePickerMode::Date ? date : toMinuteStep(date);
    next = clamped(next);
    // Compared after rounding and clamping, so a time within the same step changes nothing and
    // sends nothing.
    if (next == date_) return;
    date_ = next;
    touch();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::pickCountDownDuration(double seconds) {
    double before = countDownDuration_;
    setCountDownDuration(seconds);
    // A non-finite input is ignored, and one that rounds to the current step leaves the value
    // equal, so neither sends anything.
    if (countDownDuration_ != before) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
