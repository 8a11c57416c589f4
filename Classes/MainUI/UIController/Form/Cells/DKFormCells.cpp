/*
 * Builds the table cells for form rows in four forms (edit, custom, view and query) and works out
 * how tall each row is. createCell first tries to reuse a cell by an identifier that names the
 * row. Otherwise it makes the caption, asks widgetFor for the value widget (the per-form table in
 * ruleFor) and calls that widget's builder from builders(), which adds the widget under kValueTag.
 * For heights, rowHeight uses the same widget choice to cap the number of lines, and valueWidth
 * sizes the value from the 320-point geometry minus the accessory. cellHeight then measures the
 * shown text through a cache held in a function-level static and shared by every form.
 */
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/DKTableCell.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKLabel.h"
#include "Classes/MainUI/UIController/Form/Fields/DKLabelSetting.h"
#include "Classes/MainUI/UIController/Form/Fields/DKSwitch.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Fields/DKWebView.h"
#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;
using W = DKFieldWidget;
using FK = fieldtype::Kind;

// All three flexible, so a widget grows its margins and its width in proportion as the row widens;
// only the query form's values use this.
constexpr unsigned kFlexibleHorizontally = ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin;
// The width the rows' frames are given for; a row of another width keeps the margins.
constexpr double kDesignWidth = 320;

// The value widget of a field type: as an editable field and as a read-only one.
struct WidgetRule {
    // The widget used when the item is not read-only; widgetFor picks between the two members.
    W editable;
    W readOnly;
};

// Each form has its own table, and kinds it does not list fall to a default: ReadOnlyField for the
// edit form, Label for the other three. In the edit form an image is a Label while editable and an
// ImageView when read-only.
WidgetRule ruleFor(DKFormKind form, const fieldtype::Info& type) {
    switch (form) {
        case DKFormKind::Edit:
            switch (type.kind) {
                case FK::Typed: return {W::TextField, W::TextField};
                case FK::Chosen: return {W::ChoiceField, W::ChoiceField};
                case FK::Opened: return {W::Label, W::Label};
                case FK::Image: return {W::Label, W::ImageView};
                case FK::RichText: return {W::WebView, W::WebView};
                case FK::Switch: return {W::Switch, W::Switch};
                case FK::CheckCode: return {W::CheckCode, W::CheckCode};
                // Plain leaves the switch and falls to the disabled ReadOnlyField below.
                case FK::Plain: break;
            }
            return {W::ReadOnlyField, W::ReadOnlyField};
        case DKFormKind::Custom:
            switch (type.kind) {
                case FK::Typed: return {W::TextField, W::TextField};
                case FK::Image: return {W::Label, W::ImageView};
                case FK::RichText: return {W::WebView, W::WebView};
                case FK::Switch: return {W::Switch, W::Switch};
                default: break;
            }
            return {W::Label, W::Label};
        case DKFormKind::View:
            // The order matters: a rich text or image type becomes a web view or image view even
            // when it is also marked secure.
            if (type.kind == FK::RichText) return {W::WebView, W::WebView};
            if (type.kind == FK::Image) return {W::ImageView, W::ImageView};
            if (type.secure) return {W::SecureField, W::SecureField};
            return {W::Label, W::Label};
        case DKFormKind::Query:
            // A query-typed switch type becomes a text field, since queryTyped is checked first.
            if (type.queryTyped) return {W::TextField, W::TextField};
            if (type.kind == FK::Switch) return {W::Switch, W::Switch};
            return {W::Label, W::Label};
    }
    // Reached only when `form` holds a value outside the four enumerators.
    return {W::Label, W::Label};
}

// Rich text, long texts, files, images and the location sit lower in a query row than the rest.
bool sitsLowInQueryRow(const fieldtype::Info& type) {
    // Used twice: for the y of a query value frame (10 instead of 6) and for whether a query row
    // shows a disclosure.
    return type.kind == FK::RichText || type.kind == FK::Opened || type.kind == FK::Image;
}

// ---- building a cell ----

struct CellBuild {
    // The references mean a CellBuild lives only for the one createCell call that fills it.
    DKFormKind form;
    const Value& item;
    ui::IndexPath indexPath;
    const ui::View& formView;
    ui::TableViewCell& cell;
    DKFormCellGeometry geometry;
    // The field-type letter of the item, which every fieldtype::ofLetter lookup starts from.
    char letter;
    bool readOnly;
    // Caption placement, 0, 1 or 2, indexing DKFormCells::geometry's tables: beside the value,
    // above it, none.
    int lbls;
    // Null until makeCaption has run; createCell sets it before any builder reads it.
    std::shared_ptr<ui::Label> caption;
};

// Builders add their value widget through this so it can be found by kValueTag; the check code
// picture is added directly under kExtraTag instead.
void addToCell(CellBuild& b, const std::shared_ptr<ui::View>& widget) {
    widget->setTag(DKFormCells::kValueTag);
    b.cell.contentView()->addSubview(widget);
}

// How a value widget follows the row's width: it keeps its distances to both edges, so values
// line up beside their captions whatever accessory the row has. The query form's rows are made
// wider than the screen and place their values themselves.
unsigned valueResizing(const CellBuild& b) {
    return b.form == DKFormKind::Query ? kFlexibleHorizontally : ui::FlexibleWidth;
}

// A DKControl as every form row sets it up: left-aligned, clear, bold 16 pt, its row and type.
std::shared_ptr<DKControl> makeControl(CellBuild& b, int style, ui::Rect frame, bool resizes = true) {
    // The tag packs the row's position as section * 100 + row; for example, section 2 row 5 gives
    // 205.
    auto control = DKControl::initWithFrame_withStyle(frame, style);
    control->setTextAlignment(ui::TextAlignment::Left);
    control->setBackgroundColor(ui::Color::clear());
    control->setFont(ui::Font::boldSystem(16));
    control->setTagEx(b.indexPath.section * 100 + b.indexPath.row);
    control->setFieldType(b.letter);
    if (resizes) control->setAutoresizingMask(valueResizing(b));
    // Read-only values wrap up to kMaxValueLines outside the query form; a query label keeps the
    // control's default.
    if (style == DKControl::kReadOnly && b.form != DKFormKind::Query) control->setNumberOfLines(DKFormCells::kMaxValueLines);
    addToCell(b, control);
    return control;
}

// Only edit-form fields get the item's "style"; an item without one passes an empty Value. A
// control without a text field is left alone.
void setFormulaStyle(CellBuild& b, DKControl& control) {
    if (b.form != DKFormKind::Edit) return;
    const Value* style = base::member(b.item, "style");
    if (auto field = control.textField()) field->setFormulaStyle(style ? *style : Value());
}

// In the edit form a tap on the caption of an editable field opens the keyboard on it.
void linkCaption(CellBuild& b, DKControl& control) {
    // The cast succeeds only for the DKLabel captions that makeCaption creates in the edit form,
    // so other forms never link.
    if (b.form != DKFormKind::Edit || b.readOnly) return;
    if (auto label = std::dynamic_pointer_cast<DKLabel>(b.caption)) label->setInput(control.textField());
}

std::string fieldNameFor(const CellBuild& b) {
    // The query form's fields name the field itself, never the related one.
    if (b.form == DKFormKind::Query) {
        // With no "fld" dictionary the query field gets an empty name.
        const Value* fld = base::dictAt(b.item, "fld");
        return fld ? base::textAt(*fld, "name") : std::string();
    }
    return fieldtype::getFieldName(b.item);
}

// Keeps the geometry's x, width and height (130, 160, 30 in the query form) and sets only y: 10
// for a low value, 6 otherwise.
ui::Rect queryValueFrame(const CellBuild& b, bool low) {
    ui::Rect v = b.geometry.value;
    return ui::Rect{v.x(), low ? 10.0 : 6.0, v.width(), v.height()};
}

void buildTextField(CellBuild& b) {
    // In the query form a text field always takes the low frame, at y 10.
    auto control = makeControl(b, DKControl::kEditable, b.form == DKFormKind::Query ? queryValueFrame(b, true) : b.geometry.value);
    control->setFieldName(fieldNameFor(b));
    control->setKeyboardType(DKFormCells::keyboardFor(b.letter));
    if (fieldtype::ofLetter(b.letter).secure) control->setSecureTextEntry(true);
    // createCell makes readOnly false for query rows, so there the field is always enabled;
    // elsewhere it is enabled unless the item is read-only.
    control->setEnabled(b.form == DKFormKind::Query || !b.readOnly);
    // A query row's value is typed into an empty field: its border shows where.
    if (b.form == DKFormKind::Query)
        if (auto field = control->textField()) field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    setFormulaStyle(b, *control);
    linkCaption(b, *control);
}

// Filled by an editor or a lookup, or never editable: a disabled field.
void buildDisabledField(CellBuild& b) {
    // Serves both ChoiceField and ReadOnlyField: the value is shown but cannot be typed into.
    auto control = makeControl(b, DKControl::kEditable, b.geometry.value);
    control->setEnabled(false);
    setFormulaStyle(b, *control);
}

// Only the view form's rules produce a SecureField, so the masked value is never editable.
void buildSecureField(CellBuild& b) {
    auto control = makeControl(b, DKControl::kEditable, b.geometry.value);
    control->setSecureTextEntry(true);
    control->setEnabled(false);
}

void buildLabel(CellBuild& b) {
    ui::Rect frame = b.geometry.value;
    // A query label sits at y 10 or 6 depending on its field kind.
    if (b.form == DKFormKind::Query) frame = queryValueFrame(b, sitsLowInQueryRow(fieldtype::ofLetter(b.letter)));
    makeControl(b, DKControl::kReadOnly, frame);
}

void buildImageView(CellBuild& b) {
    const ui::Rect v = b.geometry.value;
    // Every image view is 35 points tall; outside the edit and custom forms it keeps the
    // geometry's x, y and width.
    ui::Rect frame{v.x(), v.y(), v.width(), 35};
    // Edit form: 300 wide when the caption is above or absent (lbls > 0), 200 beside it.
    if (b.form == DKFormKind::Edit) frame = ui::Rect{v.x(), v.y(), b.lbls > 0 ? 300.0 : 200.0, 35};
    // Custom form: x 80, width 230 with the caption beside; otherwise x 10, width 300.
    if (b.form == DKFormKind::Custom)
        frame = ui::Rect{b.lbls == 0 ? 80.0 : 10.0, v.y(), b.lbls == 0 ? 230.0 : 300.0, 35};
    addToCell(b, DKImageView::initWithFrame(frame));
}

void buildWebView(CellBuild& b) {
    const ui::Rect v = b.geometry.value;
    // A third of the form view's height; for example, a 480-point-tall form view gives a 160-point
    // web view.
    const ui::Rect frame{v.x(), v.y(), v.width(), b.formView.bounds().height() / 3};
    std::shared_ptr<svc::WebView> web;
    // Only the view form uses DKWebView, which carries its row position and follows the row's
    // width; other forms get a plain web view of fixed frame.
    if (b.form == DKFormKind::View) {
        auto rich = DKWebView::create(frame);
        rich->setSection(b.indexPath.section);
        rich->setRow(b.indexPath.row);
        rich->setAutoresizingMask(valueResizing(b));
        web = rich;
    } else {
        web = svc::WebView::create(frame);
    }
    web->setScalesPageToFit(false);
    // With interaction off, touches on the web view go to the row instead.
    web->setUserInteractionEnabled(false);
    addToCell(b, web);
}

void buildSwitch(CellBuild& b) {
    // The query switch has a fixed frame at x 200; other forms use the geometry's value frame.
    const ui::Rect frame = b.form == DKFormKind::Query ? ui::Rect{200, 8, 110, 35} : b.geometry.value;
    auto toggle = DKSwitch::create(frame);
    toggle->setFieldName(fieldtype::getFieldName(b.item));
    toggle->setEnabled(b.form == DKFormKind::Query || !b.readOnly);
    // Beside its caption like the other values, in a row of any width.
    toggle->setAutoresizingMask(ui::FlexibleRightMargin);
    addToCell(b, toggle);
}

// The check code: a short field, and the picture of the code beside it (loaded by the form).
void buildCheckCode(CellBuild& b) {
    const ui::Rect v = b.geometry.value;
    // 100 wide beside a caption, 200 otherwise, and with resizes false so the width stays fixed
    // beside the picture.
    auto control = makeControl(b, DKControl::kEditable, ui::Rect{v.x(), v.y(), b.lbls == 0 ? 100.0 : 200.0, v.height()},
                               false);
    control->setFieldName(fieldNameFor(b));
    control->setKeyboardType(ui::KeyboardType::Default);
    control->setEnabled(!b.readOnly);
    linkCaption(b, *control);
    // At x 240; y is 40 under a caption above (lbls 1), else 12.
    auto picture = svc::WebView::create(ui::Rect{240, b.lbls == 1 ? 40.0 : 12.0, 60, 20});
    picture->setTag(DKFormCells::kExtraTag);
    b.cell.contentView()->addSubview(picture);
}

using Builder = void (*)(CellBuild&);
// One builder for each of the nine widgets that ruleFor can return; createCell looks them up with
// at(), which throws std::out_of_range for any other value.
const std::map<W, Builder>& builders() {
    static const std::map<W, Builder> table{
        {W::TextField, buildTextField},     {W::ChoiceField, buildDisabledField}, {W::ReadOnlyField, buildDisabledField},
        {W::SecureField, buildSecureField}, {W::Label, buildLabel},               {W::ImageView, buildImageView},
        {W::WebView, buildWebView},         {W::Switch, buildSwitch},             {W::CheckCode, buildCheckCode},
    };
    return table;
}

// The caption's colour, size and face from the item's "style".
void styleCaption(ui::Label& caption, const Value& item) {
    // Without a "style" dictionary the caption keeps makeCaption's defaults.
    const Value* style = base::dictAt(item, "style");
    if (!style) return;
    if (const Value* colour = base::member(*style, "label_color"); colour && colour->is_string())
        if (auto c = DKFunction::hexColor(colour->get<std::string>() + "64")) caption.setTextColor(*c);
    const Value* labelSize = base::member(*style, "label_size");
    const bool sized = labelSize && !labelSize->is_null();
    // 18 points when "label_size" is absent or null.
    const double size = dknum::fontPoints(labelSize, 18);
    if (sized) caption.setFont(ui::Font::boldSystem(size));
    // A "label_style" member resets the font even without "label_size", at the 18-point default:
    // italic for "I", bold for any other value.
    if (base::member(*style, "label_style"))
        caption.setFont(base::textAt(*style, "label_style") == "I" ? ui::Font::italicSystem(size)
                                                                   : ui::Font::boldSystem(size));
}

// Edit captions are DKLabel so that linkCaption and the required-field toast can use them.
std::shared_ptr<ui::Label> makeCaption(CellBuild& b) {
    const bool edit = b.form == DKFormKind::Edit;
    std::shared_ptr<ui::Label> caption =
        edit ? std::static_pointer_cast<ui::Label>(DKLabel::create(b.geometry.caption)) : ui::Label::create(b.geometry.caption);
    caption->setTextAlignment(ui::TextAlignment::Left);
    caption->setTextColor(ui::Color::white(0.5));
    caption->setBackgroundColor(ui::Color::clear());
    caption->setFont(ui::Font::boldSystem(b.form == DKFormKind::Query ? 14 : 16));
    caption->setNumberOfLines(1);
    caption->setTag(DKFormCells::kCaptionTag);
    // Query captions return here: never red, never toasted, never styled by the item.
    if (b.form == DKFormKind::Query) return caption;
    const bool required = base::boolAt(b.item, "rqd");
    // Required captions turn red in the edit and custom forms; the toast is added in the edit form
    // only.
    if (required && b.form != DKFormKind::View) DKFormCells::labelColor(*caption);
    if (required && edit) DKLabelSetting::setToastMessage(*caption, DKFormCells::kRequiredMessage);
    styleCaption(*caption, b.item);
    return caption;
}

std::shared_ptr<ui::TableViewCell> createCell(DKFormKind form, ui::TableView& table, const Value& item,
                                              ui::IndexPath indexPath, const ui::View& formView) {
    // A reused cell comes back as is, without rebuilding, so the identifier must differ for
    // anything that changes the build.
    const std::string identifier = DKFormCells::reuseIdentifier(form, item, indexPath);
    if (auto reused = table.dequeueReusableCellWithIdentifier(identifier)) return reused;

    std::shared_ptr<ui::TableViewCell> cell;
    if (form == DKFormKind::Query) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
        // 500 wide, wider than the screen, as the query values place themselves by flexible
        // margins.
        cell->setFrame(ui::Rect{0, 0, 500, 40});
    } else {
        cell = DKTableCell::initWithStyle_reuseIdentifier(ui::TableViewCellStyle::Default, identifier);
    }
    const char letter = fieldtype::letterOfItem(item);
    const int lbls = fieldtype::lblsOf(item);
    // Query rows are never treated as read-only, whatever the item says.
    const bool readOnly = form != DKFormKind::Query && fieldtype::isReadOnly(item);
    CellBuild b{form, item, indexPath, formView, *cell, DKFormCells::geometry(form, lbls), letter, readOnly, lbls, nullptr};

    // Made before the value widget because the edit builders' linkCaption reads b.caption.
    b.caption = makeCaption(b);
    if (form == DKFormKind::Edit) {
        // With no caption (lbls 2) the edit title area is a 0×0 view.
        auto titleArea = ui::View::create(b.geometry.titleArea);
        titleArea->setBackgroundColor(DKUserDefaults::instance().viewCellTitleBackgroundColor());
        titleArea->addSubview(b.caption);
        cell->contentView()->addSubview(titleArea);
    } else {
        cell->contentView()->addSubview(b.caption);
    }
    if (form == DKFormKind::Query) {
        // The query form's small right-aligned label at the geometry's modeLabel frame (85, 6, 32,
        // 30), tagged kExtraTag.
        auto mode = ui::Label::create(b.geometry.modeLabel);
        mode->setTextAlignment(ui::TextAlignment::Right);
        mode->setTextColor(ui::Color::rgba(0.69, 0.69, 0.69));
        mode->setBackgroundColor(ui::Color::clear());
        mode->setFont(ui::Font::boldSystem(12));
        mode->setNumberOfLines(1);
        mode->setTag(DKFormCells::kExtraTag);
        cell->contentView()->addSubview(mode);
    }

    const W widget = DKFormCells::widgetFor(form, letter, readOnly);
    builders().at(widget)(b);

    // The same decision accessoryFor returns for rows other than the view form's URL rows, so the
    // heights are worked out for this accessory.
    const bool disclosure = DKFormCells::showsDisclosure(form, letter, readOnly, lbls);
    cell->setAccessoryType(disclosure ? ui::TableViewCellAccessoryType::DisclosureIndicator
                                      : ui::TableViewCellAccessoryType::None);
    const fieldtype::Info& type = fieldtype::ofLetter(letter);
    ui::TableViewCellSelectionStyle selection = ui::TableViewCellSelectionStyle::Blue;
    switch (form) {
        case DKFormKind::Edit:
            // Only the rows that open an editor or the file actions show a selection.
            selection = disclosure && (type.kind == FK::Opened || type.kind == FK::Image)
                            ? ui::TableViewCellSelectionStyle::Blue
                            : ui::TableViewCellSelectionStyle::None;
            break;
        case DKFormKind::Custom: break;
        case DKFormKind::View:
            // Rows whose type opens the text editor, and image rows, show no selection in the view
            // form.
            if (type.editor == fieldtype::Editor::Text || type.kind == FK::Image)
                selection = ui::TableViewCellSelectionStyle::None;
            break;
        case DKFormKind::Query: selection = ui::TableViewCellSelectionStyle::None; break;
    }
    cell->setSelectionStyle(selection);
    return cell;
}

}  // namespace

// ---- the rules ----

std::string DKFormCells::reuseIdentifier(DKFormKind form, const Value& item, ui::IndexPath ip) {
    // Each identifier includes the row position and the field name, so every row gets its own
    // cell. For example, an edit row named "amount" at section 1, row 3, with "rdy" true and "rqd"
    // false becomes the type, then "TF-edit-cell-indexPath(section:1,row:3)-amount". The flags
    // mean a change in read-only or required state yields a new cell.
    const std::string type = fieldtype::getFieldType(item);
    const std::string name = fieldtype::getFieldName(item);
    const std::string at = "(section:" + std::to_string(ip.section) + ",row:" + std::to_string(ip.row) + ")-" + name;
    auto flag = [&](const char* key) { return base::boolAt(item, key) ? "T" : "F"; };
    switch (form) {
        case DKFormKind::Edit:
        // The edit and custom forms build the same identifier for the same item and row.
        case DKFormKind::Custom: return type + flag("rdy") + flag("rqd") + "-edit-cell-indexPath" + at;
        case DKFormKind::View:
            return type + "-view-cell-section=" + std::to_string(ip.section) + "-row=" + std::to_string(ip.row) + "-" +
                   name;
        // Like the edit identifier but without the flags, since query rows ignore read-only and
        // required.
        case DKFormKind::Query: return type + "-edit-cell-indexPath" + at;
    }
    return {};
}

DKFormCellGeometry DKFormCells::geometry(DKFormKind form, int lbls) {
    // Any caption placement other than 1 or 2 is treated as 0, so the tables are never indexed out
    // of range.
    if (lbls != 1 && lbls != 2) lbls = 0;
    struct Row {
        ui::Rect titleArea, caption, value;
    };
    // By form, then by caption placement: left of the value, above it, none.
    static const Row edit[3] = {{{0, 0, 100, 44}, {10, 0, 95, 44}, {110, 10, 190, 999}},
                                {{0, 0, 305, 44}, {10, 0, 295, 44}, {10, 40, 300, 999}},
                                {{0, 0, 0, 0}, {0, 0, 0, 0}, {10, 10, 300, 999}}};
    static const Row custom[3] = {{{}, {10, 4, 95, 35}, {110, 10, 190, 999}},
                                  {{}, {10, 4, 300, 35}, {10, 40, 300, 999}},
                                  {{}, {0, 0, 0, 0}, {10, 10, 300, 999}}};
    static const Row view[3] = {{{}, {10, 4, 95, 35}, {110, 10, 200, 9999}},
                                {{}, {10, 4, 300, 35}, {20, 40, 300, 9999}},
                                {{}, {0, 0, 0, 0}, {20, 10, 300, 9999}}};
    // The query form ignores `lbls` and alone fills the fourth member, the mode label's frame.
    if (form == DKFormKind::Query) return {{}, {10, 4, 75, 35}, {130, 10, 160, 30}, {85, 6, 32, 30}};
    const Row& r = form == DKFormKind::Edit ? edit[lbls] : form == DKFormKind::Custom ? custom[lbls] : view[lbls];
    // The custom and view forms have an empty title area; only the edit form's tables give one.
    return {r.titleArea, r.caption, r.value, {}};
}

DKFieldWidget DKFormCells::widgetFor(DKFormKind form, char letter, bool readOnly) {
    // Query callers pass readOnly false, and every query rule gives the same widget for both
    // members anyway.
    const WidgetRule rule = ruleFor(form, fieldtype::ofLetter(letter));
    return readOnly ? rule.readOnly : rule.editable;
}

ui::KeyboardType DKFormCells::keyboardFor(char letter) { return fieldtype::ofLetter(letter).keyboard; }

// The edit checks run in order: a choice only while editable, then text-editor types, then opened
// kinds always, then images while editable.
bool DKFormCells::showsDisclosure(DKFormKind form, char letter, bool readOnly, int lbls) {
    const fieldtype::Info& type = fieldtype::ofLetter(letter);
    switch (form) {
        case DKFormKind::Edit:
            if (type.kind == FK::Chosen) return !readOnly;
            // A read-only long text without a caption beside it is read in the row itself.
            if (type.editor == fieldtype::Editor::Text) return !(readOnly && lbls >= 1);
            if (type.kind == FK::Opened) return true;
            return type.kind == FK::Image && !readOnly;
        case DKFormKind::Custom:
            if (type.kind == FK::Chosen) return !readOnly;
            return type.kind == FK::RichText;
        // Only the rows whose tap does something.
        case DKFormKind::View: return type.tap != fieldtype::Tap::None;
        // Query rows show a disclosure for low kinds and choices whatever the item's read-only
        // flag.
        case DKFormKind::Query: return sitsLowInQueryRow(type) || type.kind == FK::Chosen;
    }
    return false;
}

// ---- the cells ----

std::shared_ptr<ui::TableViewCell> DKFormCells::createCellForEditForm_appItem_indexPath_formView(
    ui::TableView& table, const Value& item, ui::IndexPath indexPath, const ui::View& formView) {
    return createCell(DKFormKind::Edit, table, item, indexPath, formView);
}

std::shared_ptr<ui::TableViewCell> DKFormCells::createCellForCustomForm_appItem_indexPath_formView(
    ui::TableView& table, const Value& item, ui::IndexPath indexPath, const ui::View& formView) {
    return createCell(DKFormKind::Custom, table, item, indexPath, formView);
}

std::shared_ptr<ui::TableViewCell> DKFormCells::createCellForViewForm_appItem_indexPath_formView(
    ui::TableView& table, const Value& item, ui::IndexPath indexPath, const ui::View& formView) {
    return createCell(DKFormKind::View, table, item, indexPath, formView);
}

std::shared_ptr<ui::TableViewCell> DKFormCells::createCellForQueryForm_appItem_indexPath_formView(
    ui::TableView& table, const Value& item, ui::IndexPath indexPath, const ui::View& formView) {
    return createCell(DKFormKind::Query, table, item, indexPath, formView);
}

// Red; used for the captions of required fields.
void DKFormCells::labelColor(ui::Label& label) { label.setTextColor(ui::Color::rgba(1, 0, 0)); }

// ---- heights ----

namespace {

// The value laid out as its row measures it: what `lines` lines of a label show at most
// (MALabel::shownPrefix), spaces as the wide space, in `font` and `width`. Kept per text, font and
// width, as a form asks for every row's height at each reload.
struct Measured {
    // Height of the laid-out prefix; 0 for an empty value.
    double height = 0;
    std::size_t lines = 0;
};

// The key keeps the prefix's hash and byte length rather than the text itself; equality compares
// every member.
struct MeasureKey {
    std::size_t hash;
    std::size_t bytes;
    gfx::FontSpec font;
    double width;
    int lines;
    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& k) const {
        // Mixes the members' hashes by xor after scaling each by a different constant.
        return k.hash ^ (std::hash<double>{}(k.width) * 31) ^ (std::hash<double>{}(k.font.size) * 131) ^
               (static_cast<std::size_t>(k.lines) * 1031) ^ (k.font.bold ? 7 : 0) ^ (k.font.italic ? 13 : 0);
    }
};

// Only the prefix that `lines` lines show is measured, so a very long text costs no more than its
// shown part.
Measured measure(const std::string& value, const ui::Font& font, double width, int lines) {
    if (value.empty()) return {};
    const std::string shown = MALabel::shownPrefix(value, font.spec(), width, lines);
    const MeasureKey key{std::hash<std::string>{}(shown), shown.size(), font.spec(), width, lines};
    // Every row of a long form (a row per file of a list of thousands) is kept.
    static std::unordered_map<MeasureKey, Measured, MeasureKeyHash> kept;
    if (auto it = kept.find(key); it != kept.end()) return it->second;
    // At 2^18 (262144) entries the whole cache is dropped rather than trimmed.
    if (kept.size() >= (1u << 18)) kept.clear();
    // Spaces are measured as the wide space the value is shown with.
    std::string text;
    text.reserve(shown.size());
    for (char c : shown) {
        // Each one-byte space becomes the three-byte U+3000; the key was built from `shown`,
        // before this change.
        if (c == ' ') text += "\u3000";
        else text += c;
    }
    // A short plain text is one line without being laid out: its characters' advances add up to
    // its width.
    if (text.find('\n') == std::string::npos) {
        const gfx::TextMetrics::AdvanceWidth advance = gfx::TextMetrics::advanceWidth(text, font.spec());
        // Only an exact advance that fits counts as one line at the font's line height; otherwise
        // the text is laid out.
        if (advance.exact && advance.width <= width)
            return kept[key] = Measured{gfx::TextMetrics::lineHeight(font.spec()), 1};
    }
    const gfx::TextLayout layout =
        gfx::TextMetrics::layout(text, font.spec(), std::max(1.0, width), lines, gfx::Wrap::Word);
    return kept[key] = Measured{layout.height, layout.lines.size()};
}

// The width the accessory of `type` takes from a row.
double accessoryWidth(ui::TableViewCellAccessoryType type) {
    // No accessory takes no width and needs no cell.
    if (type == ui::TableViewCellAccessoryType::None) return 0;
    static std::map<ui::TableViewCellAccessoryType, double> widths;
    if (auto it = widths.find(type); it != widths.end()) return it->second;
    // Each other type is measured once, on a throwaway cell, and kept for later calls.
    auto cell = ui::TableViewCell::create();
    cell->setAccessoryType(type);
    return widths[type] = cell->accessoryRect().width();
}

}  // namespace

ui::Font DKFormCells::valueFont(const Value* style) {
    // A null style gives bold 16 points.
    const Value* fontSize = style ? base::member(*style, "font_size") : nullptr;
    const double size = dknum::fontPoints(fontSize, 16);
    // Italic only for "font_style" equal to "I"; any other value, or none, is bold.
    const bool italic = style && base::member(*style, "font_style") && base::textAt(*style, "font_style") == "I";
    return italic ? ui::Font::italicSystem(size) : ui::Font::boldSystem(size);
}

ui::TableViewCellAccessoryType DKFormCells::accessoryFor(DKFormKind form, const Value& item, const std::string& shown) {
    const fieldtype::Info& type = fieldtype::ofItem(item);
    // A URL row of the view form shows the detail button only when there is text to open.
    if (form == DKFormKind::View && type.tap == fieldtype::Tap::Url)
        return shown.empty() ? ui::TableViewCellAccessoryType::None
                             : ui::TableViewCellAccessoryType::DetailDisclosureButton;
    // Otherwise this mirrors the disclosure decision createCell makes for the same item.
    const bool readOnly = form != DKFormKind::Query && fieldtype::isReadOnly(item);
    return showsDisclosure(form, fieldtype::letterOfItem(item), readOnly, fieldtype::lblsOf(item))
               ? ui::TableViewCellAccessoryType::DisclosureIndicator
               : ui::TableViewCellAccessoryType::None;
}

double DKFormCells::valueWidth(DKFormKind form, int lbls, double rowWidth, ui::TableViewCellAccessoryType accessory) {
    const ui::Rect value = geometry(form, lbls).value;
    // Keeps the geometry's left x and its right margin from the 320-point design width. For
    // example, with an edit value at x 110 ending at 300 (right margin 20), a 375-wide row with no
    // accessory gives 375 − 0 − 110 − 20 = 245.
    const double right = kDesignWidth - value.maxX();
    return std::max(1.0, rowWidth - accessoryWidth(accessory) - value.x() - right);
}

int DKFormCells::cellHeight_withTitle_withValue_withAppItem(int lbls, const std::string&, const std::string& value,
                                                            const Value& item) {
    // The title is unused; this measures at the screen's width with no accessory and at
    // cellHeight's default line limit.
    return cellHeight(lbls, value, item,
                      valueWidth(DKFormKind::Edit, lbls, ui::Device::current().screenSize().width,
                                 ui::TableViewCellAccessoryType::None));
}

int DKFormCells::rowHeight(DKFormKind form, const Value& item, const std::string& shown, double rowWidth) {
    const int lbls = fieldtype::lblsOf(item);
    const bool readOnly = form != DKFormKind::Query && fieldtype::isReadOnly(item);
    // A text field draws one line, however long its text.
    int lines = kMaxValueLines;
    switch (widgetFor(form, fieldtype::letterOfItem(item), readOnly)) {
        case W::TextField:
        case W::ChoiceField:
        case W::ReadOnlyField:
        case W::SecureField:
        case W::CheckCode: lines = 1; break;
        default: break;
    }
    // Uses the row's own accessory, so a disclosure narrows the value and may add lines.
    return cellHeight(lbls, shown, item, valueWidth(form, lbls, rowWidth, accessoryFor(form, item, shown)), lines);
}

int DKFormCells::cellHeight(int lbls, const std::string& value, const Value& item, double valueWidth, int maxLines) {
    const ui::Font font = valueFont(base::dictAt(item, "style"));
    // A line: the font's size and 4, or the font's own line where that is more (large sizes).
    const double L = std::max(font.pointSize() + 4, font.lineHeight());
    const Measured measured = measure(value, font, valueWidth, std::clamp(maxLines, 1, kMaxValueLines));
    const Value* fld = base::dictAt(item, "fld");
    // A "vline" on the item's "fld", counted within 0 to kMaxValueLines, overrides the measured
    // lines when non-zero.
    const int vline = fld ? dknum::countWithin(base::member(*fld, "vline"), 0, kMaxValueLines, 0) : 0;
    double height;
    if (lbls == 2) {
        // As many lines as the value takes: a font's own line is a little lower than L, so the
        // measured height over L would come out a line short for every value of two lines or more.
        const int lines = vline != 0 ? vline : std::max(1, static_cast<int>(measured.lines));
        // With L 20 and three measured lines: 20 × 3 + 22 = 82.
        height = L * lines + 22;
    } else {
        // An empty value still gets one line: with L 20 and lbls 0 the row is 20 + 25 = 45.
        double content = vline != 0 ? L * vline : (measured.height == 0 ? L : measured.height);
        // A vline shorter than the measured text never makes the row shorter than the text.
        content = std::max(content, measured.height);
        height = content + (lbls == 1 ? 50 : 25);
    }
    // The height is truncated toward zero, not rounded.
    return static_cast<int>(height);
}
