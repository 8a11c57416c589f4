#pragma once
// DKUIToolkit: stateless helpers every screen uses to read the layouts and records the server
// sends, and to build the screen elements those layouts describe.
//
// - Field access: a layout item {"fld", "rfld", "v", "qmode", "style"} names its field; an item
//   with "rfld" reaches a related field, which supplies the type, label and options, and the data
//   key "<fld name>:<rfld name>" (the accessors themselves are fieldtype's).
// - Display values: the text a record's field shows, by its field type (option lists,
//   attachments, booleans, plain values). For option lists whose record options
//   mark entries as selected ("s"), the selected values and their labels are written back into
//   the record's field data ("value", "lbl"): forms read the record through this on every draw and
//   rely on that write.
// - Buttons: the server's enabled buttons filtered by the layout's configured ones (the configured
//   title, confirmation and style are copied into the enabled buttons), the buttons of the bottom
//   bar ("style"."button_location" "W") and that bar's height.
// - The page bar of the paged lists (tag -12345) and DKPageBarDelegate, the screens' side of it.
// - Cards: the layout of a record's fields on the lines of a card, and the card row itself.
// - Grid column lengths and widths, deep copies, action sheets of buttons, a capture of the screen
//   and the pinyin initials of Chinese text.
//
// Everything here reads outside data through the safe accessors of base::Value: a missing key or a
// value of another type counts as absent and never stops the caller.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/Core/FieldType.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"

// The screens that show the page bar. The bar's items call the operations below on the screen,
// which pages with them (the list screens move their ListState, whose rules every way of paging
// follows) and answers search (the bar shows a search item when the layout has a query field).
class DKPageBarDelegate {
public:
    virtual ~DKPageBarDelegate() = default;

    // "上页", "下页", "跳转" (to the page typed into the bar's page field), the reload item; first
    // and last, which no bar item sends.
    virtual void goPrevious(ui::BarButtonItem& sender) = 0;
    virtual void goNext(ui::BarButtonItem& sender) = 0;
    virtual void gotoPage(ui::BarButtonItem& sender) = 0;
    virtual void reload(ui::BarButtonItem& sender) = 0;
    virtual void goFirst(ui::BarButtonItem& sender) = 0;
    virtual void goLast(ui::BarButtonItem& sender) = 0;
    // Opens the query screen with the list's layout and query filter.
    virtual void search(ui::BarButtonItem& sender) = 0;

    // What the screens do with their bar after every page reply: the page field is emptied and
    // shows the page as its placeholder, the label beside it shows "/<page count>".
    static void showPage(ui::Toolbar& pageBar, int page, int totalPages);
    // The page field of a bar made by DKUIToolkit::getPageBar_delegate; null for another bar.
    static std::shared_ptr<ui::TextField> pageFieldOf(const ui::Toolbar& pageBar);
};

// What the card row asks of the card views, which register themselves by name in the class
// registry: "AListCell" (factory std::shared_ptr<ui::View>(ui::Rect), a view that is also a
// DKCardFieldArea), "ColorBackgroundView" (std::shared_ptr<ui::View>(bool lineFlag)) and
// "DKImageView" (std::shared_ptr<ui::View>(ui::Rect), also a DKFileImageView). A name that is not
// registered gets a plain view in its place.
class DKCardFieldArea {
public:
    virtual ~DKCardFieldArea() = default;
    // One label per card field entry (entries of type "S" excluded).
    virtual void addFieldOfCell(const base::Value& entries) = 0;
};
class DKFileImageView {
public:
    virtual ~DKFileImageView() = default;
    virtual bool hasImage() const = 0;
    // Starts loading the picture described by {"fileName", "fileLocation", "actionType",
    // "dataFrom", "indexPath_section", "indexPath_row"}.
    virtual void setFileAttribute(const base::Value& attribute) = 0;
};

// The display texts of one layout item over many records, as getFieldTextValue_appItem gives
// them, with the item's field name and type read once (a column of a long page). The item is
// kept by reference.
class DKItemTexts {
public:
    explicit DKItemTexts(const base::Value& item);
    std::string of(const base::Value& record) const;
    // The record's field data (its "data" when an object, else nullptr): read once for a row,
    // it serves every item of the row through `in`.
    static const base::Value* fieldsOf(const base::Value& record);
    // The display text of the item in `fields` (what fieldsOf gives), as `of` gives it. When the
    // text is a string the record holds as it is shown, the answer points into the record and
    // nothing is copied; otherwise it is written into `scratch` and points there.
    std::string_view in(const base::Value* fields, std::string& scratch) const;

private:
    const base::Value* item_;
    std::string name_;
    bool convert_;  // option lists, attachments and switches take the full display conversion
};

// One field of a card: where it goes on the card's lines and how it is written. A picture field
// ("S") carries only key, fieldType, row, cellHeight and its field data (pictureData).
struct DKCardEntry {
    std::string key;        // the record's "key"
    std::string fieldType;  // the field's type
    int row = 1;            // lines the field takes
    bool isPicture = false;
    base::Value pictureData;  // a picture field's data
    std::string value;        // the display text
    double fieldWidth = 0;
    double fontSize = 16;
    std::string fontColor;
    std::string fontStyle;
    std::string fontAlign;
    int fieldOrder = 1;  // place on its line, from 1
    double startY = 0;
    double fieldHeight = 0;
    double cellHeight = 0;  // the card's height up to and including this field

    // The dictionary form: "key", "fieldType", "row", "value", "fieldWidth", "fontSize",
    // "fontColor", "fontStyle", "fontAlign", "fieldOrder", "startY", "fieldHeight", "cellHeight"
    // (a picture field: "key", "fieldType", "row", "value" (its data), "cellHeight").
    base::Value toValue() const;
};

// The cards of a page of records: every row's entries, row after row, in one block.
struct DKCardPage {
    std::vector<DKCardEntry> entries;
    std::vector<std::size_t> rowEnds;  // row r holds entries [rowEnds[r - 1] (0 for the first), rowEnds[r])

    std::size_t rowCount() const { return rowEnds.size(); }
    std::span<const DKCardEntry> row(std::size_t r) const {
        const std::size_t begin = r == 0 ? 0 : rowEnds[r - 1];
        return {entries.data() + begin, rowEnds[r] - begin};
    }
};

class DKUIToolkit {
public:
    DKUIToolkit() = delete;

    static constexpr int kPageBarTag = -12345;
    static constexpr int kPageFieldTag = 1;
    static constexpr int kPageLabelTag = 2;
    static constexpr std::size_t kPageFieldItemIndex = 4;

    // ---- field access ----
    // The toolkit's names for the field accessors of fieldtype (Classes/Core/FieldType.h), which
    // the client's own code calls directly.
    static base::Value getField(const base::Value& item) { return fieldtype::getField(item); }
    static std::string getFieldName(const base::Value& item) { return fieldtype::getFieldName(item); }
    static std::string getFieldType(const base::Value& item) { return fieldtype::getFieldType(item); }
    static std::string getFieldLabel(const base::Value& item);
    // "fld"."robj".
    static std::string getRelationObject(const base::Value& item);

    // ---- option lists ----
    // options[fieldName] when `options` holds it, else the field's "so" (null when neither): where
    // it is, and a copy of it.
    static const base::Value* selectOptionOf(const base::Value& item, const base::Value* options,
                                             const std::string& fieldName);
    // The same for a field definition.
    static const base::Value* selectOptionOfField(const base::Value& field, const base::Value* options,
                                                  const std::string& fieldName);
    static base::Value getselectOption_selectOption_fieldName(const base::Value& item, const base::Value* options,
                                                              const std::string& fieldName);
    static base::Value getselectItems_selectOption_fieldName(const base::Value& item, const base::Value* options,
                                                             const std::string& fieldName);
    // {"list": [{"v", "t", "icon"}]} -> {v: t, "icon_<v>": icon}; entries without "v" skipped.
    static base::Value splitSelectItems2Dictionary(const base::Value& optionList);
    // The labels of a ","-separated value; "labels::icons" when some value has an icon.
    static std::string replaceMultItemLable_selectItems(std::string_view value, const base::Value& selectItems);

    // ---- display values ----
    // The text `fieldData` shows for `item`. For option lists with record `options` marking
    // entries as selected, writes the selection into fieldData's "value" and "lbl".
    static std::string convertValue_fieldData_selectOption(const base::Value& item, base::Value& fieldData,
                                                           const base::Value* options);
    // The display text of the item's field in `record` (empty when the record has no such field);
    // may write into the record as convertValue_fieldData_selectOption does.
    static std::string getFieldTextValue_appItem_selectOption(base::Value& record, const base::Value& item,
                                                              const base::Value* options);
    // The same without options, for records that are only read (nothing is written then).
    static std::string getFieldTextValue_appItem(const base::Value& record, const base::Value& item);
    // The per-record "style" of the item's field; null when absent.
    static base::Value getFieldTextStyle_appItem(const base::Value& record, const base::Value& item);

    // ---- buttons ----
    // The enabled buttons the configured ones allow, in configured order, each carrying the
    // configured "lbl", "cfm", "cfmi", "pck" (and "style"); these are also written into the
    // matching `enabledButtons` in place. Null when `cfgButtons` is absent (or not a list).
    static base::Value getButtons_cfgButtons(base::Value& enabledButtons, const base::Value& cfgButtons);
    // Moves the buttons of the bottom bar out of `buttons` and returns copies of them, in order.
    static base::Value getWithFormButtons(base::Value& buttons);
    // 44 points per row of `buttonCol` columns the buttons fill; 0 when there is nothing to show.
    static int getWithFormButtonsBarHeight_buttonCol(const base::Value& buttons, int buttonCol);

    // ---- page bar ----
    static std::shared_ptr<ui::Toolbar> getPageBar_delegate(bool withSearch,
                                                            const std::shared_ptr<DKPageBarDelegate>& delegate);
    // True when an item of the layout's "item" is a query field (non-zero "qmode").
    static bool hasQueryField(const base::Value& layout);

    // ---- cards ----
    // The card field entries of rows[rowIndex] for a card `cellWidth` wide (empty when the row
    // does not exist or the layout shows no item), as dictionaries (DKCardEntry::toValue).
    static base::Value getAListInfo_listData_rowIndex_cellWidth(const base::Value& layout, const base::Value& rows,
                                                                int rowIndex, double cellWidth);
    // The same entries, typed.
    static std::vector<DKCardEntry> cardEntries(const base::Value& layout, const base::Value& rows, int rowIndex,
                                                double cellWidth);
    // The entries of every row at once (a card list lays out its page this way): the layout's
    // fields are read once for all rows.
    static DKCardPage cardEntriesOfRows(const base::Value& layout, const base::Value& rows, double cellWidth);
    // The height of every row's card (the cellHeight of its last entry, 0 when the layout shows no
    // item), without building the entries: what a table needs before it asks for any cell.
    static std::vector<double> cardHeightsOfRows(const base::Value& layout, const base::Value& rows,
                                                 double cellWidth);
    // The card row of `entries`; `imagesCache` keeps the picture views by "<row>-<key>".
    static std::shared_ptr<ui::TableViewCell>
    getAListCell_imagesCache_rowIndex_isMultiSelect_cellWidth_cellHeight_imageWidth_imageHeight(
        const base::Value& entries, std::map<std::string, std::shared_ptr<ui::View>>& imagesCache, int rowIndex,
        bool isMultiSelect, double cellWidth, double cellHeight, double imageWidth, double imageHeight);

    // ---- grids ----
    // Column length in characters (at most 20).
    static int getFieldLength(const base::Value& item);
    // The widest display text of the item over `rows` in the 18-point system font, plus 10.
    static double getMaxWidth_withAppItems(const base::Value& rows, const base::Value& item);

    // ---- other ----
    // A deep copy, made as a value: the tree is not written out as JSON text and read back.
    static base::Value getObjectCopy(const base::Value& object);
    // The root navigation view drawn into an image of its size for the current orientation: the
    // long side across in landscape, as the window turned it.
    static ui::Image::Ptr copyScreen();
    static std::string getChineseSpell(std::string_view text);
    // A sheet of the buttons' "lbl" and "取消"; null for fewer than two buttons.
    static ui::ActionSheetPtr actionSheet_withTag_withDelegate_withTitle(
        const base::Value& buttons, int tag, const std::weak_ptr<ui::ActionSheetDelegate>& delegate,
        const std::string& title);
};
