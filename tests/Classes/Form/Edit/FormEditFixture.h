#pragma once
// The edit and custom forms against a FakeServer over HTTP: an order form ("Order", layout "F1")
// with a text field, a customer lookup that back-fills the city and runs a formula, an amount,
// a yes/no switch, a file and a note in a second section; its record reply with the enabled
// buttons (save, delete, a service in the with-form bar); and helpers that open forms the way
// the dispatcher does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Screens/CustomFormController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"

namespace form_edit_test {

using base::Value;
using testing::FakeServer;
using testing::json;

inline Value orderLayout() {
    return json(R"({
        "lbl": "订单",
        "stn": [
          {"lbl": "基本", "item": [
            {"fld": {"name": "code", "type": "A", "lbl": "单号"}},
            {"fld": {"name": "customer", "type": "3", "lbl": "客户", "robj": "Customer"},
             "lpbf": [{"bf": "city", "fld": "city"}], "style": {"lookup": "L1", "action": "S1"}},
            {"fld": {"name": "city", "type": "A", "lbl": "城市"}},
            {"fld": {"name": "amount", "type": "E", "lbl": "金额"}, "style": {"lookup": "L2", "action": "S2"}},
            {"fld": {"name": "paid", "type": "B", "lbl": "已付"}},
            {"fld": {"name": "file", "type": "J", "lbl": "附件"}}]},
          {"lbl": "其他", "item": [
            {"fld": {"name": "note", "type": "A", "lbl": "备注"}}]}],
        "btn": [
          {"id": "save", "lbl": "保存", "pck": true},
          {"id": "del", "lbl": "删除", "cfmi": "确定删除吗?"},
          {"id": "svc", "lbl": "审核", "style": {"button_location": "W"}}]})");
}

inline Value orderButtons() {
    return json(R"([
        {"id": "save", "url": {"actionType": "save", "dto": "Order"}},
        {"id": "del", "url": {"actionType": "delete", "dto": "Order"}},
        {"id": "svc", "url": {"actionType": "biz_service", "dto": "Order", "sid": "audit"}}])");
}

inline Value orderReply(Value data = Value()) {
    if (data.is_null())
        data = json(R"({
            "code": {"value": "D-1"},
            "customer": {"value": "C7", "lbl": "南平茶行"},
            "city": {"value": "南平"},
            "amount": {"value": "12.5"},
            "paid": {"value": "1"},
            "file": {"fi": [{"fname": "a.pdf", "lcn": "/f/a.pdf"}]},
            "note": {"value": ""}})");
    return Value{{"data", std::move(data)}, {"btn", orderButtons()}};
}

class FormEditTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        testing::ClientScreenTest::SetUp();
        server_.reply("getFormConfig", FakeServer::Reply::success(orderLayout()));
        server_.reply("getFormData", FakeServer::Reply::success(orderReply()));
    }

    // Runs `url` through the dispatcher from the top screen's navigation stack.
    void dispatch(const Value& url, const Value& parameters = Value::object()) {
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(url, parameters, std::nullopt, nav_);
    }

    // "forward_edit" of the order `key` (none: a new record) and its record; the form on top.
    std::shared_ptr<EditFormController> openOrder(const std::string& key = "K1", const Value& qflt = Value(),
                                                  const std::string& layoutName = "F1") {
        Value url{{"actionType", "forward_edit"}, {"dto", "Order"}, {"lytn", layoutName}};
        if (!key.empty()) url["pkey"] = key;
        if (!qflt.is_null()) url["qflt"] = qflt;
        const std::size_t asked = server_.requestsFor("getFormData").size();
        dispatch(url);
        waitForReplies("getFormData", asked + 1);
        auto form = std::dynamic_pointer_cast<EditFormController>(nav_->topViewController());
        EXPECT_TRUE(form) << "the edit form is on top";
        return form;
    }

    // The newest request of `opt` ({} when none).
    Value lastRequest(const std::string& opt) const {
        auto requests = server_.requestsFor(opt);
        return requests.empty() ? Value::object() : requests.back().req;
    }

    // The cell of `fieldName` as the table shows it (scrolled into view), or null.
    std::shared_ptr<ui::TableViewCell> cellOf(EditableFormController& form, const std::string& fieldName) {
        const ui::IndexPath path = pathOf(form, fieldName);
        if (path.section < 0) return nullptr;
        form.tableview()->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Middle, false);
        form.tableview()->layoutIfNeeded();
        robot().advance(0.1);
        return form.tableview()->cellForRowAtIndexPath(path);
    }

    // The index path of `fieldName`'s row, or {-1, -1}.
    static ui::IndexPath pathOf(EditableFormController& form, const std::string& fieldName) {
        auto& table = *form.tableview();
        for (int s = 0; s < form.numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < form.tableView_numberOfRowsInSection(table, s); ++r) {
                const Value* item = form.itemAt(ui::IndexPath{s, r});
                if (item && DKUIToolkit::getFieldName(*item) == fieldName) return ui::IndexPath{s, r};
            }
        return ui::IndexPath{-1, -1};
    }

    // The text the value widget of `fieldName` shows.
    std::string shownValue(EditableFormController& form, const std::string& fieldName) {
        auto cell = cellOf(form, fieldName);
        if (!cell) return "<no row>";
        auto value = cell->contentView()->viewWithTag(DKFormCells::kValueTag);
        return value ? value->text() : "<no value>";
    }

    // The entry of `fieldName` in the form data.
    static Value entryOf(const EditableFormController& form, const std::string& fieldName) {
        const Value* entry = form.record().entry(fieldName);
        return entry ? *entry : Value();
    }

    // Taps the row of `fieldName` as the user does.
    void tapRow(EditableFormController& form, const std::string& fieldName) {
        const ui::IndexPath path = pathOf(form, fieldName);
        ASSERT_GE(path.section, 0) << fieldName << " has a row";
        form.tableview()->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Middle, false);
        robot().advance(0.1);
        robot().selectRow(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row),
                          form.tableview());
        robot().advance(0.5);
    }

    // Taps into the text field of `fieldName` and types `text` (the keyboard stays up).
    void typeInto(EditableFormController& form, const std::string& fieldName, const std::string& text) {
        auto cell = cellOf(form, fieldName);
        ASSERT_TRUE(cell);
        auto control = std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag));
        ASSERT_TRUE(control && control->textField());
        robot().tap(std::static_pointer_cast<ui::View>(control->textField()));
        robot().type(text);
    }

    static std::vector<std::string> titlesOf(const ui::ActionSheet& sheet) {
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.numberOfButtons(); ++i) titles.push_back(sheet.buttonTitleAtIndex(i));
        return titles;
    }

    // Presses the title bar's right button and, with a sheet, its entry `title`.
    void pressButton(const std::string& title) {
        if (robot().query(automation::Robot::isButtonTitled(title))) {
            robot().tap(robot().findButton(title));
        } else {
            robot().tap(robot().findButton("操作"));
            robot().answerAlert(title);
        }
        robot().advance(0.5);
    }
};

}  // namespace form_edit_test
