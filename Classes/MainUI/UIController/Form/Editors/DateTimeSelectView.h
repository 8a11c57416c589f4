#pragma once
// DateTimeSelectView: the panel in which date ("C") and date-and-time ("D") fields are edited. It
// slides up from the bottom of the form's client view: a toolbar ("取消", "清除", the title,
// "确定") above the wheels of a DKDatePicker. One panel serves the whole run (instance()); the
// field-tap dispatch opens it through DKFieldEditors with the field's value control, entry and
// mode (1 date, 2 date and time).
//
// "确定" writes the wheels' text ("2014-05-06", "2014-05-06 9:05:00") into the value control and,
// through the form's DKFieldWriteTarget::writeField, into the field's entry; "清除" writes the
// empty value the same way; "取消" writes nothing. A label the entry had goes with its old
// value; no "__" entry, no back-fill and no formula follow a date change. A stored value that does not read with its pattern counts as no
// value: the wheels open on the current date and time, and the value stays until the user
// confirms or clears.
//
// The panel keeps its form, control and the table it lifted weakly: a form that goes while the
// panel shows takes the panel's state with it, and the next opening starts afresh.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Date.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/View.h"

class DKDatePicker;
struct DKFieldEditorContext;
namespace ui {
class TableView;
class Toolbar;
class ViewController;
}  // namespace ui

class DateTimeSelectView : public ui::View {
public:
    static constexpr double kHeight = 244;
    static constexpr double kToolbarHeight = 28;
    static constexpr double kPickerHeight = 216;
    static constexpr double kDuration = 0.3;
    static constexpr int kDateTimeMode = 2;
    static constexpr const char* kDateTitle = "设置日期";
    static constexpr const char* kDateTimeTitle = "设置日期和时间";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kClearTitle = "清除";
    static constexpr const char* kConfirmTitle = "确定";
    // The patterns a stored value is read with.
    static constexpr const char* kDatePattern = "yyyy-MM-dd";
    static constexpr const char* kDateTimePattern = "yyyy-MM-dd HH:mm:ss";

    // The shared panel, made on first use (date-and-time mode, no control).
    static DateTimeSelectView& instance();
    // Drops the shared panel (taking it out of any form), so the next instance() starts afresh.
    static void resetInstanceForTesting();

    // A panel with a zero frame for `control` in `mode` (2 date and time, any other a date).
    DateTimeSelectView(std::shared_ptr<ui::View> control, int mode);
    static std::shared_ptr<DateTimeSelectView> initWithView_withMode(std::shared_ptr<ui::View> control, int mode);
    std::string className() const override { return "DateTimeSelectView"; }

    // ---- the value formats ----
    // The stored text of `c`: "%04d-%02d-%02d", and " %d:%02d:%02d" after it in mode 2.
    static std::string textOf(const base::DateComponents& c, int mode);
    // A stored value read with the pattern of `mode`; nothing for "" or a text that does not read.
    static std::optional<base::TimePoint> dateOf(const std::string& value, int mode);

    // ---- what the panel edits ----
    std::shared_ptr<ui::View> textFieldView() const { return textFieldView_.lock(); }
    void setTextFieldView(const std::shared_ptr<ui::View>& control) { textFieldView_ = control; }
    const base::Value& fieldData() const { return fieldData_; }
    void setFieldData(const base::Value& entry) { fieldData_ = entry.is_object() ? entry : base::Value::object(); }
    // The field the entry is written back to, in the form shown over.
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name) { fieldName_ = name; }
    bool isShown() const { return isShown_; }
    std::shared_ptr<ui::ViewController> parentViewController() const { return parent_.lock(); }

    const std::shared_ptr<DKDatePicker>& datePicker() const { return datePicker_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    const ui::BarButtonItemPtr& titleBtn() const { return titleBtn_; }

    // The DKFieldEditors opener: binds the context's form, field, control and entry and shows the
    // panel over the form. False when the form is gone.
    bool open(const DKFieldEditorContext& context);

    // Shows the panel over `form` for the entry's value in `mode`. Shown already over that form,
    // it takes the new value, mode and title where it stands.
    void show(const std::shared_ptr<ui::ViewController>& form, int mode);
    // "确定": closes, then writes the wheels' text into the control and the field's entry.
    void selectAction();
    // "清除": closes, then writes the empty value.
    void selectClearAction();
    // "取消": closes; the field keeps its value and text.
    void selectCancelAction();
    // The end of the closing slide: out of the form, the title bar answering again.
    void return2Parent();
    // Places the panel just below `bounds` (the client view's), its wheels under the toolbar.
    void layoutFrame(const ui::Rect& bounds);

    // Closes the shared panel, unchanged, when it shows (before a form acts elsewhere).
    static void cancelIfShown();

private:
    void build(int mode);
    void setTitleFor(int mode);
    void slideDown();
    // Writes `value` into the control and the field's entry, and forgets them.
    void commit(const std::string& value);
    // Brings the control's row above the panel, the table's foot inset by what the panel covers.
    void liftRow();
    void dropRow();
    // Sets the title bar of `form` (the screen's own and the stack's) answering or not.
    static void setTitleBarEnabled(const std::shared_ptr<ui::ViewController>& form, bool on);

    std::shared_ptr<DKDatePicker> datePicker_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    ui::BarButtonItemPtr titleBtn_;
    std::weak_ptr<ui::View> textFieldView_;
    std::weak_ptr<ui::ViewController> parent_;
    std::weak_ptr<ui::ViewController> target_;
    std::string fieldName_;
    base::Value fieldData_ = base::Value::object();
    bool isShown_ = false;
    bool closing_ = false;
    // Counts the openings, so that a closing slide cut short by a new opening ends nothing.
    unsigned opening_ = 0;
    std::weak_ptr<ui::TableView> liftedTable_;
    double liftedInset_ = 0;
};
