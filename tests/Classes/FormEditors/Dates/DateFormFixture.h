#pragma once
// A client with a small edit form on its stack: a DKEditTableViewController over a FormRecord,
// its rows made by the form-cell factory, its taps handed to the field-tap dispatch, taking what
// editors write (writeField) into the record as the edit form does, and counting back-fills
// and formula runs, which a date change must not cause. The shared date panel starts afresh in
// every test, at a fixed "now".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/Form/Editors/DKDatePicker.h"
#include "Classes/MainUI/UIController/Form/Editors/DateTimeSelectView.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Platform/Base/Date.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "testing/ClientScreenTest.h"
#include "testing/StandInForm.h"
#include "testing/Json.h"

namespace form_dates_test {

using base::Value;
using testing::json;

// The time every test runs at: 2026-03-14 10:20:30 local time.
inline base::TimePoint fixedNow() {
    base::DateComponents c;
    c.year = 2026, c.month = 3, c.day = 14, c.hour = 10, c.minute = 20, c.second = 30;
    return *base::dateFromComponents(c);
}

// The selected row of each wheel of the shared panel.
inline std::vector<int> selectedRows() {
    std::vector<int> out;
    auto& p = *DateTimeSelectView::instance().datePicker()->picker();
    for (int c = 0; c < p.numberOfComponents(); ++c) out.push_back(p.selectedRowInComponent(c));
    return out;
}

// The wheels' rows for a date: the year row counts from the current year less fifty.
inline std::vector<int> rowsFor(int year, int month, int day) { return {year - 1976, month - 1, day - 1}; }
inline std::vector<int> rowsFor(int year, int month, int day, int hour, int minute) {
    return {year - 1976, month - 1, day - 1, hour, minute};
}

inline Value itemOf(const std::string& name, const std::string& type) {
    return Value{{"fld", {{"name", name}, {"type", type}, {"lbl", name}}}};
}

// `fillers` text rows, then the date field "d" ("C") and the date-and-time field "t" ("D"), then
// the text field "x".
inline Value layoutWith(int fillers) {
    Value items = Value::array();
    for (int i = 0; i < fillers; ++i) items.push_back(itemOf("f" + std::to_string(i), "A"));
    items.push_back(itemOf("d", "C"));
    items.push_back(itemOf("t", "D"));
    items.push_back(itemOf("x", "A"));
    return Value{{"lbl", "订单"}, {"stn", Value::array({Value{{"lbl", ""}, {"item", items}}})}};
}

using DateForm = testing::StandInForm;

class DateFormTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        base::Clock::setNowForTesting(fixedNow());
        DateTimeSelectView::resetInstanceForTesting();
    }
    void TearDown() override {
        DateTimeSelectView::resetInstanceForTesting();
        ui::Keyboard::shared().reset();
        form_.reset();
        ClientScreenTest::TearDown();
        base::Clock::resetNow();
    }

    // Pushes a form of `fillers` text rows before the date rows, holding `data`.
    std::shared_ptr<DateForm> pushForm(const Value& data, int fillers = 0) {
        form_ = std::make_shared<DateForm>();
        form_->setLayoutAndData(layoutWith(fillers), data);
        push(form_);
        return form_;
    }

    // The row of field `name` in the form's one section.
    int rowOf(const std::string& name) const {
        for (std::size_t r = 0; r < form_->record().rowCount(0); ++r)
            if (base::textAt(form_->record().item(0, r)->at("fld"), "name") == name) return static_cast<int>(r);
        return -1;
    }

    // Taps the row of `name` and lets the panel slide up.
    void tapField(const std::string& name) {
        robot().selectRow(0, static_cast<std::size_t>(rowOf(name)));
        robot().advance(1);
    }

    // The text the row of `name` shows.
    std::string shownText(const std::string& name) {
        auto cell = form_->tableview()->cellForRowAtIndexPath(ui::IndexPath::forRow(rowOf(name), 0));
        auto control = cell ? cell->contentView()->viewWithTag(DKFormCells::kValueTag) : nullptr;
        return control ? control->text() : std::string("<no row>");
    }

    static DateTimeSelectView& panel() { return DateTimeSelectView::instance(); }
    static DKDatePicker& wheels() { return *panel().datePicker(); }
    static std::vector<int> rows() { return selectedRows(); }

    // Presses a toolbar item of the panel and lets it slide away.
    void press(const char* title) {
        robot().pressBarItem(title);
        robot().advance(1);
    }

    std::shared_ptr<DateForm> form_;
};

}  // namespace form_dates_test
