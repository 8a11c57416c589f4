// The sales department's address book of the demo data set, opened as its menu item opens it: a
// sorted card list with the letter index at its right edge, in portrait and turned. A screenshot
// of the turned screen goes to build/demo-shots/sorted-list-landscape.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/List/ListSortController.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/UI/Device.h"
#include "testing/BuildPaths.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"
#include "tools/demo-server/DemoData.h"

namespace {

namespace fs = std::filesystem;
using base::Value;

// The repository's bundle, but with turning allowed (the shipped constants keep the screens
// upright).
testing::ClientApp::Options turningBundle() {
    const fs::path resources = fs::path(testing::sourceDir()) / "Resources";
    testing::ClientApp::Options options;
    options.constants = base::PropertyList::readFile((resources / "DravikConstant.plist").string()).value();
    options.constants["needScreenVHChange"] = true;
    options.info = base::PropertyList::readFile((resources / "Info.plist").string()).value();
    options.fillBundle = [resources](const fs::path& bundle) {
        for (const auto& entry : fs::directory_iterator(resources)) {
            const std::string name = entry.path().filename().string();
            if (name == "DravikConstant.plist" || name == "Info.plist") continue;
            fs::copy(entry.path(), bundle / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    };
    return options;
}

class DemoSortedListTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        demo_.install(server_);
        startClient(turningBundle());
        const Value login = DravikServerDAO::sharedInstance().login_userId_password_imei_imsi_acode(
            Value("demo"), Value("demo"), Value("demo123"), Value("7.0"), Value(""), Value(""));
        ASSERT_TRUE(login.is_object());
        testing::Robot::installRenderer();
    }

    demo::DemoData demo_{std::string(testing::sourceDir()) + "/tools/demo-server/data"};
};

TEST_F(DemoSortedListTest, TheSalesAddressBookShowsItsIndexUprightAndTurned) {
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        testing::json(R"({"actionType":"forward_list","dto":"Staff","lytn":"sales"})"),
        testing::json(R"({"buttonId":"dept-sales","buttonType":"menu"})"), std::nullopt, nav_);
    waitForReplies("getListData");
    auto list = std::dynamic_pointer_cast<ListSortController>(nav_->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->listData().size(), 12u);
    EXPECT_EQ(list->labelArray().front(), "Anna Lee");
    EXPECT_EQ(list->labelArray().back(), "周敏");
    auto table = list->tableview();
    auto index = table->sectionIndexView();
    ASSERT_NE(index, nullptr);

    // "C" brings 蔡文静, the first name under it, to the top.
    robot().tap("C");
    robot().advance(1);
    EXPECT_EQ(list->labelArray()[1], "蔡文静");
    EXPECT_EQ(table->contentOffset().y, table->rectForRowAtIndexPath(ui::IndexPath{0, 1}).y());

    // Turned: the title bar spans the wider screen, the index keeps to its right edge and shows
    // what fits of the letters; a letter still reaches its colleague.
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    EXPECT_EQ(list->navigationBar()->frame().width(), 568);
    EXPECT_EQ(table->frame().y(), list->navigationBar()->frame().maxY());
    EXPECT_EQ(table->bounds().width(), 568);
    EXPECT_EQ(index->frame().maxX(), table->bounds().maxX());
    robot().tap("A");
    robot().advance(1);
    EXPECT_EQ(table->contentOffset().y, 0);
    // The cards take the wider row: a job title keeps to the right end, by the index; and the
    // index, too short for every letter, still ends with "Z".
    auto title = robot().findText("海外业务");
    const ui::Rect titleAt = title->convertRectTo(title->bounds(), nullptr);
    EXPECT_GT(titleAt.maxX(), index->frame().minX() - 40) << robot().dump();
    EXPECT_TRUE(robot().hasText("Z")) << robot().dump();
    robot().tap("Z");
    robot().advance(1);
    EXPECT_TRUE(robot().hasText("郑海")) << "Z brings the first colleague under it as far up as the list reaches";
    const fs::path shots = fs::path(testing::binaryDir()) / "demo-shots";
    fs::create_directories(shots);
    std::string why;
    EXPECT_TRUE(robot().screenshot((shots / "sorted-list-landscape.png").string(), &why)) << why;
}

}  // namespace
