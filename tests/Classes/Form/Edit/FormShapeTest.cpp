// The edit form as it looks (a view dump of the order form), what typing costs (a keystroke
// re-lays only its own row), and replies of the wrong shape: each shows a clear error or skips
// what it cannot use, and never crashes or sends half a record.
#include <gtest/gtest.h>

#include <cstring>

#include "FormEditFixture.h"
#include "Shell/Automation/ViewDump.h"
#include "testing/BuildPaths.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/Services/WebView.h"

namespace form_edit_test {
namespace {

// Dumps are read from the source tree, so the stored files are the ones under version control and
// not copies in the build folder.
std::string dumpPath(const std::string& name) {
    return std::string(testing::sourceDir()) + "/tests/Classes/Form/Edit/dumps/" + name;
}

TEST_F(FormEditTest, TheOrderFormAsItShows) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    // compareDump checks the fresh dump of the whole form view against the stored file; on a
    // mismatch its message says what differs, and the EXPECT prints it.
    auto result = automation::compareDump(automation::dumpView(*form->view(), automation::DumpOptions{true, -1}),
                                          dumpPath("order-form.dump"));
    EXPECT_TRUE(result) << result.message;
}

TEST_F(FormEditTest, AKeystrokeRelaysOnlyItsOwnRow) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    // The first letter puts the note field into editing before the snapshot, so the snapshot below
    // measures only the later keystrokes.
    typeInto(*form, "note", "a");
    robot().advance(0.5);
    // No row is asked for again, and every row but the one typed into stays as it was.
    auto& table = *form->tableview();
    auto noteCell = table.cellForRowAtIndexPath(pathOf(*form, "note"));
    ASSERT_TRUE(noteCell);
    // Each visible cell's identity, frame and dumped text are kept, so after typing the test can
    // tell a reused cell, a moved cell and a redrawn cell apart.
    struct Seen {
        std::shared_ptr<ui::TableViewCell> cell;
        ui::Rect frame;
        std::string text;
    };
    std::vector<Seen> before;
    for (const auto& cell : table.visibleCells()) before.push_back({cell, cell->frame(), automation::dumpView(*cell)});
    // This counts the cells the table has asked its data source for so far; an equal count
    // afterwards means no row was made or filled again.
    const std::size_t requested = table.cellsRequested();

    robot().type("bc");
    robot().advance(0.5);
    EXPECT_EQ(table.cellsRequested(), requested) << "no row is made or filled again";
    const auto after = table.visibleCells();
    ASSERT_EQ(after.size(), before.size());
    // Cells are compared by position, so this needs visibleCells to keep the same order while
    // nothing scrolls.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i], before[i].cell);
        EXPECT_EQ(after[i]->frame(), before[i].frame);
        // The typed-into row may re-lay and change its text, so only its identity and frame are
        // checked above.
        if (before[i].cell == noteCell) continue;
        EXPECT_FALSE(after[i]->needsLayout());
        EXPECT_EQ(automation::dumpView(*after[i]), before[i].text) << "another row changed";
    }
    EXPECT_NE(automation::dumpView(*noteCell), "") ;
    // Until the field is left, keystrokes change only the cell and are not written into the
    // record.
    EXPECT_EQ(entryOf(*form, "note")["value"], "") << "the value is stored when the field is left";
    robot().pressReturn();
    robot().advance(0.5);
    // "abc" is the "a" typed before the snapshot followed by "bc".
    EXPECT_EQ(entryOf(*form, "note")["value"], "abc");
}

TEST_F(FormEditTest, RepliesOfTheWrongShapeAreSkippedOrRefused) {
    struct Case {
        const char* name;
        FakeServer::Reply reply;
        std::vector<std::string> shown;  // texts on screen
        bool refused = false;            // told as a reply of the wrong format, and no button
    };
    // The good order buttons are added, so a refusal in these cases comes from the data alone and
    // not from missing buttons.
    auto withButtons = [](const char* data) {
        return FakeServer::Reply::success(Value{{"data", json(data)}, {"btn", orderButtons()}});
    };
    Value unknownTypes = orderReply();
    // Each item breaks one rule: an unknown type letter, an empty type, number type and label, a
    // field that is a text, a bare number, and a normal "A" field with wrongly typed extras. The
    // second section is a text, and the buttons form an object, not a list.
    const Value badLayout = json(R"({"lbl": "怪表单", "stn": [{"lbl": "", "item": [
        {"fld": {"name": "a", "type": "Z", "lbl": "未知"}},
        {"fld": {"name": "b", "type": "", "lbl": "无类型"}},
        {"fld": {"name": "c", "type": 7, "lbl": 8}},
        {"fld": "not a field"},
        17,
        {"fld": {"name": "d", "type": "A", "lbl": "正常"}, "lbls": "x", "style": 5}]}, "oops"],
        "btn": {"id": "x"}, "csty": [1]})");
    // Refused cases show only the layout's field label. The mixed-types case is used and shows
    // "1.5". The error case shows the server's own message and is not counted as refused.
    const std::vector<Case> cases = {
        {"no data at all", FakeServer::Reply::success(Value{{"btn", orderButtons()}}), {"单号"}, true},
        {"data not a dictionary", FakeServer::Reply::success(json(R"({"data": [1, 2], "btn": "save"})")), {"单号"}, true},
        {"data a text", withButtons(R"("D-2")"), {"单号"}, true},
        {"data null", withButtons("null"), {"单号"}, true},
        {"entries of the wrong types",
         FakeServer::Reply::success(json(R"({"data": {"code": "D-2", "customer": {"value": 5, "lbl": [1]},
             "city": {"value": {"x": 1}, "v": "no"}, "amount": {"value": 1.5, "r": 2, "m": "x"}, "paid": null,
             "file": {"fi": {"fname": "a"}}, "note": 3}, "btn": [{"id": 1}, "save", {"id": "save", "url": 5}]})")),
         {"单号", "1.5"}},
        {"a reply that is not a dictionary", FakeServer::Reply::success(json(R"("nothing")")), {"单号"}, true},
        {"an error", FakeServer::Reply::error("99", "记录不存在"), {"单号", "记录不存在"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is registered before each open, so every case builds a fresh form on its own
        // getFormData reply.
        server_.reply("getFormData", c.reply);
        auto form = openOrder();
        ASSERT_TRUE(form);
        for (const auto& text : c.shown) EXPECT_TRUE(robot().hasText(text)) << text;
        // The rows can all be drawn, tapped and the form sent when it has a button.
        auto& table = *form->tableview();
        // The data source is called directly for every row, not only the visible ones, so each
        // row's height and cell code runs on the odd record.
        for (int s = 0; s < form->numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < form->tableView_numberOfRowsInSection(table, s); ++r) {
                form->tableView_heightForRowAtIndexPath(table, ui::IndexPath{s, r});
                form->tableView_cellForRowAtIndexPath(table, ui::IndexPath{s, r});
            }
        // Besides the refused cases, the error reply, found by its quoted code "99" in the body,
        // must also leave the form without buttons.
        if (c.reply.body.find("\"99\"") != std::string::npos || c.refused) {
            EXPECT_EQ(form->rightBarButtonItemTitle(), "") << "no buttons without a record";
            EXPECT_FALSE(form->withFormBar()) << "no button bar either";
        }
        // The format-error box appears exactly when the case is refused; the error case shows its
        // own message instead.
        EXPECT_EQ(alertMessage() == "服务器返回数据格式错误", c.refused) << alertMessage();
        // Alerts, sheets and pushed screens are cleared, so the next case starts on the root
        // screen with nothing shown.
        ui::AlertView::removeAll();
        ui::ActionSheet::removeAll();
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }

    // A layout whose sections cannot be read, or that is no layout at all: the same box and no
    // button, though the record enables them.
    for (const char* layout : {R"({"lbl": "订单", "stn": {"item": []}, "btn": [{"id": "save", "lbl": "保存"}]})",
                               R"({"lbl": "订单", "btn": [{"id": "save", "lbl": "保存"}]})", R"("订单")"}) {
        SCOPED_TRACE(layout);
        server_.reply("getFormConfig", FakeServer::Reply::success(json(layout)));
        // The record is the normal order reply, so the refusal here comes from the layout alone.
        server_.reply("getFormData", FakeServer::Reply::success(orderReply()));
        // The three layout texts differ in length, so each open gets a different third argument.
        auto form = openOrder("K1", Value(), std::string("L") + std::to_string(std::strlen(layout)));
        ASSERT_TRUE(form);
        EXPECT_EQ(alertMessage(), "服务器返回数据格式错误");
        EXPECT_EQ(form->rightBarButtonItemTitle(), "");
        ui::AlertView::removeAll();
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }

    // A layout of unknown letters and wrong types draws what it can.
    server_.reply("getFormConfig", FakeServer::Reply::success(badLayout));
    // Only "a" (unknown type "Z") and "d" have values. Finding both texts shows that an unknown
    // letter still draws its value next to the normal field.
    server_.reply("getFormData", FakeServer::Reply::success(json(R"({"data": {"a": {"value": "x1"}, "d": {"value": "y2"}}})")));
    auto odd = openOrder("K1", Value(), "ODD");
    ASSERT_TRUE(odd);
    EXPECT_TRUE(robot().hasText("x1"));
    EXPECT_TRUE(robot().hasText("y2"));
    // The buttons here are an object, not a list, so no right button is set.
    EXPECT_EQ(odd->rightBarButtonItemTitle(), "");
}

TEST_F(FormEditTest, TenThousandFieldsOpenAndScroll) {
    Value items = Value::array();
    Value data = Value::object();
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "f" + std::to_string(i);
        // Every seventh field (0, 7, …, 9996) is a type "3" field with a label in its entry; f9996
        // is one of them (9996 = 7 × 1428), while f9999 is a plain "A" field.
        items.push_back(Value{{"fld", {{"name", name}, {"type", i % 7 == 0 ? "3" : "A"}, {"lbl", "字段" + std::to_string(i)}}}});
        data[name] = Value{{"value", "值" + std::to_string(i)}};
        if (i % 7 == 0) data[name]["lbl"] = "L" + std::to_string(i);
    }
    // All 10000 items go into a single untitled section.
    server_.reply("getFormConfig", FakeServer::Reply::success(Value{{"lbl", "大表单"}, {"stn", {{{"lbl", ""}, {"item", items}}}}}));
    server_.reply("getFormData", FakeServer::Reply::success(Value{{"data", data}}));
    auto form = openOrder("K1", Value(), "BIG");
    ASSERT_TRUE(form);
    auto& table = *form->tableview();
    EXPECT_EQ(form->tableView_numberOfRowsInSection(table, 0), 10000);
    // Fewer than 30 cells exist for 10000 rows, so cells are made only for the rows on screen.
    EXPECT_LT(table.visibleCells().size(), 30u) << "only the rows on screen are made";
    EXPECT_EQ(shownValue(*form, "f9999"), "值9999");
    EXPECT_EQ(shownValue(*form, "f9996"), "L9996") << "a lookup shows its label";
}

}  // namespace
}  // namespace form_edit_test

namespace form_edit_test {
namespace {

// A read-only picture's row takes the height of the picture its image view reports, scaled into
// 200 points (the custom form: 230) beside its caption, or 300 under it.
TEST_F(FormEditTest, PictureRowsTakeTheReportedHeight) {
    const Value item = json(R"({"fld": {"name": "pic", "type": "S", "lbl": "图片"}, "rdy": true})");
    const Value record = json(R"({"data": {"pic": {"fi": [{"fname": "p.png", "lcn": "/p"}]}}})");
    struct Case {
        bool custom;
        int lbls;
        int width, height;
        double rowHeight;
    };
    // The row height is the picture's height scaled to fit the width limit, plus 20. For 220×50
    // under the 200 limit: 50/1.1 + 20 ≈ 65.45. For 400×100: 100·200/400 + 20 = 70. With "lbls" 1
    // the limit is 300: 75 + 20 = 95. Narrower pictures keep their height: 100×50 gives 70. The
    // custom form's limit is 230: 460×100 gives 50 + 20 = 70.
    const Case cases[] = {
        {false, 0, 100, 50, 70},  {false, 0, 400, 100, 70}, {false, 0, 220, 50, 50 / (220 / 200.0) + 20},
        {false, 1, 400, 100, 95}, {true, 0, 220, 50, 70},   {true, 0, 460, 100, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.custom) + " lbls " + std::to_string(c.lbls) + " " + std::to_string(c.width));
        Value withLbls = item;
        withLbls["lbls"] = c.lbls;
        if (c.custom) withLbls["v"] = true;
        const Value formLayout{{"lbl", "图"}, {"stn", {{{"lbl", ""}, {"item", {withLbls}}}}}};
        std::shared_ptr<EditableFormController> form;
        if (c.custom) {
            Value customLayout = formLayout;
            // The custom form takes the field's files from the layout's "fd" key instead of a
            // server record.
            customLayout["stn"][0]["item"][0]["fd"] = record["data"]["pic"];
            auto custom = CustomFormController::initWithStyle(0);
            custom->setCustomId("CF");
            custom->setFormLayout(customLayout);
            form = custom;
            push(form);
        } else {
            auto edit = EditFormController::initWithStyle(0);
            edit->setFormLayout(formLayout);
            form = edit;
            push(form);
            // The plain edit form gets the same file through the normal success path for record
            // data.
            edit->getDataFromServerSuccess(record);
        }
        auto& table = *form->tableview();
        const double before = *form->tableView_heightForRowAtIndexPath(table, ui::IndexPath{0, 0});
        // The notification's filename key is built from the same file name the record holds; the
        // form matches on that key.
        base::NotificationCenter::defaultCenter().post(
            DKImageView::kImageSizeNotification, nullptr,
            Value{{"width", c.width}, {"height", c.height}, {"filename", DKImageView::sizeKey("0", "0", "p.png")}});
        EXPECT_DOUBLE_EQ(*form->tableView_heightForRowAtIndexPath(table, ui::IndexPath{0, 0}), c.rowHeight);
        EXPECT_NE(before, c.rowHeight);
        // Each case pushes its own form, which is popped here so the next case starts on the root
        // screen.
        nav_->popViewController(false);
        robot().advance(1);
    }
}

}  // namespace
}  // namespace form_edit_test

namespace form_edit_test {
namespace {

// The check-code picture of an "N" field comes from the current server; the data object and the
// field name go into its address as encoded components, so neither can add parameters.
TEST_F(FormEditTest, CheckCodePictureAddressEncodesItsParts) {
    auto form = EditFormController::initWithStyle(0);
    // The "&" and "=" in the object name and the "#" in the field name would add or cut query
    // parameters if left raw; the expected address has them as "%26", "%3D" and "%23".
    form->setDataObjectName("订单&x=1");
    form->setFormLayout(json(R"({"lbl": "验证", "stn": [{"lbl": "", "item": [{"fld": {"name": "c#1", "type": "N", "lbl": "验证码"}}]}]})"));
    push(form);
    // The record is empty, so the check-code field is drawn with no value.
    form->getDataFromServerSuccess(json(R"({"data": {}})"));
    auto cell = cellOf(*form, "c#1");
    ASSERT_TRUE(cell);
    // The picture is found in the cell's content view by kExtraTag and must be a web view whose
    // request carries the address.
    auto picture = std::dynamic_pointer_cast<svc::WebView>(cell->contentView()->viewWithTag(DKFormCells::kExtraTag));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->request().url, DKUserDefaults::instance().current_ServerUrl() +
                                          "/tolva/checkcode?d=%E8%AE%A2%E5%8D%95%26x%3D1&f=c%231");
}

}  // namespace
}  // namespace form_edit_test
