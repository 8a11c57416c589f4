// The option editors on the edit form, end to end against the fake server: what each kind of
// option field stores, labels and shows for the user's choice and what the save sends; cancel and
// bad values; the formula and the automatic back-fill by the form below the pop-up.
#include <gtest/gtest.h>

#include "FormOptionsFixture.h"
#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"
#include "Platform/UI/TableView.h"

namespace form_options_test {
namespace {

// Each case opens a fresh order, ticks options and checks four things: the entry (value plus lbl),
// its "__" twin holding only the label as value, what the row draws, and what the save sends. For
// multi-select the stored ticks are kept, and the result follows list order. For example, tags
// start as "y", so tapping Z then X gives "x,y,z" rather than "y,z,x". Tapping Y alone takes away
// the stored tick, leaving "".
TEST_F(FormOptionsTest, EachKindOfOptionFieldStoresLabelsAndShowsTheChoice) {
    struct Case {
        const char* name;
        const char* field;
        std::vector<std::string> taps;
        bool confirm;  // a multi-select list is committed with "确定"
        const char* value;
        const char* label;
        const char* shown;
    } cases[] = {
        {"single select: one tap commits", "kind", {"批发"}, false, "2", "批发", "批发"},
        {"single select with icons: the row draws the chosen one", "state", {"已发货"}, false, "2", "已发货", "<1 icon>"},
        {"an icon not in the bundle: the label shows", "state", {"已取消"}, false, "3", "已取消", "已取消"},
        {"multi select: in list order, whatever the order of taps", "tags", {"Z", "X"}, true, "x,y,z", "X,Y,Z",
         "X,Y,Z"},
        {"multi select: the one tick taken away", "tags", {"Y"}, true, "", "", ""},
        {"multi select with an icon among the chosen", "colors", {"蓝", "红"}, true, "r,b", "红,蓝", "<1 icon>"},
        {"multi select: chosen options without icons show their labels", "colors", {"绿"}, true, "g", "绿", "绿"},
        {"options of the record itself: its marks follow the choice", "grade", {"丙"}, false, "c", "丙", "丙"},
        {"the record's own options with icons: the label keeps no picture names", "notify", {"电话", "门店"}, true,
         "s,t", "门店,电话", "<2 icons>"},
    };
    // Choosing in "kind" runs the formula, so the fake server needs a calc reply before any case
    // taps it.
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "", "value": ""})")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = openOrder();
        ASSERT_TRUE(form);
        ASSERT_TRUE(openPopup(*form, c.field));
        tapOptions(c.taps);
        if (c.confirm) robot().tap(robot().findButton("确定"));
        letClose();
        // letClose gives the pop-up half a second to slide out; the form is on top only after
        // that.
        ASSERT_EQ(nav_->topViewController(), form) << "the pop-up has left";
        EXPECT_EQ(entryOf(*form, c.field), (Value{{"value", c.value}, {"lbl", c.label}}));
        EXPECT_EQ(entryOf(*form, std::string("__") + c.field), (Value{{"value", c.label}}));
        // reloadData rebuilds the cells, so shown() reads a row drawn from the new entry rather
        // than the old cell.
        form->reloadData();
        EXPECT_EQ(shown(*form, c.field), c.shown);

        // save() presses the button, waits for one more saveFormData request, answers the success
        // alert and returns the data sent.
        const Value sent = save();
        EXPECT_EQ(sent[c.field]["value"], c.value);
        EXPECT_EQ(sent[c.field]["lbl"], c.label);
        EXPECT_EQ(sent[std::string("__") + c.field], (Value{{"value", c.label}}));
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        // The stack is popped without animation; the extra second lets it settle before the next
        // case pushes a new form.
        robot().advance(1);
    }
}

TEST_F(FormOptionsTest, ThePopUpTicksTheCurrentValuesAndPlacesItsList) {
    // The empty part between the commas of "x,,z" must be skipped, so only x and z are ticked.
    server_.reply("getFormData", FakeServer::Reply::success(optionsReply(json(R"({"tags": {"value": "x,,z"}})"))));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto shownPopup = openPopup(*form, "tags");
    ASSERT_TRUE(shownPopup);
    EXPECT_FALSE(shownPopup->isSingleSelect());
    EXPECT_EQ(shownPopup->selectedItems(), (std::vector<std::string>{"x", "z"})) << "empty parts are ignored";
    auto table = shownPopup->tableView();
    std::vector<ui::TableViewCellAccessoryType> ticks;
    // Rows 0 to 2 are x, y and z in list order, so the expected ticks are on the first and last
    // rows.
    for (int row = 0; row < 3; ++row) ticks.push_back(table->cellForRowAtIndexPath({0, row})->accessoryType());
    using A = ui::TableViewCellAccessoryType;
    EXPECT_EQ(ticks, (std::vector<A>{A::Checkmark, A::None, A::Checkmark}));
    // Three options, multi select, on a 320 x 568 screen: centred above "取消" and "确定".
    const double h = shownPopup->height();
    // Each row is 58 high, plus 12, so three rows take 186, and the buttons below take 60; the two
    // together are centred. With h = 568 this gives y = (568 − 186 − 60) / 2 = 161.
    EXPECT_EQ(table->frame(), (ui::Rect{0, (h - 3 * 58 - 12 - 60) / 2, 320, 3 * 58 + 12}));
    ASSERT_TRUE(shownPopup->footView());
    // The foot with "取消" and "确定" starts exactly where the list ends.
    EXPECT_EQ(shownPopup->footView()->frame().y(), table->frame().maxY());
    EXPECT_TRUE(robot().hasText("取消"));
    EXPECT_TRUE(shownPopup->backView()) << "the form's picture lies behind the veil";
    EXPECT_TRUE(shownPopup->navigationController()->isNavigationBarHidden());
}

TEST_F(FormOptionsTest, CancelLeavesTheValueAndEveryOtherField) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    // A copy of the record's data, compared after cancel to prove nothing was written.
    const Value before = form->record().formData()["data"];
    ASSERT_TRUE(openPopup(*form, "tags"));
    tapOptions({"X", "Z", "Y"});
    robot().tap(robot().findButton("取消"));
    letClose();
    ASSERT_EQ(nav_->topViewController(), form);
    form->reloadData();
    EXPECT_EQ(form->record().formData()["data"], before) << "nothing written";
    // The row still shows the stored "Y", not the three ticks made before cancel.
    EXPECT_EQ(shown(*form, "tags"), "Y");
    // The next opening ticks the stored value again, not the cancelled ticks.
    auto again = openPopup(*form, "tags");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->selectedItems(), (std::vector<std::string>{"y"}));
    robot().tap(robot().findButton("取消"));
    letClose();
    // The entry was never rewritten, so the save sends it as loaded: a value with no lbl.
    EXPECT_EQ(save()["tags"], (Value{{"value", "y"}}));
}

// A single-select list has no buttons: a tap on the veil beside it leaves it, writing nothing.
TEST_F(FormOptionsTest, ATapOnTheVeilLeavesTheListUnchanged) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    const Value before = form->record().formData()["data"];
    for (const char* field : {"kind", "tags"}) {
        SCOPED_TRACE(field);
        ASSERT_TRUE(openPopup(*form, field));
        // The list is centred in the height, so a point 8 from the top of a 320-wide screen lands
        // on the veil for both the single-select and the multi-select pop-up.
        robot().tapAt(ui::Point{160, 8});
        letClose();
        ASSERT_EQ(nav_->topViewController(), form);
    }
    EXPECT_EQ(form->record().formData()["data"], before);
}

// A list longer than an editor shows is cut with a box, the options the field holds kept in it, so
// that a commit does not drop a value beyond the cut.
TEST_F(FormOptionsTest, AnOverlongListIsCutWithABoxKeepingTheChosenOptions) {
    // Five more options than the editor keeps. The stored "beyond" value is total − 2, that is
    // kMaxOptions + 3, which lies past the cut.
    const std::size_t total = OptionSelection::kMaxOptions + 5;
    const std::string beyond = std::to_string(total - 2);
    Value layout = optionsLayout();
    Value many = Value::array();
    for (std::size_t i = 0; i < total; ++i)
        many.push_back(Value{{"v", std::to_string(i)}, {"t", "选项" + std::to_string(i)}});
    // Item 3 of the layout (code, kind, state, tags) is "tags".
    layout["stn"][0]["item"][3]["fld"]["so"]["list"] = std::move(many);  // "tags", multi select
    server_.reply("getFormConfig", FakeServer::Reply::success(layout));
    server_.reply("getFormData",
                  FakeServer::Reply::success(optionsReply(Value{{"tags", Value{{"value", "2," + beyond}}}})));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto shownPopup = openPopup(*form, "tags");
    ASSERT_TRUE(shownPopup);
    EXPECT_EQ(alertMessage(), "选项过多，只显示前10000个。");
    robot().answerAlert("确定");
    const Value& list = shownPopup->itemList();
    // The first kMaxOptions options are kept, plus one appended entry for the stored value beyond
    // the cut.
    ASSERT_EQ(list.size(), OptionSelection::kMaxOptions + 1);
    EXPECT_EQ(list.back()["v"], beyond);
    // The pop-up marks ticks with the strings "1" and "0", not booleans.
    EXPECT_EQ(list.back()["selected"], "1");
    EXPECT_EQ(list[2]["selected"], "1");

    tapOptions({"选项3"});
    robot().tap(robot().findButton("确定"));
    letClose();
    const Value sent = save();
    // The kept value stays in the commit: 2 and the newly ticked 3 come first, and the appended
    // beyond comes last. The lbl follows the same order.
    EXPECT_EQ(sent["tags"]["value"], "2,3," + beyond);
    EXPECT_EQ(sent["tags"]["lbl"], "选项2,选项3,选项" + beyond);
}

TEST_F(FormOptionsTest, ValuesNotInTheListTickNothingAndAnEmptyListClosesOnItsRow) {
    server_.reply("getFormData", FakeServer::Reply::success(
                                     optionsReply(json(R"({"kind": {"value": "9"}, "tags": {"value": "q,w"}})"))));
    auto form = openOrder();
    ASSERT_TRUE(form);
    const Value before = form->record().formData()["data"];
    for (const char* field : {"kind", "tags"}) {
        SCOPED_TRACE(field);
        auto shownPopup = openPopup(*form, field);
        ASSERT_TRUE(shownPopup);
        // "9" is not a value of kind, and neither "q" nor "w" is a value of tags, so every item
        // must be marked "0".
        for (std::size_t i = 0; i < shownPopup->itemList().size(); ++i)
            EXPECT_EQ(shownPopup->itemList()[i]["selected"], "0");
        // Leave without a choice (a single-select list has no buttons: off the stack as its
        // pushed twin's "取消" does).
        shownPopup->selectCancelAction();
        // Popping without a choice needs time to finish before the form is on top again.
        robot().advance(1);
        ASSERT_EQ(nav_->topViewController(), form);
    }
    EXPECT_EQ(form->record().formData()["data"], before);

    auto empty = openPopup(*form, "empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(robot().hasText("无选项数据！"));
    // A field with no options gets selection type 0, whereas "kind" is a single-select field of
    // the same type letter.
    EXPECT_EQ(empty->selectionType(), 0);
    // The placeholder row is tappable; the tap closes the pop-up and writes nothing.
    robot().tap("无选项数据！");
    letClose();
    EXPECT_EQ(nav_->topViewController(), form);
    EXPECT_EQ(form->record().formData()["data"], before);
}

TEST_F(FormOptionsTest, TheFormulaRunsAndItsReplyReachesTheFormUnderThePopUp) {
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "code", "value": "D-9"})")));
    auto form = openOrder();
    ASSERT_TRUE(form);
    ASSERT_TRUE(openPopup(*form, "kind"));
    robot().tap("批发");
    // The reply is taken while the pop-up still slides out on top of the form.
    robot().waitForRequests(server_, "calc");
    robot().waitFor([] { auto dao = DravikServerDAO::latestJsonDAO(); return !dao || !dao->isRunning(); },
                    "the calc reply");
    base::RunLoop::main().drain();
    EXPECT_TRUE(popup()) << "still on top when the reply came";
    const Value calc = lastRequest("calc");
    // The lookup "L9" and action "S9" from the kind's style are sent as lub and sid.
    EXPECT_EQ(calc["lub"], "L9");
    EXPECT_EQ(calc["sid"], "S9");
    EXPECT_EQ(calc["r"][0]["data"]["kind"]["value"], "2") << "the formula reads the new choice";
    // The reply names "code" with "D-9", so that field of the form below is written.
    EXPECT_EQ(entryOf(*form, "code"), (Value{{"value", "D-9"}}));
    letClose();
    EXPECT_EQ(shown(*form, "code"), "D-9");
    EXPECT_EQ(save()["code"]["value"], "D-9");
}

// Stands in for a form built on the edit form: "exactly the edit form" does not take it in.
class DerivedEditForm : public EditFormController {
public:
    DerivedEditForm() : EditFormController(ui::TableViewStyle::Plain) {}
};

// The same choice in "kind" is made on three kinds of form. The calc request count shows whether
// the formula ran, and the note shows whether the back-fill happened. Choosing "未分类" (value "0",
// the layout's invalid) skips only the back-fill.
TEST_F(FormOptionsTest, OnlyEditFormsRunTheFormulaEditAndCustomTakeTheBackFill) {
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "", "value": ""})")));
    Value customLayout = optionsLayout();
    // Each item of the custom layout gets "v" set and an empty "fd" entry before getCustomForm
    // serves it.
    for (Value& item : customLayout["stn"][0]["item"]) {
        item["v"] = true;
        item["fd"] = Value{{"value", ""}};
    }
    server_.reply("getCustomForm", FakeServer::Reply::success(customLayout));
    enum class Form { Edit, DerivedEdit, Custom };
    struct Case {
        const char* name;
        Form form;
        const char* choice;
        bool formula;
        const char* note;  // the back-filled field afterwards
    } cases[] = {
        {"the edit form: formula and back-fill", Form::Edit, "批发", true, "批发"},
        {"the option named invalid: no back-fill", Form::Edit, "未分类", true, "原备注"},
        {"a subclass of the edit form: neither", Form::DerivedEdit, "批发", false, "原备注"},
        {"the custom form: the back-fill alone", Form::Custom, "批发", false, "批发"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests from earlier cases are cleared, so the calc count below covers this case alone.
        server_.clearRequests();
        std::shared_ptr<EditableFormController> form;
        if (c.form == Form::Edit) {
            form = openOrder();
        } else if (c.form == Form::DerivedEdit) {
            // The subclass is set up by hand as openOrder would set up the edit form: object,
            // layout name, key and layout. It is then pushed and fetched with getFormData.
            auto derived = std::make_shared<DerivedEditForm>();
            derived->setDataObjectName("Order");
            derived->setLayoutName("F1");
            derived->setKeyValue("K1");
            derived->setFormLayout(optionsLayout());
            push(derived);
            derived->getDataFromServer();
            waitForReplies("getFormData");
            form = derived;
        } else {
            dispatch(json(R"({"actionType": "forward_custom_form", "id": "CF1"})"));
            waitForReplies("getCustomForm");
            form = std::dynamic_pointer_cast<CustomFormController>(nav_->topViewController());
            // The custom form loads no record, so the note is given "原备注" by hand; this makes the
            // back-fill visible as a change.
            form->record().setFieldValue("note", "原备注");
        }
        ASSERT_TRUE(form);
        ASSERT_TRUE(openPopup(*form, "kind"));
        robot().tap(c.choice);
        letClose();
        ASSERT_EQ(nav_->topViewController(), form);
        // The test waits only when a formula is expected; the count is then checked as 1 or 0.
        if (c.formula) waitForReplies("calc");
        EXPECT_EQ(server_.requestsFor("calc").size(), c.formula ? 1u : 0u);
        EXPECT_EQ(entryOf(*form, "kind")["lbl"], c.choice);
        EXPECT_EQ(entryOf(*form, "note")["value"], c.note);
        // No reloadData runs here, so the note's row must already show the back-filled text.
        EXPECT_EQ(shown(*form, "note"), c.note);
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }
}

}  // namespace
}  // namespace form_options_test
