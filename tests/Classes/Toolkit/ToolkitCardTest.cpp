// Cards: where each field of a record goes on the card's lines, and the card row built from that.
#include <gtest/gtest.h>

#include <typeindex>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUIToolkit.h"
#include "testing/Json.h"

using base::Value;

namespace {

using testing::json;

// A layout of visible text fields f0, f1, ... and one record whose fields have the given styles.
struct Card {
    // An empty item list. The names of new fields come from its size.
    Value layout = {{"item", Value::array()}};
    // One record with key k1 and no fields yet.
    Value rows = Value::array({{{"key", "k1"}, {"data", Value::object()}}});

    // Appends a layout item and the record's data under the same name. The name is taken before
    // the push, so the first field is f0, the next f1. A null style leaves the "style" key out.
    // The method returns the card so that calls can chain.
    Card& field(const char* type, Value style, std::string value = "x", bool visible = true) {
        const std::string name = "f" + std::to_string(layout["item"].size());
        layout["item"].push_back({{"v", visible}, {"fld", {{"name", name}, {"type", type}}}});
        Value data = {{"value", value}};
        if (!style.is_null()) data["style"] = std::move(style);
        rows[0]["data"][name] = std::move(data);
        return *this;
    }
    // A visible text field whose width is a percentage of the card's usable width.
    Card& text(double widthPercent) { return field("T", {{"width", widthPercent}}); }
    // Lays out record 0 of the card's rows at the given cell width.
    Value info(double cellWidth) const {
        return DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(layout, rows, 0, cellWidth);
    }
};

struct Placement {
    int order;
    double startY;
    double height;
    double cellHeight;
};

// The size is asserted first, so the indexing below stays inside both arrays.
void expectPlacements(const Value& entries, const std::vector<Placement>& expected) {
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(entries[i]["fieldOrder"], expected[i].order);
        EXPECT_DOUBLE_EQ(entries[i]["startY"].get<double>(), expected[i].startY);
        EXPECT_DOUBLE_EQ(entries[i]["fieldHeight"].get<double>(), expected[i].height);
        EXPECT_DOUBLE_EQ(entries[i]["cellHeight"].get<double>(), expected[i].cellHeight);
    }
}

}  // namespace

TEST(CardLayout, FieldsShareLinesByWidth) {
    struct Case {
        const char* name;
        std::vector<double> widths;
        double cellWidth;
        std::vector<Placement> placements;
    };
    const Case cases[] = {
        {"two halves fill a line, the next starts below", {50, 50, 100}, 320,
         {{1, 0, 22, 22}, {2, 0, 22, 22}, {1, 22, 22, 44}}},
        {"a field that does not fit starts after the previous one", {60, 60}, 320, {{1, 0, 22, 22}, {1, 22, 22, 44}}},
        {"three thirds stay on one line", {30, 30, 30}, 320, {{1, 0, 22, 22}, {2, 0, 22, 22}, {3, 0, 22, 22}}},
        // A card no wider than its margins: every field that overflows takes a line of its own.
        {"narrow card", {60, 60, 60}, 30.5, {{1, 0, 22, 22}, {1, 22, 22, 44}, {1, 44, 22, 66}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card;
        for (double w : c.widths) card.text(w);
        expectPlacements(card.info(c.cellWidth), c.placements);
    }
}

// The style arrives as strings and comes back as numbers. Width "50" at 320 gives 145, half of
// 290, which is 320 less 30. Font size 12 becomes 16. Two lines give a field height of 44, twice
// the 22 of one line.
TEST(CardLayout, EntriesCarryTheFieldStyle) {
    Card card;
    card.field("T", json(R"({"width":"50","row":"2","font_size":"12","font_color":"FF0000","font_style":"B","font_align":"C"})"),
               "你好")
        .field("T", Value())
        .field("T", json(R"({"width":100})"), "hidden", false);
    // The item with visibility false gives no entry.
    const Value entries = card.info(320);
    ASSERT_EQ(entries.size(), 2u);  // the invisible item is left out
    EXPECT_EQ(entries[0], json(R"({"key":"k1","fieldType":"T","row":2,"value":"你好","fieldWidth":145.0,"fontSize":16.0,
        "fontColor":"FF0000","fontStyle":"B","fontAlign":"C","fieldOrder":1,"startY":0.0,"fieldHeight":44.0,"cellHeight":44.0})"));
    // A field without a style gets font size 16, colour 000000, style S, no alignment and one
    // line.
    EXPECT_EQ(entries[1]["fontSize"], 16.0);
    EXPECT_EQ(entries[1]["fontColor"], "000000");
    EXPECT_EQ(entries[1]["fontStyle"], "S");
    EXPECT_EQ(entries[1]["fontAlign"], "");
    EXPECT_EQ(entries[1]["row"], 1);
}

// A picture item comes first, so item 1 is the first option field, and its options are added after
// field() has pushed it.
TEST(CardLayout, IconsAndImagesHaveTheirOwnHeights) {
    Card card;
    card.layout["item"].push_back(json(R"({"v":true,"fld":{"name":"pic","type":"S"}})"));
    card.rows[0]["data"]["pic"] = json(R"({"fi":[{"fname":"p.png","lcn":"/f/1"}],"df":"src"})");
    card.field("H", json(R"({"width":50,"row":2,"font_size":30})"), "1");
    card.layout["item"][1]["fld"]["so"] = json(R"({"list":[{"v":"1","t":"红","icon":"r.png"}]})");
    card.field("H", json(R"({"width":50,"font_size":30})"), "2");  // no icon: its font decides
    // The image entry keeps the record's raw value, with cell height 0 and no order, startY or
    // field height. The option value 1 becomes its text and icon joined by "::". The field with an
    // icon is 56 high, while the one without an icon takes 46 from its font. The two halves share
    // a line, so the third entry has order 2.
    const Value entries = card.info(320);
    ASSERT_EQ(entries.size(), 3u);
    // The image entry holds the field data and moves nothing.
    EXPECT_EQ(entries[0], json(R"({"key":"k1","fieldType":"S","row":1,"cellHeight":0.0,
        "value":{"fi":[{"fname":"p.png","lcn":"/f/1"}],"df":"src"}})"));
    EXPECT_EQ(entries[1]["value"], "红::r.png");
    EXPECT_DOUBLE_EQ(entries[1]["fieldHeight"].get<double>(), 56);
    EXPECT_DOUBLE_EQ(entries[1]["startY"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(entries[2]["fieldHeight"].get<double>(), 46);
    EXPECT_EQ(entries[2]["fieldOrder"], 2);
}

// A page laid out at once reads the layout once; every row must come out as laid out alone.
TEST(CardLayout, APageLaidOutAtOnceMatchesEachRowLaidOutAlone) {
    // f0 is a picture field with an empty value until its data is replaced below, then five
    // visible fields follow.
    Card card;
    card.field("S", Value(), "").text(50).field("H", json(R"({"width":50})"), "1").text(70).text(40);
    card.rows[0]["data"]["f0"] = json(R"({"fi":[{"fname":"p.png"}]})");
    // A copy of the first record with another key, another value for f1 and a full-width two-line
    // style for f3.
    Value second = card.rows[0];
    second["key"] = "k2";
    second["data"]["f1"]["value"] = "二";
    second["data"]["f3"]["style"] = json(R"({"width":100,"row":2,"font_color":"ff0000"})");
    card.rows.push_back(second);
    // A record without data still gives one entry for each of the five visible items, as the size
    // check below shows.
    card.rows.push_back(json(R"({"key":"k3"})"));  // a record without data

    // The page lays out all three records from one reading of the layout, and each row must equal
    // the entries of that record laid out alone.
    const DKCardPage page = DKUIToolkit::cardEntriesOfRows(card.layout, card.rows, 320);
    ASSERT_EQ(page.rowCount(), 3u);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        Value alone = DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(card.layout, card.rows, r, 320);
        Value fromPage = Value::array();
        for (const auto& entry : page.row(static_cast<std::size_t>(r))) fromPage.push_back(entry.toValue());
        EXPECT_EQ(fromPage, alone);
        EXPECT_EQ(alone.size(), 5u);
    }
    // Rows that are not an array give a page with no rows.
    EXPECT_EQ(DKUIToolkit::cardEntriesOfRows(card.layout, json("{}"), 320).rowCount(), 0u);
}

// The heights a table asks for come without building the entries, so they must be the entries'
// own: an option field's icon text, a field's lines, a picture as the last field, a record
// without data and a line that overflows each change the card's height.
TEST(CardLayout, HeightsAloneMatchTheLaidOutEntries) {
    // f0 is a 30-point option field, f1 a 60% text field and f2 a full-width text field; a picture
    // item is added after them.
    Card card;
    card.field("H", json(R"({"width":50,"font_size":30})"), "1").text(60).field("T", json(R"({"width":100})"));
    // Option 1 has an icon and option 2 has none.
    card.layout["item"][0]["fld"]["so"] = json(R"({"list":[{"v":"1","t":"红","icon":"r.png"},{"v":"2","t":"绿"}]})");
    card.layout["item"].push_back(json(R"({"v":true,"fld":{"name":"pic","type":"S"}})"));
    const Value first = card.rows[0];
    // Copies the first record under another key and replaces one field's data, so each variant
    // changes one thing.
    auto variant = [&](const char* key, const char* field, Value data) {
        Value row = first;
        row["key"] = key;
        if (field) row["data"][field] = std::move(data);
        card.rows.push_back(std::move(row));
    };
    // Value 2 picks the option without an icon.
    variant("no icon", "f0", json(R"({"value":"2","style":{"width":50,"font_size":30}})"));
    variant("two lines", "f2", json(R"({"value":"x","style":{"width":100,"row":3}})"));
    variant("picture", "pic", json(R"({"fi":[{"fname":"p.png"}]})"));
    card.rows.push_back(json(R"({"key":"no data"})"));

    // The widths 100 and 30 squeeze the lines, so overflow also changes the heights.
    for (double width : {320.0, 100.0, 30.0}) {
        SCOPED_TRACE(width);
        // For each record, the height alone must equal the cell height of the last laid-out entry.
        const std::vector<double> heights = DKUIToolkit::cardHeightsOfRows(card.layout, card.rows, width);
        const DKCardPage page = DKUIToolkit::cardEntriesOfRows(card.layout, card.rows, width);
        ASSERT_EQ(heights.size(), page.rowCount());
        for (std::size_t r = 0; r < heights.size(); ++r)
            EXPECT_DOUBLE_EQ(heights[r], page.row(r).back().cellHeight) << card.rows[r]["key"];
    }
    // The icon's text is what sets the first card apart from the second.
    const std::vector<double> heights = DKUIToolkit::cardHeightsOfRows(card.layout, card.rows, 320);
    // The two records differ only in their option's icon.
    EXPECT_NE(heights[0], heights[1]);
    // With no items, every record has height 0, one per record.
    EXPECT_TRUE(DKUIToolkit::cardHeightsOfRows(json(R"({"item":[]})"), card.rows, 320) ==
                std::vector<double>(card.rows.size(), 0.0));
    // Rows that are not an array give no heights.
    EXPECT_TRUE(DKUIToolkit::cardHeightsOfRows(card.layout, json("{}"), 320).empty());
}

// A record's fields are found by name whatever the order of the layout's items: names that are
// prefixes of others, an item shown twice, fields the layout does not show and an item the record
// lacks each keep to their own field, in the cards and in the heights alone.
TEST(CardLayout, EachItemShowsItsOwnField) {
    // The order is not alphabetical, alpha appears twice and absent names no field. b names data
    // that is a plain string rather than a field object.
    Value layout = {{"item", Value::array()}};
    for (const char* name : {"zeta", "alpha", "mid", "alpha", "al", "absent", "b"})
        layout["item"].push_back({{"v", true}, {"fld", {{"name", name}, {"type", "T"}}}});
    // A null row must fall back to one line.
    auto field = [](const char* value, double width, double fontSize) {
        return Value{{"value", value}, {"style", {{"width", width}, {"font_size", fontSize}, {"row", nullptr}}}};
    };
    // Names that are prefixes of each other sit next to each other in the data: a, al, alpha and
    // alphabet.
    Value data = {{"a", field("A", 10, 30)},      {"al", field("AL", 20, 15)}, {"alpha", field("ALPHA", 30, 12)},
                  {"alphabet", field("X", 40, 45)}, {"b", "not a field"},        {"mid", field("MID", 50, 18)},
                  {"zeta", field("ZETA", 60, 24)},  {"zz", field("ZZ", 70, 9)}};
    // The second record's data is a string rather than an object.
    const Value rows = Value::array({{{"key", "k"}, {"data", data}}, {{"key", "nothing"}, {"data", "none"}}});

    // At width 130 the usable width is 100, so each percentage equals its width. Zeta's 60% gives
    // 60. Font sizes grow by a third up to 32: 12 gives 16, 15 gives 20, 18 gives 24, and 24 gives
    // 32. The items absent and b find no field and get the full width, font 16 and an empty value.
    const Value entries = DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(layout, rows, 0, 130);
    ASSERT_EQ(entries.size(), 7u);
    const struct {
        const char* value;
        double width;
        double fontSize;
    } expected[] = {{"ZETA", 60, 32}, {"ALPHA", 30, 16}, {"MID", 50, 24}, {"ALPHA", 30, 16},
                    {"AL", 20, 20},   {"", 100, 16},     {"", 100, 16}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]["value"], expected[i].value);
        EXPECT_DOUBLE_EQ(entries[i]["fieldWidth"].get<double>(), expected[i].width);
        EXPECT_DOUBLE_EQ(entries[i]["fontSize"].get<double>(), expected[i].fontSize);
        EXPECT_EQ(entries[i]["row"], 1);
    }
    // The heights alone must agree for a record with fields and for one whose data is a string.
    const std::vector<double> heights = DKUIToolkit::cardHeightsOfRows(layout, rows, 130);
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_DOUBLE_EQ(heights[0], entries.back()["cellHeight"].get<double>());
    EXPECT_DOUBLE_EQ(heights[1],
                     DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(layout, rows, 1, 130).back()["cellHeight"].get<double>());
}

// A single record, so index 1 lies past the end.
TEST(CardLayout, MissingRowsAndItemsGiveNoEntries) {
    Card card;
    card.text(100);
    // An index past the end, a negative index, no items and rows that are not an array each give
    // an empty array.
    EXPECT_EQ(DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(card.layout, card.rows, 1, 320), Value::array());
    EXPECT_EQ(DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(card.layout, card.rows, -1, 320), Value::array());
    EXPECT_EQ(DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(json(R"({"item":[]})"), card.rows, 0, 320),
              Value::array());
    EXPECT_EQ(DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(card.layout, json("{}"), 0, 320), Value::array());
    // Absurd styles from the server neither crash nor stop the card.
    Card wild;
    // A huge width, a row count beyond int, a negative font size and a negative width.
    wild.field("T", json(R"({"width":1e300,"row":"99999999999","font_size":"-5"})")).text(-50).text(100);
    // Every field still gives an entry at a zero or negative cell width.
    for (double width : {320.0, 30.0, 0.0, -100.0}) EXPECT_EQ(wild.info(width).size(), 3u) << width;
}

// ---- the card row ----

namespace {

// Stands in for the field area and keeps the entries the cell builder passes to it.
class FakeFieldArea : public ui::View, public DKCardFieldArea {
public:
    using ui::View::View;
    void addFieldOfCell(const Value& e) override { entries = e; }
    Value entries;
};

// Reports no image and keeps the last file attribute; loads counts how many times an attribute was
// set.
class FakeImageView : public ui::View, public DKFileImageView {
public:
    using ui::View::View;
    bool hasImage() const override { return false; }
    void setFileAttribute(const Value& a) override {
        attribute = a;
        ++loads;
    }
    Value attribute;
    int loads = 0;
};

// Keeps the flag it was built with, which the tests read to tell even rows from odd ones.
class FakeBackground : public ui::View {
public:
    explicit FakeBackground(bool flag) : lineFlag(flag) {}
    bool lineFlag;
};

class CardCell : public ::testing::Test {
protected:
    // Registers the fakes under the names the cell builder creates its views by. Each factory's
    // signature is the one the builder calls with: a frame for the field area and the image view,
    // a flag for the background.
    void SetUp() override {
        auto& registry = DKClassRegistry::shared();
        registry.registerClass("AListCell", typeid(FakeFieldArea))
            .addFactory(std::function<std::shared_ptr<ui::View>(ui::Rect)>(
                [](ui::Rect r) { return std::make_shared<FakeFieldArea>(r); }));
        registry.registerClass("DKImageView", typeid(FakeImageView))
            .addFactory(std::function<std::shared_ptr<ui::View>(ui::Rect)>(
                [](ui::Rect r) { return std::make_shared<FakeImageView>(r); }));
        registry.registerClass("ColorBackgroundView", typeid(FakeBackground))
            .addFactory(std::function<std::shared_ptr<ui::View>(bool)>(
                [](bool flag) { return std::make_shared<FakeBackground>(flag); }));
    }
    // Removes the fakes from the shared registry so they do not reach other tests. The plain test
    // below depends on these names being unregistered.
    void TearDown() override {
        for (const char* name : {"AListCell", "DKImageView", "ColorBackgroundView"})
            DKClassRegistry::shared().unregisterClass(name);
    }

    // Fixed sizes: field area 250 by 66 and picture 60 by 40.
    static std::shared_ptr<ui::TableViewCell> build(const Value& entries, std::map<std::string, std::shared_ptr<ui::View>>& cache,
                                                    int row, bool multi) {
        return DKUIToolkit::getAListCell_imagesCache_rowIndex_isMultiSelect_cellWidth_cellHeight_imageWidth_imageHeight(
            entries, cache, row, multi, 250, 66, 60, 40);
    }
};

TEST_F(CardCell, PictureFieldsAndRowLook) {
    const Value entries = json(R"([{"key":"k1","fieldType":"T","value":"a"},
        {"key":"k1","fieldType":"S","value":{"fi":[{"fname":"p.png","lcn":"/f/1"}],"df":"src"}},
        {"key":"k1","fieldType":"S","value":{"fi":[{"fname":"q.png"}]}}])");
    std::map<std::string, std::shared_ptr<ui::View>> cache;
    auto cell = build(entries, cache, 3, false);
    // The identifier carries section 0 and row 3.
    EXPECT_EQ(cell->reuseIdentifier(), "AListCellIdentifier-0-3");
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::Blue);
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    auto background = std::dynamic_pointer_cast<FakeBackground>(cell->backgroundView());
    ASSERT_TRUE(background);
    // Row 3 is odd, so the background is built with a false flag.
    EXPECT_FALSE(background->lineFlag);  // odd row

    // Only the first picture field gets a view; it is cached and starts loading its file.
    ASSERT_EQ(cache.size(), 1u);
    auto picture = std::dynamic_pointer_cast<FakeImageView>(cache["3-k1"]);
    ASSERT_TRUE(picture);
    // The picture sits at x 10 and y 6, so the field area starts at 70, which is 10 plus the width
    // of 60.
    EXPECT_EQ(picture->frame(), (ui::Rect{10, 6, 60, 40}));
    EXPECT_EQ(picture->autoresizingMask(), ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    EXPECT_EQ(picture->attribute, json(R"({"fileName":"p.png","fileLocation":"/f/1","actionType":"download","dataFrom":"src",
        "indexPath_section":"0","indexPath_row":"3"})"));
    const auto& content = cell->contentView()->subviews();
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[0], picture);
    auto area = std::dynamic_pointer_cast<FakeFieldArea>(content[1]);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->frame(), (ui::Rect{70, 6, 250, 66}));
    EXPECT_EQ(area->entries, entries);

    // The next row built for the same record reuses the cached view without loading again.
    auto again = build(entries, cache, 3, true);
    EXPECT_EQ(again->contentView()->subviews()[0], picture);
    EXPECT_EQ(picture->loads, 1);
    EXPECT_EQ(again->accessoryType(), ui::TableViewCellAccessoryType::None);
}

TEST_F(CardCell, WithoutAPictureFileTheFieldsStartAtTheLeft) {
    std::map<std::string, std::shared_ptr<ui::View>> cache;
    auto plain = build(json(R"([{"key":"k","fieldType":"T"}])"), cache, 0, false);
    // Row 0 is even, so the flag is true.
    EXPECT_TRUE(std::dynamic_pointer_cast<FakeBackground>(plain->backgroundView())->lineFlag);  // even row
    ASSERT_EQ(plain->contentView()->subviews().size(), 1u);
    EXPECT_EQ(plain->contentView()->subviews()[0]->frame().origin.x, 0);

    // A picture field without a file: a view, not cached, nothing loaded.
    auto empty = build(json(R"([{"key":"k","fieldType":"S","value":{"fi":[]}}])"), cache, 0, false);
    EXPECT_TRUE(cache.empty());
    ASSERT_EQ(empty->contentView()->subviews().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<FakeImageView>(empty->contentView()->subviews()[0])->loads, 0);
    EXPECT_EQ(empty->contentView()->subviews()[1]->frame().origin.x, 70);
}

TEST(CardCellPlain, UnregisteredCardViewsAreStoodInFor) {
    // Without registered classes, the builder fills in plain views: a background and a picture
    // view are still there.
    for (const char* name : {"AListCell", "DKImageView", "ColorBackgroundView"})
        DKClassRegistry::shared().unregisterClass(name);
    std::map<std::string, std::shared_ptr<ui::View>> cache;
    auto cell = DKUIToolkit::getAListCell_imagesCache_rowIndex_isMultiSelect_cellWidth_cellHeight_imageWidth_imageHeight(
        json(R"([{"key":"k","fieldType":"S","value":{"fi":[{"fname":"p.png"}]}}])"), cache, 1, false, 250, 66, 0, 0);
    ASSERT_TRUE(cell->backgroundView());
    ASSERT_EQ(cell->contentView()->subviews().size(), 2u);
    // With an image width of 0, the fields start at x 0, and the file's view is still cached.
    EXPECT_EQ(cell->contentView()->subviews()[1]->frame().origin.x, 0);  // picture width 0
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
