// The slide-up lookup on a real edit form, driven by the Robot over HTTP: the tap on the row
// opens the panel over the form, the chosen row comes back as the field's value, label and "__"
// entry, back-fills a text field and a lookup field (whose label the form completes from the
// server), runs no formula, and is what the save sends. The keyboard, taps on other rows and
// buttons close the panel first.
#include <gtest/gtest.h>

#include "tests/Classes/Form/Edit/FormEditFixture.h"
#include "Classes/MainUI/UIController/Form/Editors/LookupSelectView.h"

namespace form_edit_test {
namespace {

// Builds the order layout for the slide-up lookup. It changes the first section's item 1, the one
// bound as `customer`, giving it the lookup keys and two back-fill pairs. Each pair copies row
// data `bf` into form field `fld`, so `city` goes to city and `rep` goes to rep. It also appends a
// `rep` field whose `robj` is Staff.
Value slideUpOrderLayout() {
    Value layout = orderLayout();
    // A reference, so the changes land in `layout` itself rather than in a copy.
    Value& customer = layout["stn"][0]["item"][1];
    customer["lpst"] = "3";
    customer["lplyt"] = "customerLookup";
    customer["lpbf"] = json(R"([{"bf": "city", "fld": "city"}, {"bf": "rep", "fld": "rep"}])");
    // The `rep` back-fill needs a field to land in. Its `robj` makes the form ask the server for
    // the label of whatever key is back-filled.
    layout["stn"][0]["item"].push_back(json(R"({"fld": {"name": "rep", "type": "3", "lbl": "业务员", "robj": "Staff"}})"));
    return layout;
}

// The three rows the lookup lists. Each row's data holds both back-filled values; the third row
// (C3, 武夷山, S3) is the one the first test picks.
Value customerRows() {
    return json(R"({"tp": 1, "rl": [
        {"key": "C1", "desc": "客户1", "data": {"city": {"value": "南平"}, "rep": {"value": "S1"}}},
        {"key": "C2", "desc": "客户2", "data": {"city": {"value": "建瓯"}, "rep": {"value": "S2"}}},
        {"key": "C3", "desc": "客户3", "data": {"city": {"value": "武夷山"}, "rep": {"value": "S3"}}}]})");
}

class SlideUpEditFormTest : public FormEditTest {
protected:
    // Resetting LookupSelectView's process-wide state after the base setup keeps a panel or
    // remembered row from an earlier test out of this one. The replies are registered before any
    // form opens.
    void SetUp() override {
        FormEditTest::SetUp();
        LookupSelectView::resetProcessState();
        server_.reply("getFormConfig", FakeServer::Reply::success(slideUpOrderLayout()));
        server_.reply("getListConfig", FakeServer::Reply::success(json(R"({"lbl": "选择客户", "layout": "customerLookup"})")));
        server_.reply("getListData", FakeServer::Reply::success(customerRows()));
        // The form's record, and the label of a staff key the form asks for on its own.
        server_.on("getFormData", [](const Value& req, const auto&) {
            // One handler serves two kinds of `getFormData` call. A Staff request gets a label
            // built from its key, for example key S3 gives "业务员S3"; every other request gets the
            // order record.
            if (base::textAt(req, "dto") == "Staff")
                return FakeServer::Reply::success(Value{{"desc", "业务员" + base::textAt(req, "key")}});
            return FakeServer::Reply::success(orderReply());
        });
    }
    void TearDown() override {
        LookupSelectView::resetProcessState();
        FormEditTest::TearDown();
    }

    // Tapping the row sends `getListData`. The panel shows only after that reply and one more
    // Robot step. This uses EXPECT because it returns a value; callers ASSERT on the result.
    std::shared_ptr<LookupSelectView> openPanel(EditFormController& form) {
        tapRow(form, "customer");
        waitForReplies("getListData");
        robot().advance(1);
        auto panel = LookupSelectView::current();
        EXPECT_TRUE(panel && panel->isShown()) << "the panel is up";
        return panel;
    }
};

TEST_F(SlideUpEditFormTest, TheChosenRowFillsTheFormWithoutAFormulaAndIsSaved) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto panel = openPanel(*form);
    ASSERT_TRUE(panel);
    // The panel lives inside the form's view, so nothing is pushed over the form.
    EXPECT_EQ(nav_->topViewController(), form) << "the form stays on top";
    EXPECT_EQ(lastRequest("getListData")["p"], "-1");
    EXPECT_EQ(panel->selectPicker()->_picker()->numberOfRowsInComponent(0), 3);

    // Row 2 is C3, so every value checked below comes from the third customer row.
    robot().pickRow(0, 2);
    robot().pressBarItem("确定");
    robot().advance(1);

    EXPECT_EQ(entryOf(*form, "customer"), json(R"({"value": "C3", "lbl": "客户3"})"));
    // The `__` entry holds the chosen row's label as its value.
    EXPECT_EQ(entryOf(*form, "__customer"), json(R"({"value": "客户3"})"));
    EXPECT_EQ(entryOf(*form, "city"), json(R"({"value": "武夷山"})"));
    // The row gives only S3; the label comes from the Staff reply the form asks for on its own.
    EXPECT_EQ(entryOf(*form, "rep"), json(R"({"value": "S3", "lbl": "业务员S3"})")) << "the label asked for";
    const auto labels = server_.requestsFor("getFormData");
    ASSERT_FALSE(labels.empty());
    // The last `getFormData` request is that label request, so it must carry S3's key.
    EXPECT_EQ(labels.back().req, json(R"({"dto": "Staff", "layout": "", "key": "S3", "e": "1"})"));
    EXPECT_TRUE(server_.requestsFor("calc").empty()) << "the slide-up lookup runs no formula";
    EXPECT_EQ(shownValue(*form, "customer"), "客户3");
    EXPECT_EQ(shownValue(*form, "city"), "武夷山");
    EXPECT_EQ(shownValue(*form, "rep"), "业务员S3");

    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    pressButton("保存");
    waitForReplies("saveFormData");
    // The save must send the key, not the label, together with both back-filled values.
    const Value saved = lastRequest("saveFormData")["r"]["data"];
    EXPECT_EQ(saved["customer"]["value"], "C3");
    EXPECT_EQ(saved["city"]["value"], "武夷山");
    EXPECT_EQ(saved["rep"]["value"], "S3");
}

TEST_F(SlideUpEditFormTest, ATapOnAnotherRowOrAButtonClosesThePanelAndLeavesTheField) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    const Value before = entryOf(*form, "customer");
    // In each case the panel is open with row 0 picked but not confirmed. Whatever closes it must
    // leave the field as it was before the panel opened.
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"the keyboard", [&] { typeInto(*form, "code", ""); }},
        {"a tap on another row", [&] {
             // The switch row: it opens nothing of its own.
             form->tableView_didSelectRowAtIndexPath(*form->tableview(), pathOf(*form, "paid"));
         }},
        {"a with-form button (beneath the panel: the form's own call)", [&] {
             // The button calls the server, so it needs a reply to finish.
             server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
             auto button = std::dynamic_pointer_cast<ui::Button>(form->withFormBar()->subviews().at(0));
             // ASSERT inside a lambda returns only from the lambda, so a missing button fails the
             // case while the loop carries on.
             ASSERT_TRUE(button);
             form->withFormButtonsAction(*button);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case opens a fresh panel, since the one before it was closed.
        auto panel = openPanel(*form);
        ASSERT_TRUE(panel);
        robot().pickRow(0, 0);
        c.act();
        robot().advance(1);
        EXPECT_FALSE(panel->isShown());
        EXPECT_EQ(panel->superview(), nullptr);
        EXPECT_EQ(entryOf(*form, "customer"), before);
        // Clears what a case can leave behind: an alert, the keyboard's first responder, or a
        // controller the button pushed. This way the next case starts with the form on top.
        ui::AlertView::removeAll();
        if (auto responder = form->findFirstResponder()) responder->resignFirstResponder();
        if (nav_->topViewController() != form) nav_->popToViewController(form, false);
        robot().advance(1);
    }
}

}  // namespace
}  // namespace form_edit_test
