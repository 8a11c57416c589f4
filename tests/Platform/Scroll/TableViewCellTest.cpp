/*
 * Checks how TableViewCell lays out its parts for each style, accessory, image, editing and
 * indentation setup, and how its selection and highlight state show. Each LayoutCase sets up a
 * fresh 320 by 44 cell, lays it out and compares the content view and text label frames. A client
 * subclass checks that views built in its constructor end up in the right hierarchy once the cell
 * is added to a parent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/UI/Image.h"
#include "Platform/UI/TableViewCell.h"

using namespace ui;

namespace {

// setUp changes the cell after its frame and text are set and before layout; content and text are
// the expected frames.
struct LayoutCase {
    std::string name;
    TableViewCellStyle style;
    std::function<void(TableViewCell&)> setUp;
    Rect content;
    Rect text;
};

TEST(TableViewCellLayout, PartsAreLaidOutByStyleWithinTheRoomTheAccessoryLeaves) {
    // Text is inset 15 on each side of the content view. A disclosure indicator narrows the
    // content to 287, so the text is 257 wide; a 30-point image starts the text at 60; a 50-wide
    // accessory view leaves 250; delete editing shifts the content to 38; indentation level 2
    // moves the text from 15 to 35.
    const LayoutCase cases[] = {
        {"plain", TableViewCellStyle::Default, [](TableViewCell&) {}, Rect{0, 0, 320, 44}, Rect{15, 0, 290, 44}},
        {"disclosure", TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator); },
         Rect{0, 0, 287, 44}, Rect{15, 0, 257, 44}},
        {"image", TableViewCellStyle::Default,
         [](TableViewCell& c) { c.imageView()->setImage(Image::placeholder("icon", Size{30, 30})); },
         Rect{0, 0, 320, 44}, Rect{60, 0, 245, 44}},
        {"accessory view", TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setAccessoryView(View::create(Rect{0, 0, 50, 20})); }, Rect{0, 0, 250, 44},
         Rect{15, 0, 220, 44}},
        {"editing", TableViewCellStyle::Default,
         [](TableViewCell& c) {
             c.setEditingStyle(TableViewCellEditingStyle::Delete);
             c.setEditing(true);
         },
         Rect{38, 0, 282, 44}, Rect{15, 0, 252, 44}},
        {"indented", TableViewCellStyle::Default, [](TableViewCell& c) { c.setIndentationLevel(2); },
         Rect{0, 0, 320, 44}, Rect{35, 0, 270, 44}},
    };
    for (const auto& c : cases) {
        auto cell = TableViewCell::create(c.style, "id");
        cell->setFrame(Rect{0, 0, 320, 44});
        cell->textLabel()->setText("Title");
        c.setUp(*cell);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame(), c.content) << c.name;
        EXPECT_EQ(cell->textLabel()->frame(), c.text) << c.name;
        EXPECT_EQ(cell->textLabel()->superview(), cell->contentView()) << c.name;
    }
}

TEST(TableViewCellLayout, SubtitleStacksTheLabelsAndValue1AlignsTheDetailRight) {
    auto sub = TableViewCell::create(TableViewCellStyle::Subtitle);
    sub->setFrame(Rect{0, 0, 320, 60});
    sub->textLabel()->setText("Name");
    sub->detailTextLabel()->setText("Detail");
    sub->layoutIfNeeded();
    Rect t = sub->textLabel()->frame(), d = sub->detailTextLabel()->frame();
    // The subtitle labels touch with no gap, and the pair is centred on the cell's height of 60 to
    // within half a point.
    EXPECT_DOUBLE_EQ(t.maxY(), d.minY());
    EXPECT_NEAR((t.minY() + d.maxY()) / 2, 30, 0.5);

    auto v1 = TableViewCell::create(TableViewCellStyle::Value1);
    v1->setFrame(Rect{0, 0, 320, 44});
    v1->textLabel()->setText("Name");
    v1->detailTextLabel()->setText("Value");
    v1->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    v1->layoutIfNeeded();
    // The checkmark leaves the same 287 of content as a disclosure indicator, and the detail ends
    // 15 in from there.
    EXPECT_DOUBLE_EQ(v1->detailTextLabel()->frame().maxX(), 287 - 15);
    EXPECT_LE(v1->textLabel()->frame().maxX(), v1->detailTextLabel()->frame().minX());

    // A default-style cell has no detail label at all.
    EXPECT_EQ(TableViewCell::create(TableViewCellStyle::Default)->detailTextLabel(), nullptr);
}

// A client cell builds its views in its constructor, before anyone owns it.
struct ClientCell : TableViewCell {
    std::shared_ptr<View> badge = View::create(Rect{0, 0, 10, 10});
    ClientCell() : TableViewCell(TableViewCellStyle::Default, "client") {
        contentView()->addSubview(badge);
        textLabel()->setText("made early");
        setBackgroundView(View::create());
    }
};

// The test expects parts added in the constructor to be in place after addSubview, with the
// background behind the content view.
TEST(TableViewCellLayout, PartsMadeInTheConstructorJoinTheCellOnceItIsOwned) {
    auto cell = std::make_shared<ClientCell>();
    auto parent = View::create(Rect{0, 0, 320, 44});
    parent->addSubview(cell);
    EXPECT_EQ(cell->contentView()->superview(), cell);
    EXPECT_EQ(cell->badge->superview(), cell->contentView());
    ASSERT_EQ(cell->subviews().size(), 2u);
    EXPECT_EQ(cell->subviews()[0], cell->backgroundView());  // background behind the content
    EXPECT_EQ(cell->subviews()[1], cell->contentView());
}

TEST(TableViewCellState, SelectionShowsTheSelectedBackgroundUnlessTheStyleIsNone) {
    auto cell = TableViewCell::create(TableViewCellStyle::Default, "id");
    cell->setFrame(Rect{0, 0, 320, 44});
    cell->textLabel()->setText("x");
    cell->setSelected(true);
    // Selecting puts a selected background view into the cell and highlights the label;
    // prepareForReuse undoes both.
    ASSERT_NE(cell->selectedBackgroundView(), nullptr);
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), cell);
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), nullptr);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());

    // With selection style None, highlighting still sets the cell's state, but it shows no
    // background and leaves the label unhighlighted.
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), nullptr);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());
}

}  // namespace
