/*
 * Tests of alert boxes and action sheets: how buttons are numbered, the order of delegate calls,
 * stacking in the window's overlay layer, work deferred until the alerts are gone, how touches are
 * routed, the text-input styles and how long texts are bounded. AlertRecorder and SheetRecorder
 * turn each delegate call into a line in an Events list, so a test checks a whole sequence with
 * one comparison. The Alerts fixture shows a root screen before each test. The list of visible
 * alerts is static, so a test that shows a box in each pass of a loop calls removeAll before the
 * next pass.
 */
#include <algorithm>
#include <functional>

#include "Platform/Base/Text.h"
#include "Platform/UI/ModalPanel.h"
#include "Platform/UI/TextField.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;
using ui::ActionSheet;
using ui::AlertView;

namespace {

// Each dismiss entry notes whether the alert still counts as visible at that moment, which pins
// willDismiss to before its removal and didDismiss to after it.
struct AlertRecorder : ui::AlertViewDelegate {
    Events seen;
    // Left empty, the delegate gives no answer about the first other button; the text-input test
    // sets it to false and then to true.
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
    // With a cancel button, cancel takes index 0 and the others follow it; without one, the others
    // start at 0 and the cancel index is -1. An index with no button reads back as an empty title.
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
        // The returned index is the count before adding, e.g. 2 for "cancel and one other".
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
    // The present callbacks come from show(). After the click, willDismiss still sees the alert
    // shown and didDismiss sees it gone.
    EXPECT_EQ(recorder->seen, (Events{"willPresent", "didPresent", "clicked 1", "willDismiss 1 shown", "didDismiss 1 gone"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_TRUE(window->overlayView()->isHidden());
    // Once dismissed, clickButton returns false and the recorder stays at its five entries.
    EXPECT_FALSE(alert->clickButton(1));  // gone: nothing more happens
    EXPECT_EQ(recorder->seen.size(), 5u);
}

TEST_F(Alerts, SeveralAlertsStackWithTheNewestInFront) {
    auto first = AlertView::create("一", "", recorder, std::string("好"));
    auto second = AlertView::create("二", "", recorder, std::string("好"));
    first->show();
    second->show();
    // A second show of an alert already up adds no second entry to the list.
    second->show();  // already shown
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<std::shared_ptr<AlertView>>{first, second}));
    // The newest alert is the overlay's last subview, so it is drawn over the others.
    EXPECT_EQ(window->overlayView()->subviews().back(), second);
    second->clickButton(0);
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<std::shared_ptr<AlertView>>{first}));
    // The overlay stays shown while any alert is still up.
    EXPECT_FALSE(window->overlayView()->isHidden());
}

// What must come after the boxes the user is reading waits until the last of them is answered;
// a box shown meanwhile is not waited for, and removeAll forgets what waits.
TEST_F(Alerts, WhatWaitsForTheAlertsOnScreenRunsOnceTheLastOfThemGoes) {
    Events& seen = recorder->seen;
    // With no alert up, the work runs at once, inside the call.
    AlertView::afterVisibleAlerts([&] { seen.push_back("none up"); });
    EXPECT_EQ(seen, (Events{"none up"}));

    auto first = AlertView::create("一", "", recorder, std::string("好"));
    auto second = AlertView::create("二", "", {}, std::string("好"));
    auto later = AlertView::create("三", "", {}, std::string("好"));
    first->show();
    second->show();
    // This waits only for the first and second alerts. `later` is shown afterwards and is not
    // waited for, so the work runs when `first` goes even though `later` is still up. Only `first`
    // has the recorder, so the dismissal of `second` adds no entries.
    AlertView::afterVisibleAlerts([&] { seen.push_back("after one and two"); });
    later->show();
    second->clickButton(0);
    first->clickButton(0);
    EXPECT_EQ(seen, (Events{"none up", "willPresent", "didPresent", "clicked 0", "willDismiss 0 shown",
                            "didDismiss 0 gone", "after one and two"}));
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<std::shared_ptr<AlertView>>{later}));

    AlertView::afterVisibleAlerts([&] { seen.push_back("forgotten"); });
    // removeAll drops the pending "forgotten" work along with the alerts, so dismissing `later`
    // after it leaves the last entry unchanged.
    AlertView::removeAll();
    later->show();
    later->clickButton(0);
    EXPECT_EQ(seen.back(), "after one and two");
}

TEST_F(Alerts, AnAlertWithoutDelegateJustGoesAway) {
    std::weak_ptr<AlertView> weak;
    {
        auto alert = AlertView::create("出错了", "网络链接超时！", {}, std::string("确定"));
        alert->show();
        weak = alert;
    }
    // Dismissing the alert releases the layer's reference, and the weak pointer expires.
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
    // Entries 0 and 1 are willPresent and didPresent from show(), so the click is entry 2.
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
    // While the alert is up, the alert layer takes the tap at (20, 20) over the button. After the
    // dismissal, the same tap reaches the button.
    EXPECT_EQ(taps, 0);
    AlertView::visibleAlerts().front()->clickButton(0);
    window->tapAt(ui::Point{20, 20});
    EXPECT_EQ(taps, 1);
}

// Whatever the client puts into the window or brings forward after an alert, the alert layer
// stays the front-most subview, so the box is drawn on top and takes its taps.
TEST_F(Alerts, TheAlertLayerStaysInFrontOfViewsAddedOrRaisedLater) {
    using Move = std::function<void(ui::Window&, const std::shared_ptr<ui::View>&)>;
    // Each move is one way a client can put a view above the overlay layer.
    const std::pair<const char*, Move> moves[] = {
        {"added", [](ui::Window& w, const auto& v) { w.addSubview(v); }},
        {"inserted at the end", [](ui::Window& w, const auto& v) { w.insertSubview(v, w.subviews().size()); }},
        {"inserted above the layer", [](ui::Window& w, const auto& v) { w.insertSubviewAbove(v, w.overlayView().get()); }},
        {"brought to the front", [](ui::Window& w, const auto& v) {
             w.insertSubview(v, 0);
             w.bringSubviewToFront(v.get());
         }},
        {"exchanged with the layer", [](ui::Window& w, const auto& v) {
             w.insertSubview(v, 0);
             w.exchangeSubviews(0, w.subviews().size() - 1);
         }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        auto alert = AlertView::create("提示", "", recorder, std::nullopt, {"确定"});
        alert->show();
        auto cover = ui::View::create(window->bounds());  // takes every touch it gets
        move(*window, cover);
        // After every move the window keeps the overlay as its last subview.
        EXPECT_EQ(window->subviews().back().get(), window->overlayView().get());
        window->layoutIfNeeded();
        ui::Rect r = alert->buttonViews().at(0)->convertRectTo(alert->buttonViews()[0]->bounds(), nullptr);
        window->tapAt(ui::Point{r.midX(), r.midY()});
        EXPECT_FALSE(alert->isVisible());
        cover->removeFromSuperview();
        // The loop clears the alerts so the next pass starts with none up.
        AlertView::removeAll();
    }
}

TEST_F(Alerts, TextInputStylesAndTheFirstOtherButton) {
    auto alert = AlertView::create("登录", "", recorder, std::string("取消"), {"登录"});
    alert->setAlertViewStyle(ui::AlertViewStyle::LoginAndPasswordInput);
    ASSERT_TRUE(alert->textFieldAtIndex(0));
    ASSERT_TRUE(alert->textFieldAtIndex(1));
    // LoginAndPasswordInput gives two fields, 0 and 1, so index 2 has none. Field 1 hides what is
    // typed.
    EXPECT_FALSE(alert->textFieldAtIndex(2));
    EXPECT_TRUE(alert->textFieldAtIndex(1)->isSecureTextEntry());
    alert->show();
    recorder->enableFirstOther = false;
    // The delegate's false disables the first other button: clickButton(1) returns false and the
    // alert stays up.
    EXPECT_FALSE(alert->clickButton(1));
    EXPECT_TRUE(alert->isVisible());
    recorder->enableFirstOther = true;
    EXPECT_TRUE(alert->clickButton(1));
}

TEST_F(Alerts, SystemCancelDismissesWithTheCancelIndexUnlessTheDelegateHandlesIt) {
    auto alert = AlertView::create("t", "", recorder, std::string("取消"), {"确定"});
    alert->show();
    alert->cancel();
    // cancel() dismisses with the cancel index, 0 here.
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
    // The cancel index is set to the count, 2, before the cancel button is added, so that button
    // is given index 2.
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
    // The cancel button is set off from the button above it by at least kCancelGap.
    EXPECT_GE(views[2]->frame().y() - views[1]->frame().maxY(), ActionSheet::kCancelGap);

    EXPECT_TRUE(sheet->clickButton(sheet->indexOfButtonWithTitle("取消")));
    // SheetRecorder logs the title with the index, so this also checks that indexOfButtonWithTitle
    // found the cancel button.
    EXPECT_EQ(recorder->seen, (Events{"clicked 取消 2", "didDismiss 2"}));
    EXPECT_TRUE(ActionSheet::visibleSheets().empty());
}

TEST_F(Alerts, SheetButtonsGivenAtCreationAreNumberedDestructiveOthersCancel) {
    // Numbering is destructive first, then the others, then cancel: Delete 0, Save 1, Copy 2,
    // Cancel 3.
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

// A server's long error text (a 40-line stack trace, or a megabyte of it) must leave the box's
// buttons on screen and pressable; the text scrolls inside the box and only a bounded part of it
// is laid out.
TEST_F(Alerts, LongTextsScrollInsideTheBoxAndTheButtonsStayOnScreen) {
    std::string fortyLines;
    for (int i = 1; i <= 40; ++i) fortyLines += "at com.example.Servlet.line" + std::to_string(i) + "(Servlet.java)\n";
    const std::string megabyte(1 << 20, 'x');
    const ui::Rect screenRect = window->bounds();
    // The view's bounds are converted into window coordinates, because a nullptr target means the
    // window; the rect must then lie within the window's bounds.
    auto onScreen = [&](const ui::View& v) {
        ui::Rect r = v.convertRectTo(v.bounds(), nullptr);
        return r.y() >= screenRect.y() && r.maxY() <= screenRect.maxY() && r.x() >= 0 && r.maxX() <= screenRect.maxX();
    };
    // The longest text held by any subview of the text area stands for how much of the message was
    // laid out.
    auto laidOut = [](const ui::ModalTextArea& area) {
        std::size_t bytes = 0;
        for (const auto& v : area.subviews()) bytes = std::max(bytes, v->text().size());
        return bytes;
    };
    for (const std::string* text : std::initializer_list<const std::string*>{&fortyLines, &megabyte}) {
        SCOPED_TRACE(text == &megabyte ? "1 MB" : "40 lines");
        auto alert = AlertView::create("系统提示", *text, recorder, std::string("确定"));
        alert->show();
        ASSERT_EQ(alert->buttonViews().size(), 1u);
        EXPECT_TRUE(onScreen(*alert));
        EXPECT_TRUE(onScreen(*alert->buttonViews()[0]));
        ASSERT_TRUE(alert->textArea());
        EXPECT_TRUE(alert->textArea()->scrolls());
        // The +3 allows for the ellipsis that is appended, which is three bytes in UTF-8.
        EXPECT_LE(laidOut(*alert->textArea()), ui::ModalPanel::kMaxTextBytes + 3);
        EXPECT_EQ(alert->message(), *text);  // the alert still holds the whole text

        auto sheet = ActionSheet::create(*text, {}, std::string("取消"), std::nullopt, {"重试"});
        sheet->showInView(root->view());
        for (const auto& b : sheet->buttonViews()) EXPECT_TRUE(onScreen(*b)) << b->text();
        ASSERT_TRUE(sheet->textArea());
        EXPECT_TRUE(sheet->textArea()->scrolls());
        // The sheet is dismissed before the alert's button is tapped.
        sheet->clickButton(0);

        // Clearing drops the present entries, so only the tap's click and dismiss sequence is
        // compared.
        recorder->seen.clear();
        ui::Rect r = alert->buttonViews()[0]->convertRectTo(alert->buttonViews()[0]->bounds(), nullptr);
        window->tapAt(ui::Point{r.midX(), r.midY()});
        EXPECT_EQ(recorder->seen, (Events{"clicked 0", "willDismiss 0 shown", "didDismiss 0 gone"}));
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
    }
}

TEST(ModalText, LongTextsAreCutAtACharacterWithAnEllipsis) {
    using ui::ModalPanel;
    std::string lines;
    // Five lines more than kMaxTextLines, so only the line limit cuts this text.
    for (int i = 0; i < ModalPanel::kMaxTextLines + 5; ++i) lines += "第" + std::to_string(i) + "行\n";
    std::string wide;
    while (wide.size() < ModalPanel::kMaxTextBytes + 10) wide += "错";  // three bytes each
    struct Case {
        const char* what;
        std::string text;
        bool cut;
    } cases[] = {
        {"short", "服务器忙，请稍后再试。", false},
        {"many lines", lines, true},
        {"many bytes", wide, true},
        {"exactly the byte limit", std::string(ModalPanel::kMaxTextBytes, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = ModalPanel::boundedText(c.text);
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_GE(shown.size(), 3u);
        // "…" is three bytes in UTF-8, so the last three bytes are compared.
        EXPECT_EQ(shown.substr(shown.size() - 3), "…");
        std::string kept = shown.substr(0, shown.size() - 3);
        // What is kept must be a prefix of the original text.
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
        EXPECT_LE(kept.size(), ModalPanel::kMaxTextBytes);
        // The number of lines is the number of newlines plus one.
        EXPECT_LE(std::count(kept.begin(), kept.end(), '\n') + 1, ModalPanel::kMaxTextLines);
        EXPECT_TRUE(base::isValidUtf8(kept));  // never half a character
    }
}

}  // namespace
