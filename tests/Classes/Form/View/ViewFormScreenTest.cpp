// The view form opened by "forward_view": the merged record (hidden fields, a row per file, empty
// label-less rows), the refresh after an edit form on top saves, rows measured after loading
// (rich text, pictures), taps through the view dispatch, the form's buttons and section tabs.
#include <gtest/gtest.h>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKWebView.h"
#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "FormViewFixture.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/SegmentedControl.h"

using namespace formview_test;

namespace {

// Builds the "fi" list of a file field: each name gives an object with its "fname" and an "lcn"
// under "loc/", so "a.txt" becomes {"fname": "a.txt", "lcn": "loc/a.txt"}. An empty list gives an
// empty array.
Value files(std::initializer_list<const char*> names) {
    Value fi = Value::array();
    for (const char* n : names) fi.push_back(Value{{"fname", n}, {"lcn", std::string("loc/") + n}});
    return fi;
}

// One section of five items. The files item has type "Y", and note and memo share type "A" with
// "lbls" 2. Of the two, only note gets an empty value from orderReply, so the first test can
// expect note dropped and memo kept.
Value orderLayout() {
    return Value{{"lbl", "订单"},
                 {"stn",
                  {section("基本", {item("name", "名称"), item("secret", "密级"), item("files", "附件", "Y"),
                                    item("note", "备注", "A", {{"lbls", 2}}), item("memo", "说明", "A", {{"lbls", 2}})})}}};
}

// With secretShown false the secret field carries "v": false, which the first test expects to hide
// that row. The "csty" label is what the form takes as its title, in place of the layout's "lbl".
Value orderReply(Value fi, bool secretShown) {
    Value secret{{"value", "绝密"}};
    if (!secretShown) secret["v"] = false;
    return Value{{"data",
                  {{"name", {{"value", "华东"}}},
                   {"secret", secret},
                   {"files", {{"fi", std::move(fi)}, {"df", "d1"}}},
                   {"note", {{"value", ""}}},
                   {"memo", {{"value", "有"}}}}},
                 {"csty", {{"label", "订单详情"}}}};
}

// Reads the field name of each row of section 0 of the form's record. A file field spread over
// several rows shows as ":copy:files" on every one of them.
std::vector<std::string> fieldNames(const ViewFormController& form) {
    std::vector<std::string> names;
    for (std::size_t r = 0; r < form.record().rowCount(0); ++r)
        names.push_back(DKUIToolkit::getFieldName(*form.record().item(0, r)));
    return names;
}

// An edit form that only saves: stands in for the client's own under its name for one test.
class SavingEditForm : public DKViewController, public DKFormScreen {
public:
    // The setters and getDataFromServer do nothing, so opening this form sends no request of its
    // own. Only save() below reaches the server.
    void setDataObjectName(const std::string&) override {}
    void setLayoutName(const std::string&) override {}
    void setKeyValue(const std::string&) override {}
    void setInitialValues(const Value&) override {}
    void setFormLayout(Value) override {}
    void setCustomId(const std::string&) override {}
    void getDataFromServer() override {}
    // Runs a "save" action as an edit_form button of "Order" with empty form data, through this
    // form's navigation controller. The view form beneath then shows the save reply's message and
    // asks for its data again.
    void save() {
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "save"}},
            Value{{"buttonId", "s"}, {"buttonType", "edit_form"}, {"dataObjectName", "Order"}, {"formData", Value::object()}},
            std::nullopt, navigationController());
    }
};

// While it lives, the registry builds SavingEditForm for the name "EditFormController". Its
// destructor gives the name back to the class registered before.
class EditFormStandIn {
public:
    // takeClass removes the class registered under the name and keeps it in real_ before the new
    // factory is registered. The factory ignores its int argument.
    EditFormStandIn() : real_(DKClassRegistry::shared().takeClass("EditFormController")) {
        DKClassRegistrar<SavingEditForm>("EditFormController", [](int) -> std::shared_ptr<DKViewController> {
            return std::make_shared<SavingEditForm>();
        });
    }
    // Unregisters the factory before putting the kept class back, so tests after this one build
    // the registered class again.
    ~EditFormStandIn() {
        DKClassRegistry::shared().unregisterClass("EditFormController");
        if (real_) DKClassRegistry::shared().putClass(std::move(real_));
    }

private:
    // Null when takeClass had nothing to give; the destructor then puts nothing back.
    std::unique_ptr<DKClass> real_;
};

}  // namespace

// The record has three files and a hidden secret field; the assertions cover the request, the
// merged rows, the title, the layout and the back image.
TEST_F(FormViewTest, OpensByForwardViewWithTheRecordMerged) {
    serveForm(orderLayout(), orderReply(files({"a.txt", "b.txt", "c.txt"}), false));
    auto form = openView();
    ASSERT_TRUE(form);

    // The first getFormData request carries the data object, the layout and the key the form was
    // opened with.
    const Value request = server_.requestsFor("getFormData").front().req;
    EXPECT_EQ(base::textAt(request, "e"), "0");
    EXPECT_EQ(base::textAt(request, "dto"), "Order");
    EXPECT_EQ(base::textAt(request, "layout"), "orderView");
    EXPECT_EQ(base::textAt(request, "key"), "K1");

    // The hidden field and the empty label-less one are gone; the three files are three rows.
    EXPECT_EQ(fieldNames(*form), (std::vector<std::string>{"name", ":copy:files", ":copy:files", ":copy:files", "memo"}));
    // Five rows: name, one row per file, and memo. The secret row is gone because "v" is false,
    // and the note row because its value is empty.
    auto rows = rowTexts(*form->tableview());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "名称|华东");
    EXPECT_EQ(rows[1].substr(0, rows[1].find('|')), "附件") << "the first file row has the label";
    EXPECT_EQ(rows[2].substr(0, rows[2].find('|')), "") << "the next ones have none";
    EXPECT_NE(rows[2].find("b.txt"), std::string::npos);
    EXPECT_EQ(rows[4], "说明|有");
    // The reply's "csty" label wins over the layout's "订单".
    EXPECT_EQ(form->title(), "订单详情");
    EXPECT_FALSE(form->sectionBar()) << "no sub-lists, no section tabs";
    // With no section bar the table's top sits at 64, right under the title bar.
    EXPECT_EQ(form->tableview()->frame().y(), 64) << "the table starts below the title bar";
    ASSERT_TRUE(form->backImageButton());
    robot().tap(form->backImageButton());
    robot().advance(1);
    EXPECT_NE(nav_->topViewController(), form) << "the back image pops the form";
}

// The view form's edit button opens the registered edit form; saving it brings back the view form,
// rebuilt from a second getFormData reply.
TEST_F(FormViewTest, AnEditFormSavedOnTopMakesTheFormAskAgainFromAFreshLayout) {
    // Scoped to this test, so the registry holds the earlier class again once the test ends.
    EditFormStandIn standIn;
    Value layout = orderLayout();
    layout["btn"] = Value::array({button("e", "编辑")});
    Value first = orderReply(files({"a.txt", "b.txt", "c.txt"}), false);
    // The layout declares button "e", and the reply enables it with a forward_edit action to the
    // "orderEdit" layout.
    first["btn"] = Value::array(
        {enabled("e", Value{{"actionType", "forward_edit"}, {"dto", "Order"}, {"lytn", "orderEdit"}})});
    serveForm(layout, first);
    auto form = openView();
    ASSERT_TRUE(form);
    // A single enabled button shows as the right bar button under its own title; several become
    // one "操作" button, as in the bar-button test.
    EXPECT_EQ(form->rightBarButtonItemTitle(), "编辑");

    // The second reply shows the field hidden before and one file only.
    Value second = orderReply(files({"z.txt"}), true);
    second["btn"] = first["btn"];
    // Queued before the tap, so the refetch that follows the save gets this reply.
    server_.reply("getFormData", FakeServer::Reply::success(second));
    server_.reply("saveFormData", FakeServer::Reply::success(Value{{"msg", "保存成功"}}));
    robot().tap("编辑");
    robot().waitFor([&] { return dynamic_cast<SavingEditForm*>(nav_->topViewController().get()) != nullptr; },
                    "the edit form on top");
    robot().advance(1);
    std::static_pointer_cast<SavingEditForm>(nav_->topViewController())->save();
    // Two getFormData requests in all: the opening one and the one after the save.
    waitForReplies("getFormData", 2);
    robot().waitFor([&] { return nav_->topViewController() == form; }, "the edit form gone");

    // The second reply shows the secret field and has one file, so the form now has four rows.
    EXPECT_EQ(fieldNames(*form), (std::vector<std::string>{"name", "secret", ":copy:files", "memo"}));
    EXPECT_EQ(rowTexts(*form->tableview())[1], "密级|绝密");
    EXPECT_EQ(alertMessage(), "保存成功");
}

// A rich-text row (type "0") is first as high as its text. Once the page reports its height
// through the script result it becomes page height plus margins, and a later load does not change
// it.
TEST_F(FormViewTest, RichTextRowTakesTheHeightOfItsPageOnce) {
    Value layout{{"lbl", "公告"}, {"stn", {section("", {item("body", "正文", "0"), item("name", "名称")})}}};
    // The body holds a script that would replace the page with "x"; the check further down shows
    // it never ran.
    serveForm(layout, dataReply({{"body", text("<p>第一段</p><script>document.body.innerHTML='x'</script><p>第二段</p>")},
                                 {"name", text("甲")}}));
    // Pushed directly with layout "notice" rather than through openView. The wait below finds the
    // form once it is on top.
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        Value{{"actionType", "forward_view"}, {"dto", "Order"}, {"lytn", "notice"}}, nullptr, std::nullopt, nav_);
    // The page's height is set as soon as its view exists, before the page has loaded.
    std::shared_ptr<DKWebView> web;
    std::shared_ptr<ViewFormController> form;
    // Polls until the top controller is a view form whose first cell holds a DKWebView under the
    // value tag.
    robot().waitFor(
        [&] {
            form = std::dynamic_pointer_cast<ViewFormController>(nav_->topViewController());
            auto cell = form ? form->tableview()->cellForRowAtIndexPath({0, 0}) : nullptr;
            web = cell ? std::dynamic_pointer_cast<DKWebView>(cell->contentView()->viewWithTag(DKFormCells::kValueTag))
                       : nullptr;
            return web != nullptr;
        },
        "the rich-text row");
    // No size entry until the page reports its height.
    ASSERT_EQ(form->webViewSizeMap().count(ViewFormController::webViewSizeKey(0, 0)), 0u) << "not loaded yet";
    auto& table = *form->tableview();
    // Before loading, the row is as high as the cell measure of caption "正文" with an empty value
    // gives.
    EXPECT_EQ(rowHeight(table, {0, 0}),
              DKFormCells::cellHeight_withTitle_withValue_withAppItem(0, "正文", "", *form->record().item(0, 0)))
        << "before loading: the height of its text";
    // The form asks the page for kPageHeightScript. Answering "300" makes the row 320 (300 plus 20
    // of margins) and the web view 300 high.
    web->setScriptResult(ViewFormController::kPageHeightScript, "300");
    robot().waitFor([&] { return form->webViewSizeMap().count(ViewFormController::webViewSizeKey(0, 0)) == 1; },
                    "the page fitted");
    EXPECT_EQ(rowHeight(table, {0, 0}), 320) << "the page's whole height and the view's margins";
    EXPECT_EQ(web->frame().height(), 300) << "the whole page shows";
    for (const std::string& script : web->evaluatedScripts())
        EXPECT_EQ(script, ViewFormController::kPageHeightScript) << "only the height is asked of the page";
    EXPECT_EQ(web->text().find('x'), std::string::npos) << "the page's script did not run";

    // A second load of the same row leaves its height.
    web->setScriptResult(ViewFormController::kPageHeightScript, "900");
    form->didFinishLoad(*web);
    EXPECT_EQ(rowHeight(table, {0, 0}), 320);
}

// Each case serves a picture of the given size under a field with the given "lbls". The same
// 150x300 picture makes the row 320 with lbls 0 or 2 but 350 with lbls 1, and 400x300 makes it
// 170.
TEST_F(FormViewTest, ImageRowsTakeTheHeightOfTheirPicture) {
    struct Case {
        int w, h;
        int lbls;
        double rowHeight;
    };
    const Case cases[] = {{150, 300, 0, 320}, {400, 300, 0, 170}, {150, 300, 1, 350}, {150, 300, 2, 320}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " lbls " + std::to_string(c.lbls));
        // Each case gets its own file and layout name, so the served file and the size key never
        // clash with an earlier case.
        const std::string name = "p" + std::to_string(n++) + ".png";
        server_.addFile("loc/" + name, pngOf(c.w, c.h));
        Value layout{{"lbl", "图片"}, {"stn", {section("", {item("pic", "照片", "S", {{"lbls", c.lbls}})})}}};
        serveForm(layout, dataReply({{"pic", Value{{"fi", files({name.c_str()})}, {"df", "d1"}}}}));
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "forward_view"}, {"dto", "Order"}, {"lytn", "pic" + name}}, nullptr, std::nullopt, nav_);
        // n counts the cases opened so far; each one adds a getFormData request.
        waitForReplies("getFormData", static_cast<std::size_t>(n));
        auto form = std::dynamic_pointer_cast<ViewFormController>(nav_->topViewController());
        ASSERT_TRUE(form);
        // The key the image view records a loaded picture's size under, for section "0", row "0"
        // and this file.
        const std::string key = DKImageView::sizeKey("0", "0", name);
        robot().waitFor([&] { return form->imageSizeMap().count(key) == 1; }, "the picture shown");
        EXPECT_EQ(rowHeight(*form->tableview(), {0, 0}), c.rowHeight);
        // Popping without animation leaves the navigation stack as it was, ready for the next
        // case.
        nav_->popViewController(false);
        robot().advance(1);
    }
}

// The phone row (type "9") opens an action sheet. The amount row (type "E") shows neither a sheet
// nor an alert.
TEST_F(FormViewTest, RowsWithTheIndicatorOpenTheirViewerTheOthersNothing) {
    Value layout{{"lbl", "联系"}, {"stn", {section("", {item("phone", "电话", "9"), item("amount", "金额", "E")})}}};
    serveForm(layout, dataReply({{"phone", text("021-1234")}, {"amount", text("12")}}));
    auto form = openView();
    ASSERT_TRUE(form);
    robot().selectRow(0, 1, form->tableview());
    robot().advance(1);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    robot().selectRow(0, 0, form->tableview());
    robot().advance(1);
    auto sheet = newestSheet();
    ASSERT_TRUE(sheet) << "the phone row offers its actions";
    EXPECT_EQ(sheet->title(), "请选择操作");
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "拨打电话");
}

// Button "w" with location "W" goes to the bar in the table's footer; "a" and "b" go into the "操作"
// sheet. "x" is declared but not enabled by the reply, so it shows nowhere.
TEST_F(FormViewTest, FormButtonsUnderTheTitleBarAndInTheBottomBar) {
    Value layout = orderLayout();
    layout["csty"] = Value{{"button_col", 2}};
    layout["btn"] = Value::array({button("w", "审核", Value{{"button_location", "W"}}), button("a", "作废"),
                                  button("b", "打印"), button("x", "删除")});
    Value reply = orderReply(files({}), true);
    reply["btn"] = Value::array({enabled("w", service("SW")), enabled("a", service("SA")), enabled("b", service("SB"))});
    serveForm(layout, reply);
    server_.reply("doServiceByRecord", FakeServer::Reply::success(Value{{"msg", "完成"}}));
    auto form = openView();
    ASSERT_TRUE(form);

    auto bar = form->withFormBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(form->tableview()->tableFooterView(), bar);
    ASSERT_EQ(bar->subviews().size(), 1u);
    // The bar holds only "w", whose centre must lie at x 160.
    const ui::Rect b = bar->subviews()[0]->frame();
    EXPECT_DOUBLE_EQ(b.x() + b.width() / 2, 160) << "the one bar button is centred";

    // More than one enabled title-bar button are gathered under "操作".
    EXPECT_EQ(form->rightBarButtonItemTitle(), "操作");
    robot().tap("操作");
    auto sheet = newestSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "选择操作");
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "作废");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "打印");
    // Index 1 is "打印", button "b".
    sheet->clickButton(1);
    waitForReplies("doServiceByRecord");
    // The service request names the button, the view_form button type, the data object, and the
    // record as the first reply gave it under "r".
    const Value sent = server_.requestsFor("doServiceByRecord").back().req;
    EXPECT_EQ(base::textAt(sent, "bid"), "b");
    EXPECT_EQ(base::textAt(sent, "bty"), "view_form");
    EXPECT_EQ(base::textAt(sent, "dto"), "Order");
    EXPECT_EQ(base::textAt(sent["r"][0]["data"]["name"], "value"), "华东") << "the record as the reply gave it";
    // The service's success makes the form ask for its data a second time.
    waitForReplies("getFormData", 2);  // the service refreshes the form
    EXPECT_EQ(alertMessage(), "完成");
    robot().answerAlert("确定");

    // The bottom bar's button runs the same way; it stays after the refresh.
    EXPECT_EQ(form->withFormBar(), bar);
    robot().tap(std::static_pointer_cast<ui::View>(bar->subviews()[0]));
    waitForReplies("doServiceByRecord", 2);
    EXPECT_EQ(base::textAt(server_.requestsFor("doServiceByRecord").back().req, "bid"), "w");
}

// A button whose layout has "auth" true shows its "auth_msg" when tapped and sends no service
// request.
TEST_F(FormViewTest, AFormButtonWithoutAuthorityRunsNothing) {
    Value layout = orderLayout();
    layout["btn"] = Value::array({button("x", "删除", Value{{"auth", true}, {"auth_msg", "无此权限"}})});
    Value reply = orderReply(files({}), true);
    reply["btn"] = Value::array({enabled("x", service("SX"))});
    serveForm(layout, reply);
    auto form = openView();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->rightBarButtonItemTitle(), "删除");
    robot().tap("删除");
    robot().advance(1);
    EXPECT_EQ(alertMessage(), "无此权限");
    EXPECT_TRUE(server_.requestsFor("doServiceByRecord").empty());
}

// Style "1" with three sections shows a section bar at 64 and the table at 100, the 36 points in
// between being the bar. Only the chosen tab's section is listed, without a header.
TEST_F(FormViewTest, SectionTabsShowOneSectionAtATime) {
    Value three{{"lbl", "员工"},
                {"style", "1"},
                {"stn",
                 {section("基本", {item("a", "甲")}), section("联系", {item("b", "乙"), item("c", "丙")}),
                  section("其他", {item("d", "丁")})}}};
    serveForm(three, dataReply({{"a", text("1")}, {"b", text("2")}, {"c", text("3")}, {"d", text("4")}}));
    auto form = openView();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->sectionBar());
    EXPECT_TRUE(form->isSectionTab());
    auto segments = form->sectionBar()->segmentedControl();
    ASSERT_EQ(segments->numberOfSegments(), 3u);
    EXPECT_EQ(form->sectionBar()->frame().y(), 64) << "under the title bar";
    EXPECT_EQ(form->tableview()->frame().y(), 100);
    EXPECT_EQ(rowTexts(*form->tableview()), (std::vector<std::string>{"甲|1"}));
    auto& table = *form->tableview();
    EXPECT_EQ(table.delegate()->tableView_heightForHeaderInSection(table, 0).value_or(-1), 0) << "no headers";

    // Tapping "联系" sets tabIndex to 1 and lists that section's two rows.
    robot().tap("联系");
    robot().advance(1);
    EXPECT_EQ(form->tabIndex(), 1);
    EXPECT_EQ(rowTexts(*form->tableview()), (std::vector<std::string>{"乙|2", "丙|3"}));

    // One section of style "1": no bar.
    Value one{{"lbl", "员工"}, {"style", "1"}, {"stn", {section("基本", {item("a", "甲")})}}};
    // The form's second getFormData request in all, so the wait below counts two.
    serveForm(one, dataReply({{"a", text("1")}}));
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        Value{{"actionType", "forward_view"}, {"dto", "Order"}, {"lytn", "single"}}, nullptr, std::nullopt, nav_);
    waitForReplies("getFormData", 2);
    auto single = std::dynamic_pointer_cast<ViewFormController>(nav_->topViewController());
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->sectionBar());
    EXPECT_FALSE(single->isSectionTab());
}

// An option row draws the pictures its options name, or, when none of them loads, shows the
// option's label (not an empty row); on both view forms.
TEST_F(FormViewTest, OptionRowsShowTheirIconsOrTheirLabelsWhenNoIconLoads) {
    // Option "1" names "7.png" and shows one icon; option "3" names "no-such-icon.png", which the
    // test expects not to load, so its row shows the label "已取消".
    const Value options = base::parseJson(R"({"so": {"list": [{"v": "1", "t": "待发货", "icon": "7.png"},
                                                   {"v": "3", "t": "已取消", "icon": "no-such-icon.png"}]}})");
    const Value layout{{"lbl", "订单"},
                       {"stn", {section("基本", {item("shipped", "发货", "K", Value::object(), options),
                                                 item("cancelled", "取消", "K", Value::object(), options)})}}};
    const Value reply = dataReply({{"shipped", text("1")}, {"cancelled", text("3")}});
    // The icons the row draws, or the text it shows when it draws none.
    auto shown = [](ui::TableView& table, int row) -> std::string {
        // Counts the value control's image subviews that are visible and hold an image. With none
        // it returns the control's text instead.
        auto cell = table.cellForRowAtIndexPath({0, row});
        auto control = cell ? cell->contentView()->viewWithTag(DKFormCells::kValueTag) : nullptr;
        if (!control) return "<no value>";
        int icons = 0;
        for (const auto& sub : control->subviews())
            if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(sub); icon && !icon->isHidden() && icon->image())
                ++icons;
        return icons ? "<" + std::to_string(icons) + " icon>" : control->text();
    };

    serveForm(layout, reply);
    auto form = openView();
    ASSERT_TRUE(form);
    EXPECT_EQ(shown(*form->tableview(), 0), "<1 icon>");
    EXPECT_EQ(shown(*form->tableview(), 1), "已取消");
    // Redrawing reuses the row, and it must still count one icon, not two.
    form->tableview()->reloadData();
    EXPECT_EQ(shown(*form->tableview(), 0), "<1 icon>") << "a redrawn row draws its icons once";
    nav_->popViewController(false);
    robot().advance(1);

    // The same layout and reply in the tabbed view form give the same rows.
    auto tabbed = openTabbed(layout, reply);
    ASSERT_TRUE(tabbed);
    EXPECT_EQ(shown(*tabbed->tableview(), 0), "<1 icon>");
    EXPECT_EQ(shown(*tabbed->tableview(), 1), "已取消");
}

namespace formview_test {
namespace {

// Values start beside their captions whatever the row's accessory, and a row is as high as the
// text its value draws in the width the value gets (an accessory takes some of it); an option
// row drawing icons is one line high.
TEST_F(FormViewTest, ValuesLineUpAndRowsHoldTheWholeTextTheyDraw) {
    // Each option carries an icon, so the "notice" value "1,2" draws icons and no text.
    const Value options = base::parseJson(R"({"so": {"list": [{"v": "1", "t": "客户服务中心", "icon": "7.png"},
                                                   {"v": "2", "t": "办公室前台", "icon": "8.png"}]}})");
    const Value layout{{"lbl", "客户"},
                       {"stn",
                        {section("基本", {item("name", "名称", "F"), item("mail", "邮箱", "A"), item("site", "网址", "5"),
                                          item("place", "位置", "T"), item("memo", "说明", "8"),
                                          item("notice", "通知", "I", Value::object(), options)})}}};
    const Value reply = dataReply({{"name", text("松溪茶业有限公司")},
                                   {"mail", text("contact01@example.com")},
                                   {"site", text("http://www.example.com/ab")},
                                   {"place", text("福建省南平市武夷山市人民路14号")},
                                   {"memo", text("木箱包装，轻拿轻放，送货前一天电话联系收货人确认时间")},
                                   {"notice", text("1,2")}});
    serveForm(layout, reply);
    auto form = openView();
    ASSERT_TRUE(form);
    auto& table = *form->tableview();
    const char* names[] = {"name", "mail", "site", "place", "memo", "notice"};
    // Every value control starts at x 110 and ends 10 short of the cell's content width, whatever
    // the row type.
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(names[row]);
        auto cell = table.cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        auto control = std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag));
        ASSERT_TRUE(control && control->label());
        EXPECT_EQ(control->frame().x(), 110) << "beside the caption";
        EXPECT_EQ(control->frame().maxX(), cell->contentView()->bounds().width() - 10);
        const auto& label = *control->label();
        // A hidden label means the row draws icons, as the notice row does; such a row is 45 high.
        if (label.isHidden()) {
            EXPECT_EQ(rowHeight(table, {0, row}), 45) << "one line of icons";
            continue;
        }
        // Laying out the label's text in its own width must take no more height than the label
        // has.
        EXPECT_LE(label.layoutText(label.bounds().width()).height, label.bounds().height()) << "nothing cut";
    }
    // The site row (type "5") carries a detail disclosure button, yet its value keeps the same
    // frame as the others.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->accessoryType(),
              ui::TableViewCellAccessoryType::DetailDisclosureButton);
}

}  // namespace
}  // namespace formview_test
