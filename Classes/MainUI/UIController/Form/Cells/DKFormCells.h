#pragma once
// DKFormCells: the rows of the edit, custom, view and query forms. A layout item becomes a cell
// whose value widget is chosen per form by the group of its field type (fieldtype's table), and
// whose frames come from the form and the caption placement ("lbls")
// as plain geometry. The cell is an empty skeleton (caption tag -1, value widget tag -2, the
// check-code web view or query-mode label tag -3); the form fills in texts and values. A cell is
// made once per field and position (its reuse identifier) and handed back unchanged afterwards.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TableViewCell.h"

namespace ui {
class Label;
class TableView;
class View;
}  // namespace ui

enum class DKFormKind { Edit, Custom, View, Query };

// What a row's value widget is.
enum class DKFieldWidget {
    TextField,        // DKControl style 0, typed into
    ChoiceField,      // DKControl style 0, disabled, filled by an editor or lookup
    ReadOnlyField,    // DKControl style 0, disabled, never editable
    SecureField,      // DKControl style 0, secure entry, disabled (view form "O")
    Label,            // DKControl style 1 (99 lines in edit, custom and view forms)
    ImageView,        // DKImageView of an image attachment
    WebView,          // rich text
    Switch,           // DKSwitch
    CheckCode,        // DKControl style 0 and the check-code web view
};

// The frames of a row, by form and caption placement.
struct DKFormCellGeometry {
    ui::Rect titleArea;  // edit form only: the area holding the caption
    ui::Rect caption;
    ui::Rect value;      // at creation; DKTableCell stretches it to the row
    ui::Rect modeLabel;  // query form only
};

class DKFormCells {
public:
    DKFormCells() = delete;

    static constexpr int kCaptionTag = -1;
    static constexpr int kValueTag = -2;
    static constexpr int kExtraTag = -3;  // check-code web view, query-mode label
    static constexpr const char* kRequiredMessage = "此为必填项！";

    // ---- the cells ----
    static std::shared_ptr<ui::TableViewCell> createCellForEditForm_appItem_indexPath_formView(
        ui::TableView& table, const base::Value& item, ui::IndexPath indexPath, const ui::View& formView);
    static std::shared_ptr<ui::TableViewCell> createCellForCustomForm_appItem_indexPath_formView(
        ui::TableView& table, const base::Value& item, ui::IndexPath indexPath, const ui::View& formView);
    static std::shared_ptr<ui::TableViewCell> createCellForViewForm_appItem_indexPath_formView(
        ui::TableView& table, const base::Value& item, ui::IndexPath indexPath, const ui::View& formView);
    // `formView` is not read.
    static std::shared_ptr<ui::TableViewCell> createCellForQueryForm_appItem_indexPath_formView(
        ui::TableView& table, const base::Value& item, ui::IndexPath indexPath, const ui::View& formView);

    // ---- heights ----
    // A row is as high as the value it draws, measured in the font it is drawn in and in the width
    // its widget gets: the lines of a label, one line of a text field. Only what a label can show
    // is laid out (a bounded prefix of at most 99 lines), once per text, font and width.
    //
    // The row height for caption placement `lbls` and the value's display text, as an edit-form
    // row without an accessory on the screen's width now; the title is not read.
    static int cellHeight_withTitle_withValue_withAppItem(int lbls, const std::string& title,
                                                          const std::string& value, const base::Value& item);
    // The height of `item`'s row in `form` showing `shown` (the value's text as the row draws it)
    // in a table `rowWidth` wide.
    static int rowHeight(DKFormKind form, const base::Value& item, const std::string& shown, double rowWidth);
    // The height for caption placement `lbls` with the value `valueWidth` wide, drawn in at most
    // `maxLines` lines.
    static int cellHeight(int lbls, const std::string& value, const base::Value& item, double valueWidth,
                          int maxLines = kMaxValueLines);
    // The lines a read-only value label draws at most.
    static constexpr int kMaxValueLines = 99;
    // The width a row's value widget gets in a row `rowWidth` wide: what the accessory leaves,
    // less the caption's side and the margins. The widget keeps its distances to both edges.
    static double valueWidth(DKFormKind form, int lbls, double rowWidth, ui::TableViewCellAccessoryType accessory);
    // The accessory of a row: the disclosure indicator of the rows that open something, and on
    // the view form a web address with text gets the detail button.
    static ui::TableViewCellAccessoryType accessoryFor(DKFormKind form, const base::Value& item,
                                                      const std::string& shown);
    // The font of a value with the item's "style": bold ("font_style" "I" italic), of "font_size"
    // through the server-number clamps, 16 points without.
    static ui::Font valueFont(const base::Value* style);
    // Makes a caption red.
    static void labelColor(ui::Label& label);

    // ---- the rules, as data ----
    static std::string reuseIdentifier(DKFormKind form, const base::Value& item, ui::IndexPath indexPath);
    static DKFormCellGeometry geometry(DKFormKind form, int lbls);
    static DKFieldWidget widgetFor(DKFormKind form, char letter, bool readOnly);
    // The keyboard of an editable text letter (the default keyboard for the others).
    static ui::KeyboardType keyboardFor(char letter);
    // Whether a row shows the disclosure indicator.
    static bool showsDisclosure(DKFormKind form, char letter, bool readOnly, int lbls);
};
