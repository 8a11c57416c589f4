// The edit form against a FakeServer over HTTP, opened by the dispatcher: the record request, the
// reply's field flags, initial values, sections and tabs, the buttons with the required check,
// save / delete / service with their follow-ups and the refresh of the list below, formulas and
// back-fills, and replies of the wrong shape.
#include <gtest/gtest.h>

#include "FormEditFixture.h"
#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/UIController/Form/Fields/DKSwitch.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/SegmentedControl.h"

namespace form_edit_test {
namespace {

// Each case opens the order form through the fixture and checks the getFormData request. An empty
// key stays empty in the request, and "e" is "1" in both cases. Leaving with 返回 must pop the form
// and send no save.
TEST_F(FormEditTest, OpensFromEveryActionThatRoutesToIt) {
    struct Case {
        const char* name;
        std::string key;
        const char* expectedKey;
    };
    for (const Case& c : {Case{"an existing record", "K1", "K1"}, Case{"a new record", "", ""}}) {
        SCOPED_TRACE(c.name);
        auto form = openOrder(c.key);
        ASSERT_TRUE(form);
        EXPECT_EQ(lastRequest("getFormData"), (Value{{"dto", "Order"}, {"layout", "F1"}, {"key", c.expectedKey}, {"e", "1"}}));
        EXPECT_EQ(form->operateFlag(), "getFormData");
        EXPECT_EQ(form->title(), "订单");
        EXPECT_TRUE(robot().hasText("D-1"));
        EXPECT_TRUE(robot().hasText("南平茶行")) << "a lookup shows its label";
        EXPECT_TRUE(DKFunction::isEditForm(form));
        robot().tap(robot().findButton("返回"));
        robot().advance(1);
        EXPECT_NE(nav_->topViewController(), form) << "返回 leaves the form without saving";
        EXPECT_TRUE(server_.requestsFor("saveFormData").empty());
    }
}

// Flags in the reply's data entries apply to the opened record only. The first three letters of
// each reuse identifier are compared with the unflagged "AFF" of the second form. code is both
// read-only and required, and it must not come out required. note's "m" is the string "1" rather
// than a bool, and it still changes the cell.
TEST_F(FormEditTest, ReplyFlagsHideLockAndRequireFieldsForThisRecordOnly) {
    Value reply = orderReply();
    reply["data"]["city"]["v"] = false;
    reply["data"]["code"]["r"] = true;
    reply["data"]["code"]["m"] = true;  // read-only wins: not required
    reply["data"]["note"]["m"] = "1";
    server_.reply("getFormData", FakeServer::Reply::success(reply));
    auto form = openOrder();
    ASSERT_TRUE(form);
    EXPECT_EQ(pathOf(*form, "city").row, -1) << "\"v\" false removes the row";
    EXPECT_EQ(entryOf(*form, "city").value("value", Value()), "南平") << "its value is still sent";
    auto code = cellOf(*form, "code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->reuseIdentifier().substr(0, 3), "ATF") << "read-only, not required";
    auto note = cellOf(*form, "note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->reuseIdentifier().substr(0, 3), "AFT");

    // The same form opened again for a record without flags shows every field.
    server_.reply("getFormData", FakeServer::Reply::success(orderReply()));
    // This form is opened for K2 with a reply that has no flags. It must show city again and code
    // in its unflagged form, which shows the first record's flags did not stick to the layout.
    auto again = openOrder("K2");
    ASSERT_TRUE(again);
    EXPECT_GE(pathOf(*again, "city").row, 0);
    EXPECT_EQ(cellOf(*again, "code")->reuseIdentifier().substr(0, 3), "AFF");
}

// code is erased from the reply's data so that only the qflt value can fill it. source is in qflt
// but matches no item of the layout, so it is added to the record as an entry of its own.
TEST_F(FormEditTest, InitialValuesFillTheNewRecordAndAreSent) {
    Value data = orderReply()["data"];
    data.erase("code");
    server_.reply("getFormData", FakeServer::Reply::success(Value{{"data", data}, {"btn", orderButtons()}}));
    const Value qflt = json(R"([{"fld": "code", "value": "NEW-9"}, {"fld": "source", "value": "menu"}])");
    auto form = openOrder("", qflt);
    ASSERT_TRUE(form);
    EXPECT_EQ(shownValue(*form, "code"), "NEW-9");
    EXPECT_EQ(entryOf(*form, "source"), (Value{{"value", "menu"}})) << "a value for no field joins the record";
    pressButton("保存");
    robot().waitForRequests(server_, "saveFormData");
    const Value sent = lastRequest("saveFormData");
    EXPECT_EQ(sent["r"]["data"]["code"]["value"], "NEW-9");
    EXPECT_EQ(sent["r"]["data"]["source"]["value"], "menu");
}

// The layout as given has two sections, a 30-point header labelled 其他 on the second, and no
// section bar. With "style" "1" the same sections become tabs: one table section shows the chosen
// tab, with no header, below the bar. Tapping 其他 moves to tab 1, whose single row is note.
TEST_F(FormEditTest, SectionsShowHeadersAndTabsShowOneSectionAtATime) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto& table = *form->tableview();
    EXPECT_FALSE(form->isTabStyle());
    EXPECT_EQ(form->numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(form->tableView_heightForHeaderInSection(table, 1), 30.0);
    auto header = form->tableView_viewForHeaderInSection(table, 1);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), "其他");
    EXPECT_FALSE(form->sectionBar());

    Value tabbed = orderLayout();
    tabbed["style"] = "1";
    server_.reply("getFormConfig", FakeServer::Reply::success(tabbed));
    auto tabs = openOrder("K3", Value(), "F2");
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->isTabStyle());
    auto bar = tabs->sectionBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tag(), -321);
    auto& tabTable = *tabs->tableview();
    EXPECT_EQ(tabs->numberOfSectionsInTableView(tabTable), 1);
    EXPECT_EQ(tabs->tableView_heightForHeaderInSection(tabTable, 0), 0.0);
    EXPECT_EQ(tabs->tableView_numberOfRowsInSection(tabTable, 0), 6);
    EXPECT_GE(tabTable.frame().y(), bar->frame().maxY()) << "the rows start below the section bar";
    robot().tap("其他");
    robot().advance(0.5);
    EXPECT_EQ(tabs->tabIndex(), 1);
    EXPECT_EQ(tabs->tableView_numberOfRowsInSection(tabTable, 0), 1);
    EXPECT_GE(pathOf(*tabs, "note").row, 0);
    EXPECT_EQ(pathOf(*tabs, "code").row, -1);
}

// The reply's "btn" list decides which layout buttons are enabled. With none, there is no right
// button and no bar. With one, its own label goes on the title bar. With every button of
// orderButtons, the title bar shows 操作, which opens a sheet of the non-bar buttons plus 取消, and
// the bar button sits in the table footer.
TEST_F(FormEditTest, ButtonsGoToTheTitleBarTheSheetAndTheBar) {
    struct Case {
        const char* name;
        Value enabled;
        std::string rightTitle;  // "" none
        bool bar;
    };
    const Value all = orderButtons();
    for (const Case& c : {Case{"none enabled", Value::array(), "", false},
                          Case{"one", Value::array({all[0]}), "保存", false},
                          Case{"two and a bar button", all, "操作", true}}) {
        SCOPED_TRACE(c.name);
        server_.reply("getFormData", FakeServer::Reply::success(Value{{"data", orderReply()["data"]}, {"btn", c.enabled}}));
        auto form = openOrder();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->rightBarButtonItemTitle(), c.rightTitle);
        EXPECT_EQ(form->withFormBar() != nullptr, c.bar);
        if (c.bar) {
            EXPECT_EQ(form->tableview()->tableFooterView(), form->withFormBar());
            EXPECT_EQ(form->withFormBar()->tag(), -8888);
            robot().tap(robot().findButton("操作"));
            auto sheets = ui::ActionSheet::visibleSheets();
            ASSERT_FALSE(sheets.empty());
            EXPECT_EQ(sheets.back()->title(), "选择操作");
            EXPECT_EQ(titlesOf(*sheets.back()), (std::vector<std::string>{"保存", "删除", "取消"}))
                << "the bar's button is not in the sheet";
            robot().answerAlert("取消");
        }
        robot().tap(robot().findButton("返回"));
        robot().advance(1);
    }
}

// code, file and note are marked required in the layout, and their entries are emptied. The file
// entry counts as empty because its only file is marked "D" with no name. The alert lists their
// labels in layout order, joined by commas, and no save is sent. 删除 has no "pck", so it skips this
// check and goes on to its confirmation.
TEST_F(FormEditTest, RequiredFieldsStopTheButtonWithTheirLabels) {
    Value layout = orderLayout();
    layout["stn"][0]["item"][0]["rqd"] = true;  // code
    layout["stn"][0]["item"][5]["rqd"] = true;  // file
    layout["stn"][1]["item"][0]["rqd"] = true;  // note
    server_.reply("getFormConfig", FakeServer::Reply::success(layout));
    Value data = orderReply()["data"];
    data["code"]["value"] = "";
    data["file"]["fi"][0]["fname"] = "";  // deleted on the device before: no file left
    data["file"]["fi"][0]["opt"] = "D";
    server_.reply("getFormData", FakeServer::Reply::success(Value{{"data", data}, {"btn", orderButtons()}}));
    auto form = openOrder();
    ASSERT_TRUE(form);
    pressButton("保存");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->title(), "输入提示");
    EXPECT_EQ(alerts.back()->message(), "下列域必须输入:\n单号,附件,备注");
    robot().answerAlert("确定");
    robot().advance(1);
    EXPECT_TRUE(server_.requestsFor("saveFormData").empty()) << "nothing is sent";

    // A button without "pck" runs anyway (after its confirmation).
    pressButton("删除");
    alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->title(), "确定删除吗?");
}

// A list screen is opened first so that the form sits above it. After the save reply, the form is
// popped and the list is read again, which makes two getListData requests in all.
TEST_F(FormEditTest, SaveSendsTheRecordThenRefreshesTheListBelowAndCloses) {
    // A list below the form, as when the form was opened from a grid list.
    server_.reply("getListConfig", FakeServer::Reply::success(json(R"({"lbl": "订单列表",
        "item": [{"v": true, "fld": {"name": "code", "type": "A", "lbl": "单号", "lng": 8}}]})")));
    server_.reply("getListData", FakeServer::Reply::success(json(R"({"rl": [{"key": "K1", "data": {"code": {"value": "D-1"}}}], "tp": 1})")));
    dispatch(json(R"({"actionType": "forward_list", "dto": "Order", "lytn": "L1"})"));
    waitForReplies("getListData");
    auto list = nav_->topViewController();
    ASSERT_EQ(list->className(), "ListController");

    auto form = openOrder();
    ASSERT_TRUE(form);
    typeInto(*form, "note", "加急");
    robot().pressReturn();
    robot().advance(0.5);
    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "保存成功"})")));
    pressButton("保存");
    waitForReplies("saveFormData");
    const Value sent = lastRequest("saveFormData");
    EXPECT_EQ(sent["bid"], "save");
    EXPECT_EQ(sent["bty"], "edit_form");
    EXPECT_EQ(sent["dto"], "Order");
    EXPECT_EQ(sent["r"]["data"]["note"]["value"], "加急");
    EXPECT_EQ(sent["r"]["data"]["file"]["fi"][0]["fname"], "a.pdf") << "an untouched file goes as it came";
    EXPECT_EQ(alertMessage(), "保存成功");
    robot().advance(1);
    waitForReplies("getListData", 2);
    EXPECT_EQ(nav_->topViewController(), list) << "the form is closed";
}

// Requests are cleared in each case, so the count of two getFormData below means the form's own
// read plus the one for K9. Only delete asks for confirmation. The forward_edit url in the reply
// opens a new form for K9 in place of this one, so the stack depth stays the same.
TEST_F(FormEditTest, DeleteAndServiceRunThroughTheDispatcherWithTheirFollowUps) {
    struct Case {
        const char* name;
        const char* button;
        const char* command;
        bool confirm;
    };
    for (const Case& c : {Case{"delete", "删除", "deleteData", true}, Case{"service", "审核", "doServiceByRecord", false}}) {
        SCOPED_TRACE(c.name);
        server_.clearRequests();
        // The reply names the next screen: a read-only form replaces the edit form.
        server_.reply(c.command, FakeServer::Reply::success(
                                     json(R"({"url": {"actionType": "forward_edit", "dto": "Order", "lytn": "F1", "pkey": "K9"}})")));
        auto form = openOrder();
        ASSERT_TRUE(form);
        const std::size_t depth = nav_->viewControllers().size();
        pressButton(c.button);
        if (c.confirm) {
            robot().answerAlert("确定");
            robot().advance(0.5);
        }
        waitForReplies(c.command);
        EXPECT_EQ(lastRequest(c.command)["bty"], "edit_form");
        waitForReplies("getFormData", 2);
        robot().advance(1);
        EXPECT_NE(nav_->topViewController(), form) << "the follow-up replaces the form";
        EXPECT_EQ(nav_->viewControllers().size(), depth);
        EXPECT_EQ(lastRequest("getFormData")["key"], "K9");
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }
}

// The calc reply's names and values are split at ";" and paired in order: city gets 建瓯 and amount
// gets 99. note is the third name with no third value, so it keeps its entry. The request carries
// the record as an array under "r", with the typed "0" after the amount's earlier text, as the
// expected "12.50" shows.
TEST_F(FormEditTest, FormulaRunsOnTheServerAndItsReplyIsWrittenBack) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "city;amount;note", "value": "建瓯;99"})")));
    typeInto(*form, "amount", "0");
    robot().pressReturn();
    waitForReplies("calc");
    const Value calc = lastRequest("calc");
    EXPECT_EQ(calc["lub"], "L2");
    EXPECT_EQ(calc["sid"], "S2");
    EXPECT_EQ(calc["dto"], "Order");
    ASSERT_TRUE(calc["r"].is_array());
    EXPECT_EQ(calc["r"][0]["data"]["amount"]["value"], "12.50") << "the typed text is in the record sent";
    EXPECT_EQ(entryOf(*form, "city"), (Value{{"value", "建瓯"}}));
    EXPECT_EQ(entryOf(*form, "amount"), (Value{{"value", "99"}}));
    EXPECT_EQ(entryOf(*form, "note"), (Value{{"value", ""}})) << "a name beyond the last value keeps its entry";
    EXPECT_EQ(shownValue(*form, "city"), "建瓯");
}

// A lookup entry without "lbl" makes the form read that record before the call returns. The
// request names the field's object, Customer, with an empty layout and the value as the key. The
// reply's "desc" is then stored as the label.
TEST_F(FormEditTest, BackFillReadsAMissingLabelAtOnce) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    server_.reply("getFormData", FakeServer::Reply::success(json(R"({"desc": "建阳茶厂", "data": {}})")));
    const std::size_t asked = server_.requestsFor("getFormData").size();
    form->setLookupBackFillByFieldName_fieldDataLookupBack("customer", Value{{"value", "C9"}});
    ASSERT_EQ(server_.requestsFor("getFormData").size(), asked + 1) << "one synchronous read";
    EXPECT_EQ(lastRequest("getFormData"), (Value{{"dto", "Customer"}, {"layout", ""}, {"key", "C9"}, {"e", "1"}}));
    EXPECT_EQ(entryOf(*form, "customer"), (Value{{"value", "C9"}, {"lbl", "建阳茶厂"}}));
    EXPECT_EQ(shownValue(*form, "customer"), "建阳茶厂");
    // A field that is not a lookup, or an entry with its label, is stored without a request.
    form->setLookupBackFillByFieldName_fieldDataLookupBack("city", Value{{"value", "武夷山"}});
    form->setLookupBackFillByFieldName_fieldDataLookupBack("customer", Value{{"value", "C1"}, {"lbl", "甲"}});
    EXPECT_EQ(server_.requestsFor("getFormData").size(), asked + 1);
    EXPECT_EQ(shownValue(*form, "city"), "武夷山");
}

// The switch starts on, and one tap stores "0". reloadData and cellOf draw the cell again around
// the same switch. A second tap must then store "1", because an action added twice would toggle
// twice and leave "0".
TEST_F(FormEditTest, SwitchAndTextEditsChangeTheRecord) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto cell = cellOf(*form, "paid");
    ASSERT_TRUE(cell);
    auto toggle = std::dynamic_pointer_cast<DKSwitch>(cell->contentView()->viewWithTag(DKFormCells::kValueTag));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOn());
    robot().tap(toggle);
    robot().advance(0.5);
    EXPECT_EQ(entryOf(*form, "paid")["value"], "0");
    // Drawn again, the switch keeps one action: a tap toggles the value once.
    form->reloadData();
    cellOf(*form, "paid");
    robot().tap(toggle);
    robot().advance(0.5);
    EXPECT_EQ(entryOf(*form, "paid")["value"], "1");
}

}  // namespace
}  // namespace form_edit_test
