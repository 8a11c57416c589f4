// The form-cell factory: reuse identifiers, the frames per form and caption placement, the widget
// of each type letter per form, captions of required and styled fields, and row heights.
#include <gtest/gtest.h>

#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKLabel.h"
#include "Classes/MainUI/UIController/Form/Fields/DKLabelSetting.h"
#include "Classes/MainUI/UIController/Form/Fields/DKSwitch.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Fields/DKWebView.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/BuildPaths.h"
#include "testing/Json.h"
#include "Shell/Automation/ViewDump.h"

namespace {

using base::Value;
using testing::json;
using Accessory = ui::TableViewCellAccessoryType;
using Selection = ui::TableViewCellSelectionStyle;

// Parses `extra`, then sets fld.name to "f1", fld.type and lbls. rdy and rqd are set only when
// true, so an absent key stands for false.
Value item(const std::string& type, int lbls = 0, bool rdy = false, bool rqd = false, const char* extra = "{}") {
    Value v = json(extra);
    v["fld"]["name"] = "f1";
    v["fld"]["type"] = type;
    v["lbls"] = lbls;
    if (rdy) v["rdy"] = true;
    if (rqd) v["rqd"] = true;
    return v;
}

// Each test gets a client app with repository resources. The 320×480 table and the 320×450 form
// view are passed to every cell maker.
class FormCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.repositoryResources = true});
    }

    // The makers array is indexed by the form kind's integer value, so its order (edit, custom,
    // view, query) must follow the enum's.
    std::shared_ptr<ui::TableViewCell> make(DKFormKind form, const Value& item, ui::IndexPath at = {1, 2}) {
        using Make = std::shared_ptr<ui::TableViewCell> (*)(ui::TableView&, const Value&, ui::IndexPath, const ui::View&);
        static const Make makers[] = {DKFormCells::createCellForEditForm_appItem_indexPath_formView,
                                      DKFormCells::createCellForCustomForm_appItem_indexPath_formView,
                                      DKFormCells::createCellForViewForm_appItem_indexPath_formView,
                                      DKFormCells::createCellForQueryForm_appItem_indexPath_formView};
        return makers[static_cast<int>(form)](*table_, item, at, *formView_);
    }

    std::unique_ptr<testing::ClientApp> app_;
    std::shared_ptr<ui::TableView> table_ = ui::TableView::create(ui::Rect{0, 0, 320, 480});
    std::shared_ptr<ui::View> formView_ = ui::View::create(ui::Rect{0, 0, 320, 450});
};

// Looks the tag up under the cell's content view, giving null when it is absent.
std::shared_ptr<ui::View> tagged(ui::TableViewCell& cell, int tag) { return cell.contentView()->viewWithTag(tag); }

// Edit and custom rows are named as type letter, T/F for rdy, T/F for rqd,
// "-edit-cell-indexPath(section:S,row:R)-", then the name. For example, "F" with rqd only gives
// "FFT-…-f1". Query rows drop the flags. View rows use "-view-cell-section=S-row=R-". A related
// field is named "fld:rfld", and a missing fld leaves the type and name empty.
TEST_F(FormCellsTest, ReuseIdentifiersNameTheFieldItsPlaceAndInEditFormsItsFlags) {
    const Value related = json(R"({"fld":{"name":"cust","type":"3"},"rfld":{"name":"city","type":"F"}})");
    struct Case {
        DKFormKind form;
        Value item;
        const char* identifier;
    } cases[] = {
        {DKFormKind::Edit, item("8", 0, true), "8TF-edit-cell-indexPath(section:1,row:2)-f1"},
        {DKFormKind::Edit, item("8", 0, false), "8FF-edit-cell-indexPath(section:1,row:2)-f1"},
        {DKFormKind::Edit, item("F", 0, false, true), "FFT-edit-cell-indexPath(section:1,row:2)-f1"},
        {DKFormKind::Custom, item("C", 1, true, true), "CTT-edit-cell-indexPath(section:1,row:2)-f1"},
        {DKFormKind::View, item("F", 0, true, true), "F-view-cell-section=1-row=2-f1"},
        {DKFormKind::Query, item("F", 0, true, true), "F-edit-cell-indexPath(section:1,row:2)-f1"},
        {DKFormKind::Edit, related, "FFF-edit-cell-indexPath(section:1,row:2)-cust:city"},
        {DKFormKind::View, json(R"({"lbls":1})"), "-view-cell-section=1-row=2-"},
    };
    for (const Case& c : cases) {
        // The static builder and the cell's own identifier must agree, since both are checked
        // against the same string.
        EXPECT_EQ(DKFormCells::reuseIdentifier(c.form, c.item, {1, 2}), c.identifier);
        EXPECT_EQ(make(c.form, c.item)->reuseIdentifier(), c.identifier);
    }
}

// lbls 0 puts the caption beside the value, 1 above it, and 2 leaves a zero-sized caption. An
// unknown 7 reads as 0. Query rows ignore lbls. For example, an edit caption at x 10, 95 wide,
// puts the value at 10 + 95 + 5 = 110.
TEST_F(FormCellsTest, CaptionAndValueFramesByFormAndCaptionPlacement) {
    struct Case {
        DKFormKind form;
        int lbls;
        ui::Rect caption;
        ui::Rect value;
    } cases[] = {
        {DKFormKind::Edit, 0, {10, 0, 95, 44}, {110, 10, 190, 999}},
        {DKFormKind::Edit, 1, {10, 0, 295, 44}, {10, 40, 300, 999}},
        {DKFormKind::Edit, 2, {0, 0, 0, 0}, {10, 10, 300, 999}},
        {DKFormKind::Custom, 0, {10, 4, 95, 35}, {110, 10, 190, 999}},
        {DKFormKind::Custom, 1, {10, 4, 300, 35}, {10, 40, 300, 999}},
        {DKFormKind::Custom, 2, {0, 0, 0, 0}, {10, 10, 300, 999}},
        {DKFormKind::View, 0, {10, 4, 95, 35}, {110, 10, 200, 9999}},
        {DKFormKind::View, 1, {10, 4, 300, 35}, {20, 40, 300, 9999}},
        {DKFormKind::View, 2, {0, 0, 0, 0}, {20, 10, 300, 9999}},
        {DKFormKind::Query, 0, {10, 4, 75, 35}, {130, 10, 160, 30}},
        {DKFormKind::Query, 2, {10, 4, 75, 35}, {130, 10, 160, 30}},
        {DKFormKind::Edit, 7, {10, 0, 95, 44}, {110, 10, 190, 999}},  // unknown placement: left
    };
    // Edit captions sit inside a title area whose frame follows lbls: 100 wide beside, 305 wide
    // above, zero when there is no caption.
    const ui::Rect titleAreas[] = {{0, 0, 100, 44}, {0, 0, 305, 44}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        const std::string name = "form " + std::to_string(int(c.form)) + ", lbls " + std::to_string(c.lbls);
        auto cell = make(c.form, item("F", c.lbls));
        auto caption = tagged(*cell, DKFormCells::kCaptionTag);
        auto value = tagged(*cell, DKFormCells::kValueTag);
        ASSERT_TRUE(caption && value) << name;
        EXPECT_EQ(caption->frame(), c.caption) << name;
        EXPECT_EQ(value->frame(), c.value) << name;
        // The unknown placement 7 picks the area for 0. The other forms put the caption straight
        // into the content view.
        if (c.form == DKFormKind::Edit) {
            EXPECT_EQ(caption->superview()->frame(), titleAreas[c.lbls == 7 ? 0 : c.lbls]) << name;
        } else {
            EXPECT_EQ(caption->superview(), cell->contentView()) << name;
        }
    }
    // The query row: a plain cell 500 wide, the mode label beside the caption.
    auto query = make(DKFormKind::Query, item("3"));
    EXPECT_EQ(query->className(), "TableViewCell");
    EXPECT_EQ(query->frame(), (ui::Rect{0, 0, 500, 40}));
    auto mode = tagged(*query, DKFormCells::kExtraTag);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->frame(), (ui::Rect{85, 6, 32, 30}));
    EXPECT_EQ(tagged(*query, DKFormCells::kValueTag)->frame(), (ui::Rect{130, 6, 160, 30})) << "lookups sit higher";
}

// What a row's value widget is, in a few words: class, style, enabled, keyboard, secure.
std::string describe(const ui::View& v) {
    std::string out = v.className();
    // DKControls add their style. Style 0 adds on/off, the keyboard as its integer when not
    // Default, and "secure". Other styles add the line count. For example: "DKControl 0 on kb3".
    if (auto* c = dynamic_cast<const DKControl*>(&v)) {
        out += " " + std::to_string(c->style());
        if (c->style() == 0) {
            out += c->isEnabled() ? " on" : " off";
            if (c->keyboardType() != ui::KeyboardType::Default) out += " kb" + std::to_string(int(c->keyboardType()));
            if (c->isSecureTextEntry()) out += " secure";
        } else {
            out += " lines" + std::to_string(c->numberOfLines());
        }
    }
    // Only DKSwitch adds its enabled state. Other controls keep the class name alone.
    if (auto* s = dynamic_cast<const ui::Control*>(&v); s && dynamic_cast<const DKSwitch*>(&v))
        out += s->isEnabled() ? " on" : " off";
    return out;
}

// Each letter in a case's string is its own row, checked for widget, accessory and selection
// style. In the edit form, lookup letters lose the disclosure when read-only, "8G" read-only with
// lbls 2 loses it while "JTY" keep it, and "S" read-only becomes an image view.
TEST_F(FormCellsTest, TheWidgetOfEachLetterPerForm) {
    struct Case {
        DKFormKind form;
        const char* letters;
        bool rdy;
        int lbls;
        const char* widget;
        Accessory accessory;
        Selection selection;
    } cases[] = {
        // edit form
        {DKFormKind::Edit, "F", false, 0, "DKControl 0 on", Accessory::None, Selection::None},
        {DKFormKind::Edit, "5", false, 0, "DKControl 0 on kb3", Accessory::None, Selection::None},
        {DKFormKind::Edit, "67E", false, 0, "DKControl 0 on kb2", Accessory::None, Selection::None},
        {DKFormKind::Edit, "9Q", false, 0, "DKControl 0 on kb5", Accessory::None, Selection::None},
        {DKFormKind::Edit, "A", false, 0, "DKControl 0 on kb7", Accessory::None, Selection::None},
        {DKFormKind::Edit, "O", false, 0, "DKControl 0 on secure", Accessory::None, Selection::None},
        {DKFormKind::Edit, "F", true, 0, "DKControl 0 off", Accessory::None, Selection::None},
        {DKFormKind::Edit, "34CDHIKLU", false, 0, "DKControl 0 off", Accessory::DisclosureIndicator, Selection::None},
        {DKFormKind::Edit, "34CDHIKLU", true, 0, "DKControl 0 off", Accessory::None, Selection::None},
        {DKFormKind::Edit, "8GJTY", false, 0, "DKControl 1 lines99", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::Edit, "8G", true, 0, "DKControl 1 lines99", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::Edit, "8G", true, 2, "DKControl 1 lines99", Accessory::None, Selection::None},
        {DKFormKind::Edit, "JTY", true, 2, "DKControl 1 lines99", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::Edit, "S", false, 0, "DKControl 1 lines99", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::Edit, "S", true, 0, "DKImageView", Accessory::None, Selection::None},
        {DKFormKind::Edit, "0", false, 0, "WebView", Accessory::None, Selection::None},
        {DKFormKind::Edit, "B", false, 0, "DKSwitch on", Accessory::None, Selection::None},
        {DKFormKind::Edit, "B", true, 0, "DKSwitch off", Accessory::None, Selection::None},
        {DKFormKind::Edit, "N", false, 0, "DKControl 0 on", Accessory::None, Selection::None},
        {DKFormKind::Edit, "12MPRVWX", false, 0, "DKControl 0 off", Accessory::None, Selection::None},
        // custom form
        {DKFormKind::Custom, "F", false, 0, "DKControl 0 on", Accessory::None, Selection::Blue},
        {DKFormKind::Custom, "O", true, 0, "DKControl 0 off secure", Accessory::None, Selection::Blue},
        {DKFormKind::Custom, "34CDHIKLU", false, 0, "DKControl 1 lines99", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::Custom, "34CDHIKLU", true, 0, "DKControl 1 lines99", Accessory::None, Selection::Blue},
        {DKFormKind::Custom, "8GJTYN12", false, 0, "DKControl 1 lines99", Accessory::None, Selection::Blue},
        {DKFormKind::Custom, "S", true, 0, "DKImageView", Accessory::None, Selection::Blue},
        {DKFormKind::Custom, "0", false, 0, "WebView", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::Custom, "B", true, 0, "DKSwitch off", Accessory::None, Selection::Blue},
        // view form: every row read-only
        {DKFormKind::View, "59AJQTY", false, 0, "DKControl 1 lines99", Accessory::DisclosureIndicator, Selection::Blue},
        {DKFormKind::View, "8G", false, 0, "DKControl 1 lines99", Accessory::None, Selection::None},
        {DKFormKind::View, "F34BN", false, 0, "DKControl 1 lines99", Accessory::None, Selection::Blue},
        {DKFormKind::View, "O", false, 0, "DKControl 0 off secure", Accessory::None, Selection::Blue},
        {DKFormKind::View, "S", false, 0, "DKImageView", Accessory::None, Selection::None},
        {DKFormKind::View, "0", false, 0, "DKWebView", Accessory::DisclosureIndicator, Selection::Blue},
        // query form: never read-only
        {DKFormKind::Query, "12F", true, 0, "DKControl 0 on", Accessory::None, Selection::None},
        {DKFormKind::Query, "O", false, 0, "DKControl 0 on secure", Accessory::None, Selection::None},
        {DKFormKind::Query, "08GJSTY34CDHIKLU", false, 0, "DKControl 1 lines1", Accessory::DisclosureIndicator, Selection::None},
        {DKFormKind::Query, "NMX", false, 0, "DKControl 1 lines1", Accessory::None, Selection::None},
        {DKFormKind::Query, "B", false, 0, "DKSwitch on", Accessory::None, Selection::None},
    };
    // Counts over all letters, so each cell gets its own index path and tagEx can be checked
    // against its row.
    int row = 0;
    for (const Case& c : cases) {
        for (const char* l = c.letters; *l; ++l) {
            // Names form, letter, read-only and placement, so a failure points at the exact row.
            const std::string name = "form " + std::to_string(int(c.form)) + " letter " + *l + (c.rdy ? " read-only" : "") +
                                     " lbls " + std::to_string(c.lbls);
            auto cell = make(c.form, item(std::string(1, *l), c.lbls, c.rdy), {0, row++});
            auto value = tagged(*cell, DKFormCells::kValueTag);
            ASSERT_NE(value, nullptr) << name;
            EXPECT_EQ(describe(*value), c.widget) << name;
            EXPECT_EQ(cell->accessoryType(), c.accessory) << name;
            EXPECT_EQ(cell->selectionStyle(), c.selection) << name;
            if (auto control = std::dynamic_pointer_cast<DKControl>(value)) {
                // row has already been incremented in the make call, so this cell's row is row -
                // 1.
                EXPECT_EQ(control->tagEx(), row - 1) << name;
                // Only style 0 keeps a field-type letter; the read-only style answers -1.
                if (control->style() == 0) { EXPECT_EQ(control->fieldType(), *l) << name; }
            }
        }
    }
}

// An editable edit row with a related field is named "cust:city", gets the item's "style" as its
// formula style, and gets a caption whose input is the text field. A read-only caption has no
// input.
TEST_F(FormCellsTest, FieldsKnowTheirNamesAndEditableEditCaptionsOpenTheirField) {
    const Value related = json(R"({"fld":{"name":"cust","type":"F"},"rfld":{"name":"city","type":"F"},"style":{"lookup":"x"}})");
    auto edit = make(DKFormKind::Edit, related);
    auto control = std::dynamic_pointer_cast<DKControl>(tagged(*edit, DKFormCells::kValueTag));
    EXPECT_EQ(control->fieldName(), "cust:city");
    EXPECT_EQ(control->textField()->formulaStyle(), json(R"({"lookup":"x"})"));
    auto caption = std::dynamic_pointer_cast<DKLabel>(tagged(*edit, DKFormCells::kCaptionTag));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->input(), control->textField());

    auto readOnly = make(DKFormKind::Edit, item("F", 0, true));
    EXPECT_EQ(std::dynamic_pointer_cast<DKLabel>(tagged(*readOnly, DKFormCells::kCaptionTag))->input(), nullptr);

    // The query form's field names the field itself; the custom form gives no formula style.
    auto query = make(DKFormKind::Query, related);
    EXPECT_EQ(std::dynamic_pointer_cast<DKControl>(tagged(*query, DKFormCells::kValueTag))->fieldName(), "cust");
    auto custom = make(DKFormKind::Custom, related);
    EXPECT_TRUE(std::dynamic_pointer_cast<DKControl>(tagged(*custom, DKFormCells::kValueTag))->textField()->formulaStyle().is_null());
}

TEST_F(FormCellsTest, CheckCodeImagesWebViewsAndSwitchesTakeTheirOwnPlaces) {
    struct Case {
        DKFormKind form;
        const char* type;
        int lbls;
        bool rdy;
        ui::Rect value;
        std::optional<ui::Rect> extra;
    } cases[] = {
        {DKFormKind::Edit, "N", 0, false, {110, 10, 100, 999}, ui::Rect{240, 12, 60, 20}},
        {DKFormKind::Edit, "N", 1, false, {10, 40, 200, 999}, ui::Rect{240, 40, 60, 20}},
        {DKFormKind::Edit, "N", 2, false, {10, 10, 200, 999}, ui::Rect{240, 12, 60, 20}},
        {DKFormKind::Edit, "S", 0, true, {110, 10, 200, 35}, std::nullopt},
        {DKFormKind::Edit, "S", 1, true, {10, 40, 300, 35}, std::nullopt},
        {DKFormKind::Custom, "S", 0, true, {80, 10, 230, 35}, std::nullopt},
        {DKFormKind::Custom, "S", 2, true, {10, 10, 300, 35}, std::nullopt},
        {DKFormKind::View, "S", 1, false, {20, 40, 300, 35}, std::nullopt},
        {DKFormKind::Edit, "0", 0, false, {110, 10, 190, 150}, std::nullopt},
        {DKFormKind::View, "0", 1, false, {20, 40, 300, 150}, std::nullopt},
        {DKFormKind::Query, "B", 0, false, {200, 8, 51, 31}, ui::Rect{85, 6, 32, 30}},  // a switch keeps its size
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.type) + " in form " + std::to_string(int(c.form)) + ", lbls " +
                                 std::to_string(c.lbls);
        auto cell = make(c.form, item(c.type, c.lbls, c.rdy), {3, 4});
        EXPECT_EQ(tagged(*cell, DKFormCells::kValueTag)->frame(), c.value) << name;
        auto extra = tagged(*cell, DKFormCells::kExtraTag);
        // Both sides are made optional, so a missing extra view is checked as well as its frame.
        EXPECT_EQ(extra ? std::optional(extra->frame()) : std::nullopt, c.extra) << name;
    }
    // A view-form web view takes section 3 and row 4 from its index path, and does not take
    // touches or scale its page.
    auto rich = std::dynamic_pointer_cast<DKWebView>(tagged(*make(DKFormKind::View, item("0"), {3, 4}), DKFormCells::kValueTag));
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->section(), 3);
    EXPECT_EQ(rich->row(), 4);
    EXPECT_FALSE(rich->isUserInteractionEnabled());
    EXPECT_FALSE(rich->scalesPageToFit());
}

// A required caption is red in edit and custom forms and grey in view and query forms. Only the
// edit form adds a mark, with the default message. A valid label_color overrides even a required
// caption's red, while a bad hex leaves grey. Query captions are bold 14; the others default to
// bold 16.
TEST_F(FormCellsTest, RequiredAndStyledCaptions) {
    const ui::Color red = ui::Color::rgba(1, 0, 0), grey = ui::Color::white(0.5);
    struct Case {
        DKFormKind form;
        bool rqd;
        const char* style;
        ui::Color colour;
        ui::Font font;
        bool mark;
    } cases[] = {
        {DKFormKind::Edit, true, "{}", red, ui::Font::boldSystem(16), true},
        {DKFormKind::Custom, true, "{}", red, ui::Font::boldSystem(16), false},
        {DKFormKind::View, true, "{}", grey, ui::Font::boldSystem(16), false},
        {DKFormKind::Query, true, "{}", grey, ui::Font::boldSystem(14), false},
        {DKFormKind::Edit, false, R"({"style":{"label_color":"00FF00","label_size":12}})", ui::Color::rgba(0, 1, 0),
         ui::Font::boldSystem(16), false},
        {DKFormKind::Edit, true, R"({"style":{"label_color":"00FF00"}})", ui::Color::rgba(0, 1, 0),
         ui::Font::boldSystem(16), true},
        {DKFormKind::Custom, false, R"({"style":{"label_style":"I"}})", grey, ui::Font::italicSystem(18), false},
        {DKFormKind::View, false, R"({"style":{"label_style":"U","label_size":"15"}})", grey, ui::Font::boldSystem(20),
         false},
        // Sizes go through the server-number clamps: the nearest bound.
        {DKFormKind::Edit, false, R"({"style":{"label_color":"nothex","label_size":-3}})", grey,
         ui::Font::boldSystem(1), false},
        {DKFormKind::Custom, false, R"({"style":{"label_size":3000}})", grey, ui::Font::boldSystem(200), false},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Each case gets its own row, so cells with different styles never share an index path.
        auto cell = make(c.form, item("F", 0, false, c.rqd, c.style), {0, row++});
        auto caption = std::dynamic_pointer_cast<ui::Label>(tagged(*cell, DKFormCells::kCaptionTag));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->textColor(), c.colour) << c.style << " form " << int(c.form);
        EXPECT_EQ(caption->font(), c.font) << c.style << " form " << int(c.form);
        EXPECT_EQ(DKLabelSetting::hasMark(*caption), c.mark) << c.style << " form " << int(c.form);
        if (c.mark) { EXPECT_EQ(DKLabelSetting::toastMessage(*caption), "此为必填项！"); }
    }
}

// Edit-form heights at width 320. An empty row is 42 with no caption, 45 with the caption beside
// and 70 with it above. Two fixed lines make 62, so each extra line adds 20 at the default font.
TEST(FormCellHeights, ByCaptionPlacementFontAndLines) {
    const double w = 320;
    struct Case {
        const char* name;
        int lbls;
        std::string value;
        const char* item;
        int height;
    } cases[] = {
        {"no caption, one line", 2, "甲", "{}", 42},
        {"no caption, empty", 2, "", "{}", 42},
        {"caption left, empty", 0, "", "{}", 45},
        {"caption above, empty", 1, "", "{}", 70},
        {"caption left, three fixed lines", 0, "", R"({"style":{"font_size":12},"fld":{"vline":3}})", 85},
        {"no caption, two fixed lines", 2, "甲", R"({"fld":{"vline":2}})", 62},
        {"a bigger font", 2, "甲", R"({"style":{"font_size":15}})", 46},
        {"a wrong vline reads as none", 0, "", R"({"fld":{"vline":"x"}})", 45},
        // The size the text is drawn in: "font_size" through the server-number clamps (200 points),
        // whose line (235) is more than the size and 4.
        {"a huge font", 2, "甲", R"({"style":{"font_size":2000}})", 257},
        {"a huge font, caption left", 0, "", R"({"style":{"font_size":"1e9"}})", 260},
    };
    for (const Case& c : cases) {
        Value item = json(c.item);
        item["lbls"] = c.lbls;
        // lbls is written over the parsed item, so each case's placement overrides anything in its
        // JSON.
        EXPECT_EQ(DKFormCells::rowHeight(DKFormKind::Edit, item, c.value, w), c.height) << c.name;
    }

    // A long value wraps in the width its placement leaves; fixed lines never cut what it takes.
    const std::string longText(40, 'W');
    // Forty 'W's as the value, with type "8" unless given, differing only in placement or vline.
    auto height = [&](int lbls, const char* item = "{}", const char* type = "8") {
        Value v = json(item);
        v["lbls"] = lbls;
        v["fld"]["type"] = type;
        return DKFormCells::rowHeight(DKFormKind::Edit, v, longText, w);
    };
    const int left = height(0);
    // 45 is the empty caption-left height, so a greater value shows the text wrapped onto more
    // lines.
    EXPECT_GT(left, 45);
    // The caption above adds 25 (70 against 45), so subtracting it compares only the wrapped value
    // in each width.
    EXPECT_GT(left, height(1) - 25) << "the left caption leaves less width";
    // vline 1 gives the same height as no vline: a fixed line count never makes the row lower than
    // its text needs.
    EXPECT_EQ(height(0, R"({"fld":{"vline":1}})"), left);
    // A text field draws one line of it.
    EXPECT_EQ(height(0, "{}", "A"), 44);
    EXPECT_EQ(height(2, "{}", "H"), 42);
    // Spaces are measured as wide spaces: ten words that fit one line with narrow spaces take two.
    std::string words = "甲";
    for (int i = 0; i < 9; ++i) words += " 甲";
    EXPECT_EQ(DKFormCells::rowHeight(DKFormKind::Edit, json(R"({"lbls":2,"fld":{"type":"8"}})"), words, w), 62);
}

// A value is measured in the width its widget gets: what the row's accessory leaves, less the
// caption's side, as the widget keeps its distances to both edges.
TEST(FormCellHeights, AValueIsMeasuredInTheWidthItGets) {
    // Edit 320 - 130 = 190, and custom 568 - 130 = 438. A disclosure indicator takes 33 (190 to
    // 157, 200 to 167). A view address's detail button takes 48 (200 to 152). The caption above
    // leaves 300.
    struct Case {
        const char* name;
        DKFormKind form;
        const char* item;
        double rowWidth;
        double valueWidth;
    } cases[] = {
        {"edit, caption left", DKFormKind::Edit, R"({"fld":{"type":"A"}})", 320, 190},
        {"edit, a lookup's disclosure", DKFormKind::Edit, R"({"fld":{"type":"3"}})", 320, 157},
        {"edit, read-only lookup", DKFormKind::Edit, R"({"fld":{"type":"3"},"rdy":true})", 320, 190},
        {"view, caption left", DKFormKind::View, R"({"fld":{"type":"F"}})", 320, 200},
        {"view, a mail address's disclosure", DKFormKind::View, R"({"fld":{"type":"A"}})", 320, 167},
        {"view, an address's detail button", DKFormKind::View, R"({"fld":{"type":"5"}})", 320, 152},
        {"view, caption above", DKFormKind::View, R"({"fld":{"type":"F"},"lbls":1})", 320, 300},
        {"custom, landscape", DKFormKind::Custom, R"({"fld":{"type":"A"}})", 568, 438},
    };
    for (const Case& c : cases) {
        const Value item = json(c.item);
        // The placement comes from fieldtype::lblsOf, and the accessory from accessoryFor, which
        // looks at form, item and value text.
        EXPECT_EQ(DKFormCells::valueWidth(c.form, fieldtype::lblsOf(item), c.rowWidth,
                                          DKFormCells::accessoryFor(c.form, item, "contact01@example.com")),
                  c.valueWidth)
            << c.name;
    }
    // An address that fits the row without its button takes two lines beside it.
    const Value plain = json(R"({"fld":{"type":"F"}})"), address = json(R"({"fld":{"type":"5"}})");
    const std::string mail = "contact01@example.com";
    // A plain view row fits the address on one line at 44. With the detail button the width drops
    // to 152 and the row grows to 63. An empty address gets no button and stays at 45.
    EXPECT_EQ(DKFormCells::rowHeight(DKFormKind::View, plain, mail, 320), 44);
    EXPECT_EQ(DKFormCells::rowHeight(DKFormKind::View, address, mail, 320), 63);
    EXPECT_EQ(DKFormCells::rowHeight(DKFormKind::View, address, "", 320), 45) << "no text, no button";
}

TEST(FormCellLabelColor, Red) {
    auto label = ui::Label::create();
    // labelColor sets the label's text colour to pure red.
    DKFormCells::labelColor(*label);
    EXPECT_EQ(label->textColor(), ui::Color::rgba(1, 0, 0));
}

}  // namespace

namespace {

// A few edit-form rows in a table, as the edit form fills them.
class EditRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // items and values run in parallel by row. Row counts come from items, so values needs at
    // least as many entries.
    std::vector<Value> items;
    std::vector<std::string> values;
    std::shared_ptr<ui::View> formView;
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items.size()); }
    // Builds each edit cell, then sets the caption from "lbl" and the value text. A widget that is
    // not a DKControl, such as the switch, gets no text.
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& table,
                                                                       const ui::IndexPath& at) override {
        const Value& item = items[static_cast<std::size_t>(at.row)];
        auto cell = DKFormCells::createCellForEditForm_appItem_indexPath_formView(table, item, at, *formView);
        if (auto caption = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(DKFormCells::kCaptionTag)))
            caption->setText(base::textAt(item, "lbl"));
        if (auto control = std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag)))
            control->setText(values[static_cast<std::size_t>(at.row)]);
        return cell;
    }
    // Heights use width 320, the same as the table's, so measured text wraps as it does in the
    // cells.
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& at) override {
        const Value& item = items[static_cast<std::size_t>(at.row)];
        return DKFormCells::rowHeight(DKFormKind::Edit, item, values[static_cast<std::size_t>(at.row)], 320);
    }
};

// Five rows: a required name, a lookup, a read-only memo with its caption above, a blue caption
// and a switch. The table's view dump is compared with the stored file.
TEST_F(FormCellsTest, EditRowsAsTheyShow) {
    auto rows = std::make_shared<EditRows>();
    rows->formView = formView_;
    rows->items = {json(R"({"lbl":"客户名称","fld":{"name":"name","type":"F"},"rqd":true})"),
                   json(R"({"lbl":"客户类别","fld":{"name":"kind","type":"3"}})"),
                   json(R"({"lbl":"备注","fld":{"name":"memo","type":"8"},"lbls":1,"rdy":true})"),
                   json(R"({"lbl":"金额","fld":{"name":"amount","type":"E"},"style":{"label_color":"0000FF"}})"),
                   json(R"({"lbl":"已审核","fld":{"name":"ok","type":"B"}})")};
    rows->values = {"华东贸易", "批发", "第一行 第二行 第三行 很长的备注文字会折到下一行去", "12.50", ""};
    // The same object serves as data source and delegate, so cells and heights read the same items
    // and values.
    table_->setDataSource(rows);
    table_->setDelegate(rows);
    app_->window().addSubview(table_);
    table_->reloadData();
    // The app's clock moves 0.1 s after reloadData, before the dump is taken.
    app_->robot().advance(0.1);
    // The stored dump sits under the source directory. When the dumps differ, the result's message
    // reports the difference.
    auto dump = automation::compareDump(automation::dumpView(*table_, {true, 5}),
                                        std::string(testing::sourceDir()) + "/tests/Classes/Form/Fields/dumps/edit-rows.dump");
    EXPECT_TRUE(dump) << dump.message;
}

}  // namespace
