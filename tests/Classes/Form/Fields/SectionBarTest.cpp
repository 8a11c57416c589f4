// The section bar: where its segments go, their titles, the change it reports, and the contacts
// screen that uses it.
#include <gtest/gtest.h>

#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/UIController/Login/ContactListController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"
#include "testing/TestApp.h"

namespace {

using base::Value;
using testing::json;

// Each title becomes one item object holding the title under "lbl".
Value itemsNamed(const std::vector<std::string>& titles) {
    Value items = Value::array();
    for (const auto& t : titles) items.push_back(Value{{"lbl", t}});
    return items;
}

// A bar takes its tint from the client's settings, which are made in the data root on first use:
// each test has a data root of its own, never the user's, also when it runs alone in its process.
class SectionBarLayout : public ::testing::Test {
    testing::TestApp app_;
};

TEST_F(SectionBarLayout, SegmentsAreNinetyWideCentredOrScrolling) {
    // Each case gives the bar's width, the segment count and the scroll frame expected for them.
    struct Case {
        double width;
        std::size_t count;
        ui::Rect scroll;
    } cases[] = {
        {320, 5, {10, 3, 300, 30}}, {320, 3, {25, 3, 270, 30}}, {320, 1, {115, 3, 90, 30}},
        {568, 5, {59, 3, 450, 30}}, {320, 0, {160, 3, 0, 30}},
    };
    // Segments are 90 wide and centred: 3 in 320 take 270 at x (320 - 270) / 2 = 25; 5 need 450,
    // so at 320 the frame is capped to 300 at x 10, while at 568 it fits at x 59; no segments give
    // a zero-wide frame at x 160.
    for (const Case& c : cases) {
        EXPECT_EQ(DKSectionBar::scrollFrame(c.width, c.count), c.scroll) << c.width << " " << c.count;
        auto bar = DKSectionBar::initWithFrame(ui::Rect{0, 0, c.width, 36});
        std::vector<std::string> titles(c.count, "段");
        bar->addSectionBarItems_delegate(itemsNamed(titles), {});
        EXPECT_EQ(bar->scrollView()->frame(), c.scroll);
        // Content and control keep the full 90 per segment even when the frame is capped, which is
        // what leaves something to scroll.
        EXPECT_EQ(bar->scrollView()->contentSize(), (ui::Size{90.0 * c.count, 30}));
        EXPECT_EQ(bar->segmentedControl()->frame(), (ui::Rect{0, 0, 90.0 * c.count, 30}));
        EXPECT_EQ(bar->scrollView()->tag(), DKSectionBar::kScrollTag);
    }
}

TEST_F(SectionBarLayout, TitlesAreCutAfterSixCharacters) {
    struct Case {
        const char* label;
        const char* title;
    } cases[] = {
        {"基本信息", "基本信息"}, {"客户联系人", "客户联系人"}, {"订单明细与附件", "订单明细与附.."},
        {"收货地址和联系方式", "收货地址和联.."}, {"abcdefg", "abcdef.."}, {"", ""},
    };
    // Characters are counted, not bytes: labels of four and five Chinese characters stay whole,
    // labels of seven and nine are cut to six and followed by "..".
    for (const Case& c : cases) EXPECT_EQ(DKSectionBar::segmentTitle(c.label), c.title);

    auto bar = DKSectionBar::initWithFrame(ui::Rect{0, 0, 320, 36});
    // The section name becomes segment 0 ahead of the items; an item without "lbl" gets an empty
    // title, and a number is shown as its digits.
    bar->addSectionBar_withItems_delegate("订单", json(R"([{"lbl":"订单明细与附件"},{"nolbl":1},{"lbl":7}])"), {});
    auto control = bar->segmentedControl();
    ASSERT_EQ(control->numberOfSegments(), 4u);
    EXPECT_EQ(control->titleForSegment(0), "订单");
    EXPECT_EQ(control->titleForSegment(1), "订单明细与附..");
    EXPECT_EQ(control->titleForSegment(2), "");
    EXPECT_EQ(control->titleForSegment(3), "7");
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    // The four segments need 360, more than 300, so the frame is the capped one.
    EXPECT_EQ(bar->scrollView()->frame(), (ui::Rect{10, 3, 300, 30}));
}

TEST_F(SectionBarLayout, ARefreshPlacesTheSegmentsForTheNewWidth) {
    auto bar = DKSectionBar::initWithFrame(ui::Rect{0, 0, 320, 36});
    // Without items a refresh only sets the frame, whatever count it is given.
    bar->refreshFrame_itemsCount(ui::Rect{0, 0, 568, 36}, 3);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 0, 568, 36}));
    EXPECT_EQ(bar->scrollView(), nullptr) << "a bar without items only changes its frame";

    bar->addSectionBarItems_delegate(itemsNamed({"a", "b", "c", "d", "e"}), {});
    bar->refreshFrame_itemsCount(ui::Rect{0, 0, 320, 36}, 5);
    EXPECT_EQ(bar->scrollView()->frame(), (ui::Rect{10, 3, 300, 30}));
    // The scroll frame is worked out again from the new width and count: 568 and 5 give 450 wide
    // at x 59.
    bar->refreshFrame_itemsCount(ui::Rect{0, 0, 568, 36}, 5);
    EXPECT_EQ(bar->scrollView()->frame(), (ui::Rect{59, 3, 450, 30}));
    EXPECT_EQ(bar->segmentedControl()->frame(), (ui::Rect{0, 0, 450, 30})) << "the control keeps its size";
}

// This screen is its own section-bar delegate and logs each index it is told of.
class Sections : public DKViewController, public DKSectionBarDelegate {
public:
    std::vector<int> chosen;
    void changeSection(ui::SegmentedControl& sender) override { chosen.push_back(sender.selectedSegmentIndex()); }
};

class SectionBarScreenTest : public testing::ClientScreenTest {};

TEST_F(SectionBarScreenTest, APersonChoosesASectionByItsTitle) {
    auto screen = std::make_shared<Sections>();
    push(screen);
    auto bar = DKSectionBar::initWithFrame(ui::Rect{0, 0, 320, 36});
    bar->setTag(DKSectionBar::kTag);
    // This is the same mask that the contacts screen's bar carries, as the last test checks.
    bar->setAutoresizingMask(47);
    bar->addSectionBarItems_delegate(itemsNamed({"基本信息", "明细", "附件"}), screen);
    screen->clientView()->addSubview(bar);

    robot().tap("明细");
    // A tap on the segment already selected reports nothing, so the three taps log only 1 and then
    // 0.
    robot().tap("明细");  // the one chosen already: nothing new
    robot().tap("基本信息");
    EXPECT_EQ(screen->chosen, (std::vector<int>{1, 0}));
    // The screen dump names the bar and lists its titles joined by "|".
    EXPECT_NE(robot().dump().find("DKSectionBar"), std::string::npos);
    EXPECT_NE(robot().dump().find("基本信息|明细|附件"), std::string::npos);

    // A delegate that is gone hears nothing, and nothing breaks.
    bar->removeFromSuperview();
    auto orphan = DKSectionBar::initWithFrame(ui::Rect{0, 0, 320, 36});
    {
        auto gone = std::make_shared<Sections>();
        // The delegate's only owner is this inner scope; after the scope ends, a tap still moves
        // the selection.
        orphan->addSectionBarItems_delegate(itemsNamed({"甲", "乙"}), gone);
    }
    screen->clientView()->addSubview(orphan);
    robot().tap("乙");
    EXPECT_EQ(orphan->segmentedControl()->selectedSegmentIndex(), 1);
}

TEST_F(SectionBarScreenTest, TheContactsScreenShowsItsOneSectionOnTheSharedBar) {
    auto contacts = ContactListController::create();
    push(contacts);
    // The contacts screen puts its bar under the shared tag, and the test finds it there.
    auto bar = std::dynamic_pointer_cast<DKSectionBar>(contacts->clientView()->viewWithTag(DKSectionBar::kTag));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame().height(), 36);
    EXPECT_EQ(bar->autoresizingMask(), 47u);
    // With a single segment, the control's text is that one title alone.
    EXPECT_EQ(bar->segmentedControl()->text(), ContactListController::kRemoteSection);
    robot().tap(ContactListController::kRemoteSection);
    // Tapping the one section leaves the screen on tab 0.
    EXPECT_EQ(contacts->tabIndex(), 0);
}

}  // namespace
