/*
 * Reads server layouts and records into what screens show. Option lists come from record options
 * or the field's "so", values become display text by field type, and configured buttons are merged
 * into the enabled ones. The option-list conversion is the only place a record is written, and
 * only when record options mark entries selected. Every other reader passes no options, so the
 * same conversion serves read-only callers through const_cast. DKItemTexts resolves one item's
 * name and conversion kind once, then reads many records.
 */
#include "Classes/Core/DKUIToolkit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "Classes/Core/DKUIToolkitDetail.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Core/AttachmentMarks.h"
#include "Classes/Core/FieldType.h"
#include "Classes/Tools/DKPinyin.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"

// Reading layouts and records (field access, option lists, display values, buttons) and the
// rest; the page bar and the cards and grids have files of their own.

using base::Value;
using namespace dk_toolkit_detail;

namespace {

// What a field of the plain types shows: its "lbl" when present, else its "value" (null for neither).
const Value* plainShownValue(const Value& fieldData) {
    // A present, non-null "lbl" wins even when it is an empty string, so it hides "value".
    if (const Value* lbl = base::member(fieldData, "lbl"); lbl && !lbl->is_null()) return lbl;
    const Value* value = base::member(fieldData, "value");
    return value && !value->is_null() ? value : nullptr;
}

// The display text of a field of the plain types.
std::string plainDisplayText(const Value& fieldData) {
    const Value* shown = plainShownValue(fieldData);
    return shown ? base::description(*shown) : std::string();
}

// The names of the attachments that are not marked for deletion, joined with ",".
std::string attachmentNames(const Value& fieldData) {
    const Value* files = base::arrayAt(fieldData, "fi");
    if (!files || files->empty()) return {};
    // A single file shows its "fname" unless it is marked deleted or has no "fname".
    if (files->size() == 1) {
        const Value& only = (*files)[0];
        if (attachment_marks::isDeleted(only) || !base::member(only, "fname")) return {};
        return base::textAt(only, "fname");
    }
    std::string names;
    for (const Value& file : *files) {
        const std::string name = base::textAt(file, "fname");
        // Deleted files and empty names are skipped, and commas go only between kept names: files
        // a, deleted b and c give "a,c".
        if (name.empty() || attachment_marks::isDeleted(file)) continue;
        if (!names.empty()) names += ',';
        names += name;
    }
    return names;
}

// Always yields at least one part and keeps empty ones: "a,,b" gives a, an empty part and b, while
// "" gives one empty part.
std::vector<std::string> splitAtComma(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // With no further comma the rest of the text is taken, else the span up to the comma:
        // "1,2" yields "1", then "2" from start 2.
        parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

// The labels of a ","-separated value among the options of `optionDict` ({"list": [...]}), as
// replaceMultItemLable_selectItems gives them from splitSelectItems2Dictionary's dictionary (the
// last option of a value gives its label, the last one with an icon its icon), read in one walk
// over the options where they are: a list of any length is neither copied nor made a dictionary.
std::string labelsIn(std::string_view value, const Value* optionDict) {
    if (value.empty()) return {};
    const std::vector<std::string> parts = splitAtComma(value);
    struct Found {
        std::optional<std::string> label, icon;
    };
    // One slot per distinct value; std::less<> lets the lookups below use the option's own string
    // without building a key.
    std::map<std::string, Found, std::less<>> found;
    for (const std::string& part : parts) found.emplace(part, Found{});
    // An empty list to walk when there is no "list", so the loop needs no second path.
    static const Value kNone = Value::array();
    const Value* list = optionDict ? base::arrayAt(*optionDict, "list") : nullptr;
    for (const Value& option : list ? *list : kNone) {
        const Value* v = base::member(option, "v");
        if (!v || v->is_null()) continue;
        // String values match by their text as held; values of other types match by
        // base::description.
        auto it = v->is_string() ? found.find(v->get_ref<const std::string&>()) : found.find(base::description(*v));
        if (it == found.end()) continue;
        // A later option with the same value replaces the label; an icon is replaced only by an
        // option that has one.
        it->second.label = base::textAt(option, "t");
        if (const Value* icon = base::member(option, "icon"); icon && !icon->is_null())
            it->second.icon = base::description(*icon);
    }
    std::string labels, icons;
    // Output follows the value's order and repeats, so "2,2" gives the label twice; values with no
    // option are dropped.
    for (const std::string& part : parts) {
        const Found& f = found.at(part);
        if (!f.label) continue;
        labels += *f.label + ",";
        // Icons are collected only for labels that have one, so the two lists need not line up:
        // "1,2" with options 1 ("A", icon x) and 2 ("B") gives "A,B::x".
        if (f.icon) icons += *f.icon + ",";
    }
    if (!labels.empty()) labels.pop_back();
    if (!icons.empty()) icons.pop_back();
    return icons.empty() ? labels : labels + "::" + icons;
}

// The field data of the item's field in a record; null when the record has none.
const Value* fieldDataOf(const Value& record, const Value& item) {
    // A record whose "data" is not an object has no field data.
    const Value* data = base::dictAt(record, "data");
    return data ? base::member(*data, fieldtype::getFieldName(item)) : nullptr;
}

}  // namespace

// ======================================================================== field access

std::string DKUIToolkit::getFieldLabel(const Value& item) { return base::textAt(fieldtype::getField(item), "lbl"); }

std::string DKUIToolkit::getRelationObject(const Value& item) {
    const Value* fld = base::member(item, "fld");
    return fld ? base::textAt(*fld, "robj") : std::string();
}

// ======================================================================== option lists

const Value* DKUIToolkit::selectOptionOf(const Value& item, const Value* options, const std::string& fieldName) {
    return selectOptionOfField(fieldtype::getField(item), options, fieldName);
}

// Record options win only when they hold a non-null entry for this field; otherwise the field's
// own "so" is used, which may itself be absent.
const Value* DKUIToolkit::selectOptionOfField(const Value& field, const Value* options, const std::string& fieldName) {
    if (options) {
        if (const Value* list = base::member(*options, fieldName); list && !list->is_null()) return list;
    }
    return base::member(field, "so");
}

// A copy, or a null Value when neither source has options.
Value DKUIToolkit::getselectOption_selectOption_fieldName(const Value& item, const Value* options,
                                                          const std::string& fieldName) {
    const Value* so = selectOptionOf(item, options, fieldName);
    return so ? *so : Value();
}

Value DKUIToolkit::getselectItems_selectOption_fieldName(const Value& item, const Value* options,
                                                         const std::string& fieldName) {
    return splitSelectItems2Dictionary(getselectOption_selectOption_fieldName(item, options, fieldName));
}

// Every value is keyed by its description text; a repeated value keeps the last label, and an icon
// key is added only for entries with a non-null "icon".
Value DKUIToolkit::splitSelectItems2Dictionary(const Value& optionList) {
    Value items = Value::object();
    const Value* list = base::arrayAt(optionList, "list");
    if (!list) return items;
    for (const Value& entry : *list) {
        const Value* v = base::member(entry, "v");
        if (!v || v->is_null()) continue;
        const std::string key = base::description(*v);
        items[key] = base::textAt(entry, "t");
        if (const Value* icon = base::member(entry, "icon"); icon && !icon->is_null())
            items["icon_" + key] = base::description(*icon);
    }
    return items;
}

// Looks each part up directly in a dictionary from splitSelectItems2Dictionary; parts with no
// entry are dropped, and icons follow "::" as in labelsIn.
std::string DKUIToolkit::replaceMultItemLable_selectItems(std::string_view value, const Value& selectItems) {
    if (value.empty()) return {};
    std::string labels, icons;
    for (const std::string& part : splitAtComma(value)) {
        const Value* text = base::member(selectItems, part);
        if (!text || text->is_null()) continue;
        labels += base::description(*text) + ",";
        if (const Value* icon = base::member(selectItems, "icon_" + part); icon && !icon->is_null())
            icons += base::description(*icon) + ",";
    }
    if (!labels.empty()) labels.pop_back();
    if (!icons.empty()) icons.pop_back();
    return icons.empty() ? labels : labels + "::" + icons;
}

// ======================================================================== display values

std::string DKUIToolkit::convertValue_fieldData_selectOption(const Value& item, Value& fieldData,
                                                             const Value* options) {
    const fieldtype::Info& type = fieldtype::ofItem(item);
    const std::string fieldName = fieldtype::getFieldName(item);

    if (type.isOption()) {
        // This is the same lookup as the one below, so when record options are present the labels
        // come from the very list whose entries are marked.
        const Value* optionDict = selectOptionOf(item, options, fieldName);
        std::string labels;
        std::string selected;
        bool fromRecordOptions = false;
        // The selection is the "v" of each entry whose "s" is true, joined by "," in list order:
        // entries 1 (s), 2 and 3 (s) give "1,3".
        if (const Value* list = options ? base::member(*options, fieldName) : nullptr; list && !list->is_null()) {
            if (const Value* entries = base::arrayAt(*list, "list")) {
                bool first = true;
                for (const Value& entry : *entries) {
                    if (!base::boolAt(entry, "s")) continue;
                    if (!first) selected += ',';
                    selected += base::textAt(entry, "v");
                    first = false;
                }
            }
            if (!selected.empty()) {
                labels = labelsIn(selected, optionDict);
                // Stored only into an object, so a later read of this field data sees "1,3" and
                // its labels without needing the options.
                if (fieldData.is_object()) {
                    fieldData["value"] = selected;
                    fieldData["lbl"] = labels;
                }
                fromRecordOptions = true;
            }
        }
        // With no selection from the record's options, the labels are those of the stored "value".
        if (!fromRecordOptions) labels = labelsIn(base::textAt(fieldData, "value"), optionDict);
        if (!labels.empty()) return labels;
        // When no labels were found, the raw selection is returned if it could not be stored;
        // otherwise the stored value, which the write above made equal to it.
        if (fromRecordOptions && !fieldData.is_object()) return selected;
        return base::textAt(fieldData, "value");
    }
    if (type.isAttachment()) return attachmentNames(fieldData);
    // An empty value or "0" shows nothing; any other text shows a check mark.
    if (type.kind == fieldtype::Kind::Switch) {
        const std::string value = base::textAt(fieldData, "value");
        return !value.empty() && value != "0" ? "☑" : "";
    }
    return plainDisplayText(fieldData);
}

std::string DKUIToolkit::getFieldTextValue_appItem_selectOption(Value& record, const Value& item,
                                                                const Value* options) {
    // Mutable access, since the conversion may write the selection back into this field data.
    Value* data = base::member(record, "data");
    if (!data || !data->is_object()) return {};
    Value* fieldData = base::member(*data, fieldtype::getFieldName(item));
    if (!fieldData || fieldData->is_null()) return {};
    return convertValue_fieldData_selectOption(item, *fieldData, options);
}

std::string DKUIToolkit::getFieldTextValue_appItem(const Value& record, const Value& item) {
    const Value* fieldData = fieldDataOf(record, item);
    if (!fieldData || fieldData->is_null()) return {};
    // Without options the conversion only reads the field data (it writes back only the choices
    // of a record's own options), so the record is handed over as it is.
    return convertValue_fieldData_selectOption(item, const_cast<Value&>(*fieldData), nullptr);
}

// The field name and conversion kind are resolved once for every record this object reads.
DKItemTexts::DKItemTexts(const Value& item)
    : item_(&item), name_(fieldtype::getFieldName(item)), convert_(fieldtype::ofItem(item).convertsForDisplay()) {}

std::string dk_toolkit_detail::displayTextOf(const Value& item, bool convert, const Value* fieldData) {
    if (!fieldData || fieldData->is_null()) return {};
    // Read only: without options the conversion writes nothing back.
    if (convert) return DKUIToolkit::convertValue_fieldData_selectOption(item, const_cast<Value&>(*fieldData), nullptr);
    return plainDisplayText(*fieldData);
}

std::string DKItemTexts::of(const Value& record) const {
    const Value* data = base::dictAt(record, "data");
    return displayTextOf(*item_, convert_, data ? base::member(*data, name_) : nullptr);
}

const Value* DKItemTexts::fieldsOf(const Value& record) { return base::dictAt(record, "data"); }

std::string_view DKItemTexts::in(const Value* fields, std::string& scratch) const {
    const Value* fieldData = fields ? base::member(*fields, name_) : nullptr;
    // Fast path for plain types only: the returned view points into the record and stays valid
    // only while that value is neither changed nor destroyed.
    if (!convert_ && fieldData) {
        // A string shows as it is.
        if (const Value* shown = plainShownValue(*fieldData); shown && shown->is_string())
            return shown->get_ref<const std::string&>();
    }
    // Every other case overwrites `scratch`, so a view from an earlier call with the same scratch
    // no longer holds its text.
    scratch = displayTextOf(*item_, convert_, fieldData);
    return scratch;
}

Value DKUIToolkit::getFieldTextStyle_appItem(const Value& record, const Value& item) {
    const Value* fieldData = fieldDataOf(record, item);
    // A copy of the field's own "style"; a null Value when the field data or its style is missing.
    const Value* style = fieldData ? base::member(*fieldData, "style") : nullptr;
    return style ? *style : Value();
}

// ======================================================================== buttons

Value DKUIToolkit::getButtons_cfgButtons(Value& enabledButtons, const Value& cfgButtons) {
    // A non-list configuration gives a null Value, while an empty or non-list enabled set gives an
    // empty list.
    if (!cfgButtons.is_array()) return Value();
    Value result = Value::array();
    if (!enabledButtons.is_array() || enabledButtons.empty() || cfgButtons.empty()) return result;
    // Configured order drives the result: each configured id picks every enabled object button
    // with that id and a "url".
    for (const Value& cfg : cfgButtons) {
        const std::string cfgId = base::textAt(cfg, "id");
        if (cfgId.empty()) continue;
        for (Value& button : enabledButtons) {
            if (!button.is_object() || base::textAt(button, "id") != cfgId || !base::member(button, "url")) continue;
            // These four keys are always overwritten, with "" when the configuration lacks one, so
            // an enabled button's own label is replaced.
            for (const char* key : {"cfm", "cfmi", "pck", "lbl"}) {
                const Value* v = base::member(cfg, key);
                button[key] = v && !v->is_null() ? *v : Value("");
            }
            // A style is copied only when configured; otherwise the button keeps its own.
            if (const Value* style = base::member(cfg, "style"); style && !style->is_null()) button["style"] = *style;
            // The button is updated in place before it is added, so both the result and
            // `enabledButtons` carry the configured values.
            result.push_back(button);
        }
    }
    return result;
}

Value DKUIToolkit::getWithFormButtons(Value& buttons) {
    Value moved = Value::array();
    if (!buttons.is_array()) return moved;
    Value kept = Value::array();
    for (Value& button : buttons) {
        const Value* style = base::dictAt(button, "style");
        // Buttons whose style's "button_location" is "W" go to the result as copies; the rest keep
        // their order in `buttons`.
        if (style && base::textAt(*style, "button_location") == "W") moved.push_back(getObjectCopy(button));
        else kept.push_back(std::move(button));
    }
    // Replacing the array drops the moved-from elements, leaving only the buttons that stayed.
    buttons = std::move(kept);
    return moved;
}

int DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(const Value& buttons, int buttonCol) {
    if (!buttons.is_array() || buttons.empty()) return 0;
    // Summed in long long so that many spans or a large buttonCol cannot overflow.
    long long sum = 0;
    for (const Value& button : buttons) {
        long long span = 1;
        const Value* style = base::dictAt(button, "style");
        if (const Value* colspan = style ? base::member(*style, "colspan") : nullptr; colspan && !colspan->is_null()) {
            // At most the bar's columns; a span of 0 or less counts as one column.
            span = std::max<long long>(1, std::min<long long>(base::intValue(*colspan), buttonCol));
        }
        sum += span;
    }
    if (sum <= 0 || buttonCol <= 0) return 0;
    // Rows by ceiling division: spans 2, 2 and 1 over 3 columns sum to 5, giving 2 rows and 88
    // points.
    const long long rows = (sum + buttonCol - 1) / buttonCol;
    // Clamped so that a huge row count still fits in an int.
    return static_cast<int>(std::min<long long>(rows * 44, std::numeric_limits<int>::max()));
}

// ======================================================================== other

Value DKUIToolkit::getObjectCopy(const Value& object) { return object; }

ui::Image::Ptr DKUIToolkit::copyScreen() {
    auto* app = DravikAppDelegate::current();
    auto nav = app ? app->navController() : nullptr;
    std::shared_ptr<ui::View> view = nav ? nav->view() : nullptr;
    if (!view) return nullptr;
    const ui::Rect frame = view->frame();
    // The frame's size, rounded up to whole points.
    int width = static_cast<int>(truncated(std::ceil(frame.size.width)));
    int height = static_cast<int>(truncated(std::ceil(frame.size.height)));
    // A view that turned with the window is already wider than high; only one still standing
    // upright is turned.
    if (ui::isLandscape(ui::Application::shared().statusBarOrientation()) && width < height) std::swap(width, height);
    // A view with no area gives no image.
    if (width <= 0 || height <= 0) return nullptr;
    // Drawn at scale 1, so the image is sized in points: a 320 by 568 view still upright in
    // landscape gives a 568 by 320 image.
    return ui::Image::fromBitmap(paint::render(*view, 1).onCanvas(width, height));
}

std::string DKUIToolkit::getChineseSpell(std::string_view text) { return DKPinyin::initials(text); }

ui::ActionSheetPtr DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
    const Value& buttons, int tag, const std::weak_ptr<ui::ActionSheetDelegate>& delegate, const std::string& title) {
    // Fewer than two buttons give no sheet at all.
    if (!buttons.is_array() || buttons.size() < 2) return nullptr;
    std::vector<std::string> titles;
    // One title per button, in the buttons' order.
    for (const Value& button : buttons) titles.push_back(base::textAt(button, "lbl"));
    auto sheet = ui::ActionSheet::create(title, delegate, std::nullopt, std::nullopt, std::move(titles));
    // The cancel item is added after the titles, and its index is whatever addButtonWithTitle
    // returns for it.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle("取消"));
    sheet->setTag(tag);
    return sheet;
}
