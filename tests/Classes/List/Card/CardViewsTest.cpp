// The card row's field area and background, and the page band of lists paged by dragging.
#include <gtest/gtest.h>

#include <cmath>

#include "CardFixture.h"
#include "Classes/MainUI/UIController/List/Card/AListCell.h"
#include "Classes/MainUI/UIController/List/Card/ColorBackgroundView.h"
#include "Classes/MainUI/UIController/List/Card/VornRefreshTableHeaderView.h"
#include "Classes/MainUI/UIController/List/ListSortController.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

using card_test::CardListTest;
using card_test::json;
using card_test::layout;
using testing::FakeServer;
using base::Value;

namespace {

// Collects only the direct subviews that are labels, in subview order. Labels nested deeper are
// not returned, and the tests below index into the result on the assumption that labels are added
// in the order of their entries.
std::vector<std::shared_ptr<ui::Label>> labelsOf(const ui::View& view) {
    std::vector<std::shared_ptr<ui::Label>> labels;
    for (const auto& sub : view.subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) labels.push_back(label);
    return labels;
}

// Each field's x is the running sum of widths along its line, starting at 10: 10, then 10+100=110.
// Its y is "startY". Its height is the font's line height times "row", or "fieldHeight" for the
// picture entry. The "S" entry has no "fieldOrder" and produces no label.
TEST(CardFieldArea, FieldsFollowTheirLinesFontsAndAlignment) {
    testing::ClientApp app;
    auto area = AListCell::initWithFrame(ui::Rect{0, 6, 290, 80});
    area->addFieldOfCell(json(R"([
        {"fieldType":"A","value":"甲","fieldOrder":1,"fieldWidth":100,"startY":0,"fontSize":16,"row":1,"cellHeight":22},
        {"fieldType":"S","value":{"fi":[]},"row":1,"cellHeight":22},
        {"fieldType":"A","value":"乙","fieldOrder":2,"fieldWidth":120,"startY":0,"fontSize":16,"row":1,"fontColor":"FF0000","cellHeight":22},
        {"fieldType":"E","value":"12.5","fieldOrder":1,"fieldWidth":200,"startY":22,"fontSize":16,"row":2,"fontStyle":"B","fontAlign":"M","cellHeight":66},
        {"fieldType":"6","value":"3","fieldOrder":2,"fieldWidth":50,"startY":22,"fontSize":16,"row":1,"fontStyle":"I","cellHeight":66},
        {"fieldType":"H3","value":"x::a.png,b.png,c.png","fieldOrder":1,"fieldWidth":90,"fieldHeight":28,"startY":66,"fontSize":16,"row":1,"cellHeight":94}
    ])"));

    const auto labels = labelsOf(*area);
    ASSERT_EQ(labels.size(), 5u);  // the picture has no label
    // The expected heights are measured with the same fonts, so the test does not depend on the
    // platform's font metrics.
    const double line = ui::Font::system(16).sizeOfText("甲").height;
    struct Expected {
        double x, y, width, height;
        ui::TextAlignment alignment;
        std::string text;
    };
    const std::vector<Expected> expected = {
        {10, 0, 100, line, ui::TextAlignment::Left, "甲"},
        // The picture between the two does not move the second field.
        {110, 0, 120, line, ui::TextAlignment::Left, "乙"},
        // "fieldOrder" 1 starts again at the left; the alignment key wins over numbers' right.
        {10, 22, 200, ui::Font::boldSystem(16).sizeOfText("12.5").height * 2, ui::TextAlignment::Center, "12.5"},
        {210, 22, 50, ui::Font::italicSystem(16).sizeOfText("3").height, ui::TextAlignment::Right, "3"},
        {10, 66, 90, 28, ui::TextAlignment::Left, ""},
    };
    // The expectations are listed in the order of the entries that produce labels, so index i
    // pairs each label with its entry.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ui::Rect f = labels[i]->frame();
        EXPECT_DOUBLE_EQ(f.x(), expected[i].x);
        EXPECT_DOUBLE_EQ(f.y(), expected[i].y);
        EXPECT_DOUBLE_EQ(f.width(), expected[i].width);
        EXPECT_DOUBLE_EQ(f.height(), expected[i].height);
        EXPECT_EQ(labels[i]->textAlignment(), expected[i].alignment);
        EXPECT_EQ(labels[i]->text(), expected[i].text);
    }
    // Label 2 is the "12.5" entry with "fontStyle":"B" and "row":2, hence bold and two lines.
    // Label 3 is the italic "3". Label 1's "fontColor" FF0000 is read as opaque pure red.
    EXPECT_TRUE(labels[2]->font().isBold());
    EXPECT_TRUE(labels[3]->font().isItalic());
    EXPECT_EQ(labels[2]->numberOfLines(), 2);
    EXPECT_EQ(labels[1]->textColor(), ui::Color::rgba(1, 0, 0, 1));

    // The option's three icons, 24 points each on a 28-point pitch.
    std::vector<double> iconX;
    // The picture label's only subviews are image views, one per name after "x::". The x of icon i
    // is i*28: 0, 28, 56.
    for (const auto& sub : labels[4]->subviews()) {
        ASSERT_NE(std::dynamic_pointer_cast<ui::ImageView>(sub), nullptr);
        EXPECT_EQ(sub->frame().size, (ui::Size{24, 24}));
        iconX.push_back(sub->frame().x());
    }
    EXPECT_EQ(iconX, (std::vector<double>{0, 28, 56}));
}

// The ink of `view` drawn at scale 2: the sum over its pixels of how dark each is.
double inkOf(const ui::View& view) {
    // Renders at scale 2. Each pixel adds 255 minus its channel mean, weighted by alpha/255:
    // opaque black adds 255, opaque white 0, black at alpha 128 about 128.
    const gfx::Bitmap bitmap = paint::render(view, 2);
    double ink = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const gfx::Rgba p = bitmap.pixel(x, y);
            ink += (255.0 - (p.r + p.g + p.b) / 3.0) * p.a / 255.0;
        }
    return ink;
}

// Style "B" draws heavier strokes than "S" for the same text; "I" is slanted, not heavier.
TEST(CardFieldArea, BoldFieldsAreDrawnBold) {
    testing::ClientApp app;
    // Builds a fresh area for each style on an opaque white background, so only the text adds ink.
    auto inkOfStyle = [](const char* style) {
        auto area = AListCell::initWithFrame(ui::Rect{0, 0, 290, 40});
        area->setBackgroundColor(ui::Color::whiteColor());
        Value entry = json(R"({"fieldType":"A","value":"松溪工坊 Bold 123","fieldOrder":1,"fieldWidth":270,
                               "startY":0,"fontSize":20,"row":1,"cellHeight":40})");
        entry["fontStyle"] = style;
        area->addFieldOfCell(Value::array({entry}));
        return inkOf(*area);
    };
    // Bold must carry at least 20% more ink than regular text; italic must stay under 10% more, so
    // slanting alone does not pass as bold.
    const double regular = inkOfStyle("S"), bold = inkOfStyle("B"), italic = inkOfStyle("I");
    ASSERT_GT(regular, 0);
    EXPECT_GT(bold, regular * 1.2);
    EXPECT_LT(italic, regular * 1.1);
}

// The area is only 20 points tall, yet the test expects each label's y to be (44 - line) / 2 - 3,
// so text is centred as if the row were 44 points high.
TEST(CardFieldArea, AShortCardCentresItsTextInA44PointRow) {
    testing::ClientApp app;
    auto area = AListCell::initWithFrame(ui::Rect{0, 6, 320, 20});
    area->addFieldOfCell(json(R"([
        {"fieldType":"A","value":"短","fieldOrder":1,"fieldWidth":150,"startY":0,"fontSize":14,"row":1,"cellHeight":20},
        {"fieldType":"A","value":"卡","fieldOrder":2,"fieldWidth":150,"startY":0,"fontSize":14,"row":1,"cellHeight":20}
    ])"));
    const double line = ui::Font::system(14).sizeOfText("短").height;
    for (const auto& label : labelsOf(*area)) EXPECT_DOUBLE_EQ(label->frame().y(), (44 - line) / 2 - 3);
}

TEST(CardFieldArea, EntriesOfTheWrongShapeAreSkippedOrReadAsAbsent) {
    testing::ClientApp app;
    auto area = AListCell::initWithFrame(ui::Rect{0, 6, 320, 40});
    // The entries 7 and "x" are not objects and are skipped. The object's number value, negative
    // "row" and text "fieldWidth" still yield one label, and that label has a single line.
    area->addFieldOfCell(json(R"([7, "x", {"fieldType":"A","value":5,"row":-4,"fieldWidth":"wide","cellHeight":30}])"));
    const auto labels = labelsOf(*area);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->numberOfLines(), 1);
    // Input that is not a list adds nothing and leaves the existing label in place.
    area->addFieldOfCell(Value("not a list"));
    EXPECT_EQ(labelsOf(*area).size(), 1u);
}

// The two card colours and the two-point rule at the bottom, drawn by the view itself.
TEST_F(CardListTest, CardBackgroundsAlternateAndEndInATwoColourRule) {
    DKUserDefaults& skin = DKUserDefaults::instance();
    // Converts 0–1 components to rounded bytes, for example 0.5 → lround(127.5) = 128, so they can
    // be compared with rendered pixels.
    auto rgba = [](const ui::Color& c) {
        auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
        return gfx::Rgba{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    };
    for (bool odd : {true, false}) {
        SCOPED_TRACE(odd);
        auto background = ColorBackgroundView::initWithLineFlag(odd);
        background->setFrame(ui::Rect{0, 0, 100, 40});
        // At scale 1 pixels equal points. In the 40-point view, row 10 lies in the card body, and
        // rows 38 and 39 are the two lines of the bottom rule, the line colour above the low
        // colour.
        const gfx::Bitmap bitmap = paint::render(*background, 1);
        EXPECT_EQ(bitmap.pixel(50, 10),
                  rgba(odd ? skin.listViewCellRectColor_Odd() : skin.listViewCellRectColor_Even()));
        EXPECT_EQ(bitmap.pixel(50, 38), rgba(skin.listViewCellLineColor()));
        EXPECT_EQ(bitmap.pixel(50, 39), rgba(skin.listViewCellLineLowColor()));
    }
}

// The right edge of the labels within `view`, in `in`'s coordinates.
double textRightEdge(const ui::View& view, const ui::View& in) {
    // Walks every descendant recursively and keeps the largest right edge of any label, converted
    // into `in`'s coordinates. It returns 0 when there are no labels.
    double right = 0;
    for (const auto& sub : view.subviews()) {
        if (dynamic_cast<const ui::Label*>(sub.get())) right = std::max(right, sub->convertRectTo(sub->bounds(), &in).maxX());
        right = std::max(right, textRightEdge(*sub, in));
    }
    return right;
}

// A card's text keeps clear of what lies at the row's right: the disclosure indicator of a card
// with buttons, the sorted list's index; with a picture or without. A field that fills its line
// still reaches that edge.
TEST_F(CardListTest, CardTextEndsBeforeTheChevronOrTheIndex) {
    struct Case {
        const char* name;
        bool picture, sorted;
    };
    const Case cases[] = {{"plain", false, false}, {"a picture", true, false}, {"sorted", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adds an amount column beside the name. The records below set widths 60 and 40, which add
        // up to 100, so the line is full and the text should reach close to the right edge.
        Value listLayout = layout(0, c.picture);
        listLayout["item"].push_back(json(R"({"fld":{"name":"amount","type":"E","lbl":"金额"},"v":true})"));
        listLayout["dbtn"] = json(R"([{"id":"v","lbl":"查看"}])");
        if (c.sorted) {
            listLayout.erase("style");
            listLayout["csty"]["sortlist"] = 1;
        }
        Value rows = Value::array();
        // Record "A" carries a forward_view button and record "B" none, so each case checks one
        // row with an accessory and one without.
        for (bool buttons : {true, false}) {
            Value r = card_test::record(buttons ? "A" : "B", "松溪茶业有限公司松溪茶业有限公司",
                                        buttons ? json(R"([{"id":"v","url":{"actionType":"forward_view"}}])") : Value());
            r["data"]["name"]["style"]["width"] = 60;
            r["data"]["amount"] = json(R"({"value":"1,280.00","style":{"width":40}})");
            if (c.picture) r["data"]["photo"] = Value{{"fi", Value::array()}};
            rows.push_back(r);
        }
        server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));
        // The sorted case needs ListSortController, cast to the base type so both branches share
        // one pointer type.
        std::shared_ptr<AListController> list = c.sorted ? std::static_pointer_cast<AListController>(ListSortController::initWithStyle(0))
                                                         : AListController::initWithStyle(0);
        open(list, listLayout);
        robot().advance(0.5);
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            auto cell = list->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row});
            ASSERT_NE(cell, nullptr);
            // The limit is the accessory's left edge when the cell has an accessory. Otherwise it
            // is the cell width, less the index width when the list is sorted.
            const double edge = cell->accessoryRect().isEmpty()
                                    ? cell->bounds().width() - (c.sorted ? ui::TableViewIndex::kWidth : 0)
                                    : cell->accessoryRect().x();
            const double right = textRightEdge(*cell, *cell);
            EXPECT_LE(right, edge);
            // The lower bound checks that the text really fills its line rather than stopping
            // short: within 20 points of the limit.
            EXPECT_GE(right, edge - 20);
        }
    }
}

// ---- the page band ----

TEST(PageBand, TellsWhereItsPageLiesAndWhetherItCanGoOn) {
    testing::ClientApp app;
    struct Case {
        const char* name;
        int page, total;
        bool next;
        int state;
        const char* status;
        const char* pageLine;
    };
    // State 3 is expected only at an end the band cannot pass: the last page for the next band,
    // page 1 for the previous band. Otherwise the state is 1.
    const std::vector<Case> cases = {
        {"next band before the last page", 2, 5, true, 1, "上拉可以取下一页...", "当前为第2页,共5页"},
        {"next band on the last page", 5, 5, true, 3, "已经是最后一页", "当前为第5页,共5页"},
        {"previous band on page 1", 1, 5, false, 3, "已经是第一页", "当前为第1页,共5页"},
        {"previous band after page 1", 3, 5, false, 1, "下拉可以取上一页...", "当前为第3页,共5页"},
        // The last page is no end for the band that pages back.
        {"previous band on the last page", 5, 5, false, 1, "下拉可以取上一页...", "当前为第5页,共5页"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto band = VornRefreshTableHeaderView::initWithFrame_withPage_withTotlePage_withFlag(ui::Rect{0, 0, 320, 65},
                                                                                           c.page, c.total, c.next);
        EXPECT_EQ(band->state(), c.state);
        EXPECT_EQ(band->statusLabel()->text(), c.status);
        EXPECT_EQ(band->lastUpdatedLabel()->text(), c.pageLine);
        // The arrow's frame does not depend on page, total or direction.
        EXPECT_EQ(band->arrowImage()->frame(), (ui::Rect{25, 5, 30, 60}));
        EXPECT_FALSE(band->arrowImage()->isHidden());
    }
}

TEST(PageBand, ItsPartsLieWhereTheWindowShowsThemAndTouchesThereReachTheBand) {
    testing::ClientApp app;
    // The band sits at y=100, so the window positions below are its own offsets plus 100: the page
    // line at 35, the status at 17, the spinner at 27.
    auto band = VornRefreshTableHeaderView::initWithFrame_withPage_withTotlePage_withFlag(ui::Rect{0, 100, 320, 65}, 2,
                                                                                       5, true);
    app.window().addSubview(band);
    band->setState(VornRefreshTableHeaderView::kLoading);
    auto& robot = app.robot();
    EXPECT_EQ(robot.visibleRect(*robot.findText("当前为第2页,共5页")), (ui::Rect{0, 135, 320, 20}));
    EXPECT_EQ(robot.visibleRect(*robot.findText("加载中...")), (ui::Rect{0, 117, 320, 20}));
    EXPECT_EQ(robot.visibleRect(*band->activityView()), (ui::Rect{25, 127, 20, 20}));
    // (160,145) lies inside the page line's rect (y 135–155), yet the hit test returns the band
    // itself.
    EXPECT_EQ(app.window().hitTest(ui::Point{160, 145}), band);
}

TEST(PageBand, StatesTurnTheArrowAndRunTheSpinner) {
    testing::ClientApp app;
    auto band = VornRefreshTableHeaderView::initWithFrame_withPage_withTotlePage_withFlag(ui::Rect{0, 100, 320, 65}, 2,
                                                                                       5, true);
    band->setState(VornRefreshTableHeaderView::kRelease);
    EXPECT_EQ(band->statusLabel()->text(), "松开即可刷新...");
    // The arrow's transform has a = cos π = -1, so it is turned half a turn.
    EXPECT_NEAR(band->arrowImage()->transform().a, -1, 1e-9);  // half a turn

    band->setState(VornRefreshTableHeaderView::kLoading);
    EXPECT_EQ(band->statusLabel()->text(), "加载中...");
    EXPECT_TRUE(band->activityView()->isAnimating());
    EXPECT_TRUE(band->arrowImage()->isHidden());

    // From loading back to rest: at once, spinner stopped, arrow upright again.
    band->setState(VornRefreshTableHeaderView::kPull);
    EXPECT_EQ(band->statusLabel()->text(), "上拉可以取下一页...");
    EXPECT_FALSE(band->activityView()->isAnimating());
    EXPECT_TRUE(band->activityView()->isHidden());
    EXPECT_FALSE(band->arrowImage()->isHidden());
    EXPECT_EQ(band->arrowImage()->transform(), ui::AffineTransform::identity());

    // After refreshPage the page line shows only the current page, without the total.
    band->refreshPage(3);
    EXPECT_EQ(band->lastUpdatedLabel()->text(), "当前为第3页");
    // An unknown state is stored and read back, but the texts and views keep the last known
    // state's look.
    band->setState(9);  // stored, nothing else changes
    EXPECT_EQ(band->state(), 9);
    EXPECT_EQ(band->statusLabel()->text(), "上拉可以取下一页...");
}

}  // namespace
