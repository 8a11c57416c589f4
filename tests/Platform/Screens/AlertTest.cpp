#include "Platform/UI/TextField.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;
using ui::ActionSheet;
using ui::AlertView;

namespace {

struct AlertRecorder : ui::AlertViewDelegate {
    Events seen;
    std::optional<bool> enableFirstOther;
    void clickedButtonAtIndex(AlertView&, int i) override { seen.push_back("clicked " + std::to_string(i)); }
    void willDismissWithButtonIndex(AlertView& a, int i) override {
        seen.push_back("willDismiss " + std::to_string(i) + (a.isVisible() ? " shown" : " gone"));
    }
    void didDismissWithButtonIndex(AlertView& a, int i) override {
        seen.push_back("didDismiss " + std::to_string(i) + (a.isVisible() ? " shown" : " gone"));
    }
    void willPresentAlertView(AlertView&) override { seen.push_back("willPresent"); }
    void didPresentAlertView(AlertView&) override { seen.push_back("didPresent"); }
    std::optional<bool> alertViewShouldEnableFirstOtherButton(AlertView&) override { return enableFirstOther; }
};

struct Alerts : ScreensTest {
    std::shared_ptr<Screen> root;
    std::shared_ptr<AlertRecorder> recorder = std::make_shared<AlertRecorder>();
    void SetUp() override {
        ScreensTest::SetUp();
        root = screen("R", journal);
        show(root);
    }
};

TEST_F(Alerts, ButtonIndexesFollowTheCancelButton) {
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        int count, cancelIndex, firstOther;
        std::string atOne;
    };
    const Case cases[] = {
        {"cancel and one other", std::string("取消"), {"确定"}, 2, 0, 1, "确定"},
        {"others only", std::nullopt, {"确定", "重试"}, 2, -1, 0, "重试"},
        {"cancel only", std::string("关闭"), {}, 1, 0, -1, ""},
        {"nothing", std::nullopt, {}, 0, -1, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = AlertView::create("t", "m", {}, c.cancel, c.others);
        EXPECT_EQ(alert->numberOfButtons(), c.count);
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), c.atOne);
        EXPECT_EQ(alert->addButtonWithTitle("追加"), c.count);  // added buttons come last
    }
}

TEST_F(Alerts, PressingAButtonTellsTheDelegateThenDismisses) {
    auto alert = AlertView::create("提示", "确认删除?", recorder, std::string("取消"), {"确定"});
    alert->show();
    EXPECT_TRUE(alert->isVisible());
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(alert->window(), window.get());
    EXPECT_FALSE(window->overlayView()->isHidden());

    EXPECT_TRUE(alert->clickButton(1));
    EXPECT_EQ(recorder->seen, (Events{"willPresent", "didPresent", "clicked 1", "willDismiss 1 shown", "didDismiss 1 gone"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_TRUE(window->overlayView()->isHidden());
    EXPECT_FALSE(alert->clickButton(1));  // gone: nothing more happens
    EXPECT_EQ(recorder->seen.size(), 5u);
}

TEST_F(Alerts, SeveralAlertsStackWithTheNewestInFront) {
    auto first = AlertView::create("一", "", recorder, std::string("好"));
    auto second = AlertView::create("二", "", recorder, std::string("好"));
    first->show();
    second->show();
    second->show();  // already shown
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<std::shared_ptr<AlertView>>{first, second}));
    EXPECT_EQ(window->overlayView()->subviews().back(), second);
    second->clickButton(0);
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<std::shared_ptr<AlertView>>{first}));
    EXPECT_FALSE(window->overlayView()->isHidden());
}

TEST_F(Alerts, AnAlertWithoutDelegateJustGoesAway) {
    std::weak_ptr<AlertView> weak;
    {
        auto alert = AlertView::create("出错了", "网络链接超时！", {}, std::string("确定"));
        alert->show();
        weak = alert;
    }
    ASSERT_FALSE(weak.expired());  // the alert layer keeps a shown alert
    EXPECT_TRUE(weak.lock()->clickButton(0));
    EXPECT_TRUE(weak.expired());
}

TEST_F(Alerts, TappingAButtonOnScreenPressesIt) {
    auto alert = AlertView::create("提示", "", recorder, std::string("取消"), {"确定"});
    alert->show();
    ASSERT_EQ(alert->buttonViews().size(), 2u);
    auto ok = alert->buttonViews()[1];
    EXPECT_EQ(ok->text(), "确定");  // two buttons sit side by side, cancel on the left
    window->layoutIfNeeded();       // a layout pass keeps the views a finder has found
    EXPECT_EQ(ok->superview(), alert);
    ui::Rect r = ok->convertRectTo(ok->bounds(), nullptr);
    window->tapAt(ui::Point{r.midX(), r.midY()});
    ASSERT_GE(recorder->seen.size(), 3u);
    EXPECT_EQ(recorder->seen[2], "clicked 1");
}

TEST_F(Alerts, TheAlertLayerTakesTouchesMeantForTheScreenBelow) {
    int taps = 0;
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, 0, 100, 44});
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    root->view()->addSubview(button);
    AlertView::create("t", "", {}, std::string("OK"))->show();
    window->tapAt(ui::Point{20, 20});
    EXPECT_EQ(taps, 0);
    AlertView::visibleAlerts().front()->clickButton(0);
    window->tapAt(ui::Point{20, 20});
    EXPECT_EQ(taps, 1);
}

TEST_F(Alerts, TextInputStylesAndTheFirstOtherButton) {
    auto alert = AlertView::create("登录", "", recorder, std::string("取消"), {"登录"});
    alert->setAlertViewStyle(ui::AlertViewStyle::LoginAndPasswordInput);
    ASSERT_TRUE(alert->textFieldAtIndex(0));
    ASSERT_TRUE(alert->textFieldAtIndex(1));
    EXPECT_FALSE(alert->textFieldAtIndex(2));
    EXPECT_TRUE(alert->textFieldAtIndex(1)->isSecureTextEntry());
    alert->show();
    recorder->enableFirstOther = false;
    EXPECT_FALSE(alert->clickButton(1));
    EXPECT_TRUE(alert->isVisible());
    recorder->enableFirstOther = true;
    EXPECT_TRUE(alert->clickButton(1));
}

TEST_F(Alerts, SystemCancelDismissesWithTheCancelIndexUnlessTheDelegateHandlesIt) {
    auto alert = AlertView::create("t", "", recorder, std::string("取消"), {"确定"});
    alert->show();
    alert->cancel();
    EXPECT_EQ(recorder->seen.back(), "didDismiss 0 gone");
}

// ---- action sheets ----

struct SheetRecorder : ui::ActionSheetDelegate {
    Events seen;
    void clickedButtonAtIndex(ActionSheet& s, int i) override {
        seen.push_back("clicked " + s.buttonTitleAtIndex(i) + " " + std::to_string(i));
    }
    void didDismissWithButtonIndex(ActionSheet&, int i) override { seen.push_back("didDismiss " + std::to_string(i)); }
};

TEST_F(Alerts, SheetCancelIndexSetToTheCountBeforeTheCancelButtonIsAdded) {
    auto recorder = std::make_shared<SheetRecorder>();
    auto sheet = ActionSheet::create("请选择操作", recorder);
    sheet->setTag(2);
    sheet->addButtonWithTitle("保存");
    sheet->addButtonWithTitle("提交");
    sheet->setCancelButtonIndex(sheet->numberOfButtons());
    EXPECT_EQ(sheet->addButtonWithTitle("取消"), 2);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 0);

    sheet->showInView(root->view());
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(sheet->frame().maxY(), 568);  // rises from the bottom of the window
    auto views = sheet->buttonViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views.back()->text(), "取消");
    EXPECT_GE(views[2]->frame().y() - views[1]->frame().maxY(), ActionSheet::kCancelGap);

    EXPECT_TRUE(sheet->clickButton(sheet->indexOfButtonWithTitle("取消")));
    EXPECT_EQ(recorder->seen, (Events{"clicked 取消 2", "didDismiss 2"}));
    EXPECT_TRUE(ActionSheet::visibleSheets().empty());
}

TEST_F(Alerts, SheetButtonsGivenAtCreationAreNumberedDestructiveOthersCancel) {
    auto sheet = ActionSheet::create("", {}, std::string("Cancel"), std::string("Delete"), {"Save", "Copy"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Save");
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    sheet->showInView(nullptr);  // the key window
    EXPECT_EQ(sheet->window(), window.get());
    sheet->cancel();
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
