// The staff card lookup of the demo data set, opened from the visit form's "同行人员" field as a
// user would: the demo server's layouts and pages, the cards drawn with their pictures and check
// marks, ticks on two pages, "确定". Screenshots go to build/demo-shots/lookup-card-*.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupOpener.h"
#include "../../Classes/Lookup/LookupFixture.h"
#include "Platform/UI/ImageView.h"
#include "testing/BuildPaths.h"
#include "tools/demo-server/DemoData.h"

namespace lookup_test {
namespace {

// Serves the demo data set through the fake server of LookupTest and logs in as the demo user
// before each test. Screenshots taken with shoot need the renderer installed in SetUp.
class DemoCardLookupTest : public LookupTest {
protected:
    void SetUp() override {
        demo_.install(server_);
        LookupTest::SetUp();
        // Every later form and list call needs this session, so a failed login stops the test
        // here.
        const Value login = DravikServerDAO::sharedInstance().login_userId_password_imei_imsi_acode(
            Value("demo"), Value("demo"), Value("demo123"), Value("7.0"), Value(""), Value(""));
        ASSERT_TRUE(login.is_object());
        testing::Robot::installRenderer();
    }

    void shoot(const std::string& name) {
        // Lets pending layout and image loading settle on the virtual clock before the capture.
        robot().advance(1);
        const auto dir = std::filesystem::path(testing::binaryDir()) / "demo-shots";
        std::filesystem::create_directories(dir);
        std::string why;
        EXPECT_TRUE(robot().screenshot((dir / ("lookup-card-" + name + ".png")).string(), &why)) << why;
    }

    // Built from the source directory, so the data is found whatever the working directory is.
    demo::DemoData demo_{std::string(testing::sourceDir()) + "/tools/demo-server/data"};
};

TEST_F(DemoCardLookupTest, TheVisitFormsStaffFieldPicksColleaguesOnTwoPages) {
    const Value form = DravikServerDAO::sharedInstance().getFormConfig_layoutName_editable(Value("Visit"), Value("edit"),
                                                                                          Value("1"));
    Value staffItem;
    // Scans every section for the field named "staff"; if several matched, the last one would win.
    for (const Value& section : form["stn"])
        for (const Value& item : section["item"])
            if (base::textAt(item["fld"], "name") == "staff") staffItem = item;
    ASSERT_TRUE(staffItem.is_object());

    // The form starts with S102 already chosen, so the committed value must keep it ahead of the
    // new ticks.
    pushForm(json(R"({"staff":{"value":"S102","lbl":"陈晓燕"},"staffPhones":{"value":""}})"));
    ASSERT_TRUE(DKLookupOpener::open(staffItem, form_->data(), valueField_, *nav_));
    // The lookup loads its first page through getListData, and nothing is drawn until that reply
    // arrives.
    waitForReplies("getListData");
    auto lookup = std::dynamic_pointer_cast<AListLookupController>(nav_->topViewController());
    ASSERT_NE(lookup, nullptr);
    ASSERT_EQ(lookup->listData().size(), 5u);
    EXPECT_EQ(lookup->title(), "选择同行人员");
    EXPECT_TRUE(robot().hasText("林志远"));
    EXPECT_TRUE(robot().query(testing::Robot::isButtonTitled("确定")));
    // The first card starts below the title bar.
    auto table = lookup->tableview();
    // The first row's top minus the scroll offset is where it appears on screen, and it must not
    // sit under the navigation bar.
    EXPECT_GE(table->rectForRowAtIndexPath(ui::IndexPath{0, 0}).y() - table->contentOffset().y,
              lookup->navigationBar()->frame().height());
    // The pictures arrive through the file transfer.
    robot().waitFor(
        [&] {
            auto views = robot().findAll([](const ui::View& v) {
                auto* image = dynamic_cast<const ui::ImageView*>(&v);
                // A width of 48 picks out the card pictures from other image views, and a picture
                // counts only once its image has arrived.
                return image && image->image() && image->frame().width() == 48;
            });
            return views.size() >= 3;
        },
        "the card pictures");
    shoot("1-page1");

    // Ticks rows 0 and 3 of page 1, which become S101 and S104 in the committed value.
    robot().selectRow(0, 0);
    robot().selectRow(0, 3);
    shoot("2-ticked");

    robot().pressBarItem("下页");
    // Waits for the second getListData reply, the one for page 2, which holds 4 rows.
    waitForReplies("getListData", 2);
    ASSERT_EQ(lookup->listData().size(), 4u);
    robot().selectRow(0, 2);
    shoot("3-page2");

    robot().tap("确定");
    robot().advance(1);
    EXPECT_TRUE(isTop(form_));
    // Order is kept: the pre-filled S102, then S101 and S104 from page 1 and S108 from page 2.
    // staffPhones gets phones only for the three new picks.
    EXPECT_EQ(form_->data()["staff"],
              json(R"({"value":"S102,S101,S104,S108","lbl":"陈晓燕,林志远,张静,刘雅琴"})"));
    EXPECT_EQ(form_->data()["staffPhones"]["value"], "13905990101,13905990104,13905990108");
}

}  // namespace
}  // namespace lookup_test
