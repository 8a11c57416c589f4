#pragma once
// The option editors on the real edit form against a FakeServer: an order form ("Order", layout
// "F1") with a single-select kind that runs a formula and fills the note ("autobackfill", except
// for the kind "0"), a single-select state with icons (one not in the bundle), two multi-select
// fields (one with an icon), a grade whose options come with the record ("so", marked "s"), a
// field without options and the note; and helpers that open the pop-up and tick options as the
// user does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/Classes/Form/Edit/FormEditFixture.h"
#include "Classes/MainUI/UIController/Form/Editors/PopUpSelectFieldViewController.h"
#include "Platform/UI/ImageView.h"

namespace form_options_test {

using base::Value;
using form_edit_test::FormEditTest;
using testing::FakeServer;
using testing::json;

inline Value optionsLayout() {
    return json(R"({
        "lbl": "订单",
        "stn": [{"lbl": "基本", "item": [
          {"fld": {"name": "code", "type": "A", "lbl": "单号"}},
          {"fld": {"name": "kind", "type": "H", "lbl": "类别", "autobackfill": "note", "invalid": 0,
                   "so": {"list": [{"v": "0", "t": "未分类"}, {"v": "1", "t": "零售"}, {"v": "2", "t": "批发"}]}},
           "style": {"lookup": "L9", "action": "S9"}},
          {"fld": {"name": "state", "type": "K", "lbl": "状态",
                   "so": {"list": [{"v": "1", "t": "待发货", "icon": "7.png"}, {"v": "2", "t": "已发货", "icon": "8.png"},
                                   {"v": "3", "t": "已取消", "icon": "no-such-icon.png"}]}}},
          {"fld": {"name": "tags", "type": "I", "lbl": "标签",
                   "so": {"list": [{"v": "x", "t": "X"}, {"v": "y", "t": "Y"}, {"v": "z", "t": "Z"}]}}},
          {"fld": {"name": "colors", "type": "L", "lbl": "颜色",
                   "so": {"list": [{"v": "r", "t": "红", "icon": "0.png"}, {"v": "g", "t": "绿"}, {"v": "b", "t": "蓝"}]}}},
          {"fld": {"name": "grade", "type": "K", "lbl": "等级"}},
          {"fld": {"name": "notify", "type": "L", "lbl": "通知"}},
          {"fld": {"name": "empty", "type": "H", "lbl": "无选项"}},
          {"fld": {"name": "note", "type": "A", "lbl": "备注"}}]}],
        "btn": [{"id": "save", "lbl": "保存"}]})");
}

inline Value optionsReply(const Value& changes = Value::object()) {
    Value data = json(R"({
        "code": {"value": "D-1"},
        "kind": {"value": "1"},
        "state": {"value": "1"},
        "tags": {"value": "y"},
        "colors": {"value": ""},
        "grade": {"value": "b"},
        "notify": {"value": ""},
        "empty": {"value": ""},
        "note": {"value": "原备注"}})");
    for (const auto& [name, entry] : changes.items()) data[name] = entry;
    return Value{{"data", std::move(data)},
                 {"so", json(R"({"grade": {"list": [{"v": "a", "t": "甲"}, {"v": "b", "t": "乙", "s": true},
                                                   {"v": "c", "t": "丙"}]},
                           "notify": {"list": [{"v": "s", "t": "门店", "icon": "7.png"},
                                               {"v": "t", "t": "电话", "icon": "8.png"},
                                               {"v": "m", "t": "短信"}]}})")},
                 {"btn", json(R"([{"id": "save", "url": {"actionType": "save", "dto": "Order"}}])")}};
}

class FormOptionsTest : public FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        server_.reply("getFormConfig", FakeServer::Reply::success(optionsLayout()));
        server_.reply("getFormData", FakeServer::Reply::success(optionsReply()));
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "保存成功"})")));
    }

    std::shared_ptr<PopUpSelectFieldViewController> popup() const {
        return std::dynamic_pointer_cast<PopUpSelectFieldViewController>(nav_->topViewController());
    }

    // Taps the row of `field` and answers the pop-up it opens.
    std::shared_ptr<PopUpSelectFieldViewController> openPopup(EditableFormController& form, const std::string& field) {
        tapRow(form, field);
        auto shown = popup();
        EXPECT_TRUE(shown) << "the option pop-up is on top after a tap on " << field;
        return shown;
    }

    // Taps the options titled `labels` in order (the list's row, as the user does).
    void tapOptions(const std::vector<std::string>& labels) {
        for (const std::string& label : labels) {
            robot().tap(label);
            robot().advance(0.05);
        }
    }

    // Lets the pop-up slide out and leave the stack.
    void letClose() { robot().advance(0.5); }

    // Saves the form; the record sent.
    Value save() {
        const std::size_t sent = server_.requestsFor("saveFormData").size();
        pressButton("保存");
        waitForReplies("saveFormData", sent + 1);
        robot().answerAlert("确定");
        return lastRequest("saveFormData")["r"]["data"];
    }

    // The names of the icons the row of `field` draws, or the text it shows when it draws none.
    std::string shown(EditableFormController& form, const std::string& field) {
        auto cell = cellOf(form, field);
        if (!cell) return "<no row>";
        auto control = cell->contentView()->viewWithTag(DKFormCells::kValueTag);
        if (!control) return "<no value>";
        int icons = 0;
        for (const auto& sub : control->subviews())
            if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(sub); icon && !icon->isHidden() && icon->image())
                ++icons;
        if (icons > 0) return "<" + std::to_string(icons) + " icon" + (icons > 1 ? "s" : "") + ">";
        return control->text();
    }
};

}  // namespace form_options_test
