// The slide-up lookup picker over a form against a FakeServer: the list request, the panel in the
// form's client view, what "确定" writes and back-fills for each kind of field value, "取消", a
// server error, a form closed while the list is on its way, and the query form's side.
#include <gtest/gtest.h>

#include "Platform/UI/NavigationController.h"
#include "SlideUpFixture.h"

namespace form_slideup_test {
namespace {

TEST_F(SlideUpTest, TheListIsAskedForWholeAndThePanelSlidesUpInTheForm) {
    auto form = pushForm();
    open(form, json(R"({"value": "C2", "lbl": "客户2"})"));
    // `open` does not wait, so a panel object already exists but stays hidden until the list reply
    // arrives.
    EXPECT_FALSE(LookupSelectView::current()->isShown()) << "nothing shows before the list is in";
    waitForReplies("getListData");

    const auto requests = server_.requestsFor("getListData");
    ASSERT_EQ(requests.size(), 1u);
    // The request carries the data object, the list layout and the filter `open` passes by
    // default. It also has page "-1".
    EXPECT_EQ(requests[0].req, json(R"({"dto": "Customer", "layout": "customerLookup",
                                        "ft": [{"fld": "area", "type": "1", "value": "闽北"}], "p": "-1"})"))
        << "every row in one reply: page -1";

    robot().advance(1);
    auto panel = LookupSelectView::current();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(panel->superview(), form->clientView());
    // The panel is 244 high: a 28 toolbar over a 216 picker. It is placed at y = h − 244, so its
    // bottom edge matches the client view's bottom.
    const double h = form->clientView()->bounds().height();
    EXPECT_EQ(panel->frame(), (ui::Rect{0, h - 244, form->width(), 244})) << "its bottom meets the client view's";
    EXPECT_EQ(panel->toolBar()->frame(), (ui::Rect{0, 0, form->width(), 28}));
    EXPECT_EQ(panel->selectPicker()->frame(), (ui::Rect{0, 28, form->width(), 216}));
    EXPECT_EQ(panel->titleBtn()->title(), "选择客户");
    // The title bar stops taking touches while the panel shows; the tests below expect it back
    // once the panel closes.
    EXPECT_FALSE(form->navigationBar()->isUserInteractionEnabled()) << "the title bar rests while the panel shows";

    auto& wheel = *panel->selectPicker()->_picker();
    ASSERT_EQ(wheel.numberOfRowsInComponent(0), 3);
    // The entry's key C2 belongs to the second row, so the wheel opens on index 1.
    EXPECT_EQ(wheel.selectedRowInComponent(0), 1) << "on the row holding the field's key";
    auto row = wheel.viewForRow(1, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), "客户2");
    EXPECT_EQ(row->frame().size, (ui::Size{280, 50}));
    EXPECT_TRUE(robot().hasText("客户3")) << "the rows near the choice show";
}

TEST_F(SlideUpTest, ConfirmWritesTheRowAndBackFillsForEachKindOfValue) {
    // Five rows have no usable key: a row with no key, the number 7, a null key, an empty key and
    // the string "x". All five are dropped, leaving C2 as the only record, so its index is 0.
    const char* const kKeylessRows = R"({"rl": [{"desc": "无键", "data": {"city": {"value": "无"}}}, 7,
        {"key": null, "desc": "空键"}, {"key": "", "desc": "空键"}, "x",
        {"key": "C2", "desc": "客户2", "data": {"city": {"value": "建瓯"}}}]})";
    struct Case {
        const char* name;
        const char* entry;      // the field's entry when tapped
        int turnTo;             // -1: "确定" as it opened
        const char* list;       // null: the three customers; else the reply
        const char* written;    // the field's entry written
        const char* fills;      // the back-fills, in order ("[]": none)
        int wheelRow;           // the row the wheel opened on
        int remembered;         // the remembered row afterwards
    } cases[] = {
        {"an empty field takes the first row", "{}", -1, nullptr, R"({"value": "C1", "lbl": "客户1"})",
         R"([["city", {"value": "南平"}], ["phone", {"value": "0599-1"}]])", 0, 0},
        {"a held key keeps its value and label and back-fills from its row", R"({"value": "C2", "lbl": "旧名"})", -1,
         nullptr, R"({"value": "C2", "lbl": "旧名"})",
         R"([["city", {"value": "建瓯"}], ["phone", {"value": "0599-2"}]])", 1, 1},
        {"a turned wheel takes its row; a missing back-fill is an empty entry", R"({"value": "C1", "lbl": "客户1"})",
         2, nullptr, R"({"value": "C3", "lbl": "客户3"})", R"([["city", {"value": "武夷山"}], ["phone", {}]])", 0, 2},
        {"a key no row holds stays as it is and back-fills nothing", R"({"value": "X9", "lbl": "别处", "df": "d"})",
         -1, nullptr, R"({"value": "X9", "lbl": "别处", "df": "d"})", "[]", 0, 0},
        {"an empty list writes empty texts", "{}", -1, R"({"rl": [], "tp": 0})", R"({"value": "", "lbl": ""})", "[]",
         -1, 0},
        {"rows without data back-fill empty entries", "{}", -1, R"({"rl": [{"key": "k", "desc": "d"}]})",
         R"({"value": "k", "lbl": "d"})", R"([["city", {}], ["phone", {}]])", 0, 0},
        {"rows without a key are left out: the first row is a record", "{}", -1, kKeylessRows,
         R"({"value": "C2", "lbl": "客户2"})", R"([["city", {"value": "建瓯"}], ["phone", {}]])", 0, 0},
        {"rows without a key are left out: the wheel turns to records only", R"({"value": "C1", "lbl": "客户1"})", 0,
         kKeylessRows, R"({"value": "C2", "lbl": "客户2"})", R"([["city", {"value": "建瓯"}], ["phone", {}]])", 0, 0},
    };
    // Each case starts from reset state with its own list reply and a newly pushed form. That way
    // the wheel row and the remembered row reflect this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupSelectView::resetProcessState();
        server_.reply("getListData", FakeServer::Reply::success(c.list ? json(c.list) : customers()));
        auto form = pushForm();
        auto panel = openAndWait(form, json(c.entry));
        ASSERT_TRUE(panel && panel->isShown());
        EXPECT_EQ(panel->selectPicker()->_picker()->selectedRowInComponent(0), c.wheelRow);
        if (c.turnTo >= 0) robot().pickRow(0, static_cast<std::size_t>(c.turnTo));
        robot().pressBarItem("确定");
        robot().advance(1);

        const Value written = json(c.written);
        // The writes come in a fixed order. First the field entry, then a display write whose
        // value is the written label, then the back-fills in `backFillPairs` order (city, phone).
        // There is no formula write in any case.
        std::vector<FormWrite> expected{{"field", "customer", written},
                                        {"display", "customer", Value{{"value", written["lbl"]}}}};
        for (const Value& fill : json(c.fills)) expected.push_back({"back-fill", fill[0].get<std::string>(), fill[1]});
        EXPECT_EQ(form->writes, expected) << "and no formula";
        EXPECT_EQ(control_->text(), written["lbl"].get<std::string>());
        // For example, turning to row 2 leaves 2 remembered. A key no row holds leaves 0, and so
        // does an empty list, whose wheel opened on −1.
        EXPECT_EQ(LookupSelectView::rememberedRow(), c.remembered);
        EXPECT_FALSE(panel->isShown());
        EXPECT_EQ(panel->superview(), nullptr);
        // After closing, `current()` gives nothing, so the next tap builds a new panel.
        EXPECT_EQ(LookupSelectView::current(), nullptr) << "a closed panel is dropped";
        EXPECT_TRUE(form->navigationBar()->isUserInteractionEnabled());
        // Pops back to the root so the next case pushes its own form.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

TEST_F(SlideUpTest, CancelLeavesTheFieldAndTheRememberedRow) {
    auto form = pushForm();
    auto panel = openAndWait(form, json(R"({"value": "C2", "lbl": "客户2"})"));
    ASSERT_TRUE(panel);
    robot().pickRow(0, 2);
    robot().pressBarItem("取消");
    // The slide-down still counts as shown until the Robot advances.
    EXPECT_TRUE(panel->isShown()) << "it counts as shown while it slides down";
    robot().advance(1);
    EXPECT_TRUE(form->writes.empty());
    EXPECT_EQ(control_->text(), "客户2");
    // The remembered row stays 1, the row of C2 it opened on, not the row 2 the wheel was turned
    // to.
    EXPECT_EQ(LookupSelectView::rememberedRow(), 1);
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_TRUE(form->navigationBar()->isUserInteractionEnabled());
    EXPECT_NE(LookupSelectView::instance(), panel) << "the next tap gets a new panel";
}

TEST_F(SlideUpTest, AFormActingElsewhereClosesTheShownPanelOnce) {
    auto form = pushForm();
    auto panel = openAndWait(form, json("{}"));
    ASSERT_TRUE(panel);
    // The second call finds the panel already closing and does nothing more. "确定" pressed during
    // the slide-down writes nothing either.
    LookupSelectView::cancelShown();
    LookupSelectView::cancelShown();
    robot().pressBarItem("确定");  // pressed while it slides down: nothing more happens
    robot().advance(1);
    EXPECT_TRUE(form->writes.empty());
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(LookupSelectView::current(), nullptr);
    // With no panel shown, the call must return quietly.
    LookupSelectView::cancelShown();  // none shown: nothing to do
}

TEST_F(SlideUpTest, AServerErrorIsShownAndNothingOpens) {
    // An error reply with a code and a message: the message is what the alert must show.
    server_.reply("getListData", FakeServer::Reply::error("7", "没有查询权限"));
    auto form = pushForm();
    open(form, json(R"({"value": "C2", "lbl": "客户2"})"));
    waitForReplies("getListData");
    robot().advance(1);
    EXPECT_EQ(alertMessage(), "没有查询权限");
    auto panel = LookupSelectView::current();
    // Either no panel was made, or it never showed.
    EXPECT_TRUE(!panel || !panel->isShown());
    EXPECT_TRUE(form->writes.empty());
    EXPECT_EQ(control_->text(), "客户2");
}

TEST_F(SlideUpTest, AFormClosedWhileTheListIsOnItsWayShowsNothing) {
    auto form = pushForm();
    open(form, json("{}"));
    // The test keeps only a weak reference. After the pop, `expired()` shows that the pending list
    // request did not keep the form alive.
    std::weak_ptr<StandInForm> gone = form;
    form.reset();
    nav_->popViewController(false);
    robot().advance(1);
    waitForReplies("getListData");
    robot().advance(1);
    EXPECT_TRUE(gone.expired());
    auto panel = LookupSelectView::current();
    EXPECT_TRUE(!panel || !panel->isShown());

    // The next form opens its own panel.
    auto next = pushForm();
    auto shown = openAndWait(next, json("{}"));
    ASSERT_TRUE(shown && shown->isShown());
    // The next form's panel sits in that form's client view, not the closed one's.
    EXPECT_EQ(shown->superview(), next->clientView());
}

TEST_F(SlideUpTest, TheQueryFormTakesTheKeyAndNoBackFills) {
    auto form = pushForm<StandInQueryForm>();
    auto panel = openAndWait(form, json("{}"));
    ASSERT_TRUE(panel);
    robot().pickRow(0, 1);
    robot().pressBarItem("确定");
    robot().advance(1);
    EXPECT_EQ(form->writes, (std::vector<FormWrite>{{"field", "customer", json(R"({"value": "C2", "lbl": "客户2"})")},
                                                    {"display", "customer", json(R"({"value": "客户2"})")}}));
}

}  // namespace
}  // namespace form_slideup_test
