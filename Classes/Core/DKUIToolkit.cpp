#include "Classes/Core/DKUIToolkit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Tools/DKPinyin.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

using base::Value;

namespace {

const Value kEmptyObject = Value::object();

// The first character of a field type ("" when none).
std::string typeLetter(const std::string& type) {
    if (type.empty()) return {};
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(type[0]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    return type.substr(0, std::min(len, type.size()));
}

bool isOneOf(const std::string& letter, std::initializer_list<const char*> letters) {
    for (const char* l : letters)
        if (letter == l) return true;
    return false;
}

// Truncation toward zero that never leaves the range of long long (NaN counts as 0).
long long truncated(double v) {
    if (!(v == v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr double hi = 9.2e18;
    if (v <= lo) return std::numeric_limits<long long>::min();
    if (v >= hi) return static_cast<long long>(hi);
    return static_cast<long long>(v);
}

bool isDeleted(const Value& attachment) {
    const std::string state = base::textAt(attachment, "state");
    return state == "del" || state == "addDel";
}

// The names of the attachments that are not marked for deletion, joined with ",".
std::string attachmentNames(const Value& fieldData) {
    const Value* files = base::arrayAt(fieldData, "fi");
    if (!files || files->empty()) return {};
    if (files->size() == 1) {
        const Value& only = (*files)[0];
        if (isDeleted(only) || !base::member(only, "fname")) return {};
        return base::textAt(only, "fname");
    }
    std::string names;
    for (const Value& file : *files) {
        const std::string name = base::textAt(file, "fname");
        if (name.empty() || isDeleted(file)) continue;
        if (!names.empty()) names += ',';
        names += name;
    }
    return names;
}

std::vector<std::string> splitAtComma(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

// The field data of the item's field in a record; null when the record has none.
const Value* fieldDataOf(const Value& record, const Value& item) {
    const Value* data = base::dictAt(record, "data");
    return data ? base::member(*data, DKUIToolkit::getFieldName(item)) : nullptr;
}

// A card view registered by name, made by the factory taking `arg`; null when none.
template <class Arg>
std::shared_ptr<ui::View> makeRegistered(const char* name, Arg arg) {
    const DKClass* cls = DKClassRegistry::shared().classNamed(name);
    return cls ? cls->create<ui::View>(arg) : nullptr;
}

}  // namespace

// ======================================================================== page bar delegate

void DKPageBarDelegate::goPrevious(ui::BarButtonItem&) {
    clearRefreshFlag();
    if (currentPage() > 1) {
        setCurrentPage(currentPage() - 1);
        fetchCurrentPage();
    }
}

void DKPageBarDelegate::goNext(ui::BarButtonItem&) {
    clearRefreshFlag();
    if (currentPage() < totalPageCount()) {
        setCurrentPage(currentPage() + 1);
        fetchCurrentPage();
    }
}

void DKPageBarDelegate::gotoPage(ui::BarButtonItem&) {
    clearRefreshFlag();
    const auto bar = pageBar();
    if (!bar || bar->items().size() <= DKUIToolkit::kPageFieldItemIndex) return;
    const auto& custom = bar->items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    auto field = custom ? std::dynamic_pointer_cast<ui::TextField>(custom->viewWithTag(DKUIToolkit::kPageFieldTag))
                        : nullptr;
    if (!field) return;
    const int page = base::intValue(std::string_view(field->rawText()));
    if (page < 1 || page > totalPageCount()) return;
    setCurrentPage(page);
    fetchCurrentPage();
}

void DKPageBarDelegate::reload(ui::BarButtonItem&) {
    clearRefreshFlag();
    fetchCurrentPage();
}

void DKPageBarDelegate::goFirst(ui::BarButtonItem&) {
    clearRefreshFlag();
    if (currentPage() != 1) {
        setCurrentPage(1);
        fetchCurrentPage();
    }
}

void DKPageBarDelegate::goLast(ui::BarButtonItem&) {
    clearRefreshFlag();
    if (currentPage() != totalPageCount()) {
        setCurrentPage(totalPageCount());
        fetchCurrentPage();
    }
}

void DKPageBarDelegate::showPage(ui::Toolbar& pageBar, int page, int totalPages) {
    if (pageBar.items().size() <= DKUIToolkit::kPageFieldItemIndex) return;
    const auto& custom = pageBar.items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    if (!custom) return;
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(custom->viewWithTag(DKUIToolkit::kPageFieldTag))) {
        field->setText("");
        field->setPlaceholder(std::to_string(page));
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(custom->viewWithTag(DKUIToolkit::kPageLabelTag)))
        label->setText("/" + std::to_string(totalPages));
}

// ======================================================================== field access

namespace {

// The item's field description without a copy: "rfld" when present, else "fld", else {}.
const Value& fieldOf(const Value& item) {
    if (const Value* rfld = base::member(item, "rfld"); rfld && !rfld->is_null()) return *rfld;
    if (const Value* fld = base::member(item, "fld"); fld && !fld->is_null()) return *fld;
    return kEmptyObject;
}

}  // namespace

Value DKUIToolkit::getField(const Value& item) { return fieldOf(item); }

std::string DKUIToolkit::getFieldName(const Value& item) {
    const Value* fld = base::member(item, "fld");
    const std::string name = fld ? base::textAt(*fld, "name") : std::string();
    const Value* rfld = base::member(item, "rfld");
    if (rfld && !rfld->is_null()) return name + ":" + base::textAt(*rfld, "name");
    return name;
}

std::string DKUIToolkit::getFieldType(const Value& item) { return base::textAt(fieldOf(item), "type"); }

std::string DKUIToolkit::getFieldLabel(const Value& item) { return base::textAt(fieldOf(item), "lbl"); }

std::string DKUIToolkit::getRelationObject(const Value& item) {
    const Value* fld = base::member(item, "fld");
    return fld ? base::textAt(*fld, "robj") : std::string();
}

// ======================================================================== option lists

Value DKUIToolkit::getselectOption_selectOption_fieldName(const Value& item, const Value* options,
                                                          const std::string& fieldName) {
    if (options) {
        if (const Value* list = base::member(*options, fieldName); list && !list->is_null()) return *list;
    }
    const Value field = getField(item);
    const Value* so = base::member(field, "so");
    return so ? *so : Value();
}

Value DKUIToolkit::getselectItems_selectOption_fieldName(const Value& item, const Value* options,
                                                         const std::string& fieldName) {
    return splitSelectItems2Dictionary(getselectOption_selectOption_fieldName(item, options, fieldName));
}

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
    const std::string letter = typeLetter(getFieldType(item));
    const std::string fieldName = getFieldName(item);

    if (isOneOf(letter, {"H", "I", "K", "L"})) {
        const Value selectItems = getselectItems_selectOption_fieldName(item, options, fieldName);
        std::string labels;
        std::string selected;
        bool fromRecordOptions = false;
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
                labels = replaceMultItemLable_selectItems(selected, selectItems);
                if (fieldData.is_object()) {
                    fieldData["value"] = selected;
                    fieldData["lbl"] = labels;
                }
                fromRecordOptions = true;
            }
        }
        if (!fromRecordOptions) labels = replaceMultItemLable_selectItems(base::textAt(fieldData, "value"), selectItems);
        if (!labels.empty()) return labels;
        if (fromRecordOptions && !fieldData.is_object()) return selected;
        return base::textAt(fieldData, "value");
    }
    if (isOneOf(letter, {"J", "S", "Y"})) return attachmentNames(fieldData);
    if (letter == "B") {
        const std::string value = base::textAt(fieldData, "value");
        return !value.empty() && value != "0" ? "☑" : "";
    }
    if (const Value* lbl = base::member(fieldData, "lbl"); lbl && !lbl->is_null()) return base::description(*lbl);
    return base::textAt(fieldData, "value");
}

std::string DKUIToolkit::getFieldTextValue_appItem_selectOption(Value& record, const Value& item,
                                                                const Value* options) {
    Value* data = base::member(record, "data");
    if (!data || !data->is_object()) return {};
    Value* fieldData = base::member(*data, getFieldName(item));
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

Value DKUIToolkit::getFieldTextStyle_appItem(const Value& record, const Value& item) {
    const Value* fieldData = fieldDataOf(record, item);
    const Value* style = fieldData ? base::member(*fieldData, "style") : nullptr;
    return style ? *style : Value();
}

// ======================================================================== buttons

Value DKUIToolkit::getButtons_cfgButtons(Value& enabledButtons, const Value& cfgButtons) {
    if (!cfgButtons.is_array()) return Value();
    Value result = Value::array();
    if (!enabledButtons.is_array() || enabledButtons.empty() || cfgButtons.empty()) return result;
    for (const Value& cfg : cfgButtons) {
        const std::string cfgId = base::textAt(cfg, "id");
        if (cfgId.empty()) continue;
        for (Value& button : enabledButtons) {
            if (!button.is_object() || base::textAt(button, "id") != cfgId || !base::member(button, "url")) continue;
            for (const char* key : {"cfm", "cfmi", "pck", "lbl"}) {
                const Value* v = base::member(cfg, key);
                button[key] = v && !v->is_null() ? *v : Value("");
            }
            if (const Value* style = base::member(cfg, "style"); style && !style->is_null()) button["style"] = *style;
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
        if (style && base::textAt(*style, "button_location") == "W") moved.push_back(getObjectCopy(button));
        else kept.push_back(std::move(button));
    }
    buttons = std::move(kept);
    return moved;
}

int DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(const Value& buttons, int buttonCol) {
    if (!buttons.is_array() || buttons.empty()) return 0;
    long long sum = 0;
    for (const Value& button : buttons) {
        long long span = 1;
        const Value* style = base::dictAt(button, "style");
        if (const Value* colspan = style ? base::member(*style, "colspan") : nullptr; colspan && !colspan->is_null()) {
            const long long m = std::min<long long>(base::intValue(*colspan), buttonCol);
            if (m != 0) span = m;
        }
        sum += span;
    }
    if (sum <= 0 || buttonCol <= 0) return 0;
    const long long rows = (sum + buttonCol - 1) / buttonCol;
    return static_cast<int>(std::min<long long>(rows * 44, std::numeric_limits<int>::max()));
}

// ======================================================================== page bar

std::shared_ptr<ui::Toolbar> DKUIToolkit::getPageBar_delegate(bool withSearch,
                                                              const std::shared_ptr<DKPageBarDelegate>& delegate) {
    auto bar = ui::Toolbar::create(ui::Rect{0, 380, 320, 36});
    bar->setTag(kPageBarTag);
    bar->setBarStyle(ui::BarStyle::Default);
    bar->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());

    const std::weak_ptr<void> target = delegate;
    const std::weak_ptr<DKPageBarDelegate> weak = delegate;
    using Op = void (DKPageBarDelegate::*)(ui::BarButtonItem&);
    auto action = [weak](Op op) {
        return [weak, op](ui::BarButtonItem& sender) {
            if (auto d = weak.lock()) ((*d).*op)(sender);
        };
    };
    auto titled = [&](const char* title, Op op) {
        return ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, target, action(op));
    };
    auto pictured = [&](const char* name, Op op) {
        auto image = ui::Image::named(name);
        if (!image) image = ui::Image::placeholder(name, ui::Size{20, 20});
        return ui::BarButtonItem::withImage(image, ui::BarButtonItemStyle::Bordered, target, action(op));
    };

    auto pageView = ui::View::create(ui::Rect{0, 10, 65, 25});
    auto field = ui::TextField::create(ui::Rect{0, 0, 36, 25});
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setTextAlignment(ui::TextAlignment::Right);
    field->setText("-");
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setTag(kPageFieldTag);
    pageView->addSubview(field);
    auto label = ui::Label::create(ui::Rect{38, 0, 27, 25});
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setText("/-");
    label->setTag(kPageLabelTag);
    pageView->addSubview(label);
    auto pageItem = ui::BarButtonItem::withCustomView(pageView);
    pageItem->setStyle(ui::BarButtonItemStyle::Bordered);

    std::vector<ui::BarButtonItemPtr> items{
        titled("上页", &DKPageBarDelegate::goPrevious),
        ui::BarButtonItem::flexibleSpace(),
        titled("下页", &DKPageBarDelegate::goNext),
        ui::BarButtonItem::flexibleSpace(),
        pageItem,
        ui::BarButtonItem::flexibleSpace(),
        titled("跳转", &DKPageBarDelegate::gotoPage),
        ui::BarButtonItem::flexibleSpace(),
        pictured("btn_page_reload.png", &DKPageBarDelegate::reload),
    };
    if (withSearch) {
        items.push_back(ui::BarButtonItem::flexibleSpace());
        items.push_back(pictured("btn_page_search.png", &DKPageBarDelegate::search));
    }
    for (auto& item : items)
        if (item->isSpace()) item->setStyle(ui::BarButtonItemStyle::Bordered);
    bar->setItems(std::move(items));
    return bar;
}

bool DKUIToolkit::hasQueryField(const Value& layout) {
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return false;
    for (const Value& item : *items) {
        const Value* qmode = base::member(item, "qmode");
        if (!qmode || qmode->is_null()) continue;
        if (!base::description(*qmode).empty() && base::intValue(*qmode) != 0) return true;
    }
    return false;
}

// ======================================================================== cards

Value DKCardEntry::toValue() const {
    // Members are added in their sorted order, each at the end of the map.
    Value entry = Value::object();
    auto& members = entry.get_ref<Value::object_t&>();
    auto put = [&members](const char* key, Value value) { members.emplace_hint(members.end(), key, std::move(value)); };
    if (isPicture) {
        put("cellHeight", cellHeight);
        put("fieldType", fieldType);
        put("key", key);
        put("row", row);
        put("value", pictureData);
        return entry;
    }
    put("cellHeight", cellHeight);
    put("fieldHeight", fieldHeight);
    put("fieldOrder", fieldOrder);
    put("fieldType", fieldType);
    put("fieldWidth", fieldWidth);
    put("fontAlign", fontAlign);
    put("fontColor", fontColor);
    put("fontSize", fontSize);
    put("fontStyle", fontStyle);
    put("key", key);
    put("row", row);
    put("startY", startY);
    put("value", value);
    return entry;
}

namespace {

// What a card needs of one visible layout item, read once per layout.
struct CardItem {
    const Value* item;
    std::string name;
    std::string type;
    std::string letter;
    bool convert;  // option lists, attachments and switches need the full display conversion
};

std::vector<CardItem> cardItems(const Value& layout) {
    std::vector<CardItem> out;
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return out;
    for (const Value& item : *items) {
        if (!base::boolAt(item, "v")) continue;
        CardItem c{&item, DKUIToolkit::getFieldName(item), DKUIToolkit::getFieldType(item), {}, false};
        c.letter = typeLetter(c.type);
        c.convert = isOneOf(c.letter, {"H", "I", "K", "L", "J", "S", "Y", "B"});
        out.push_back(std::move(c));
    }
    return out;
}

// Appends the entries of one record's card to `entries`.
void layoutCard(const std::vector<CardItem>& items, const Value& row, double cellWidth,
                std::vector<DKCardEntry>& entries) {
    const double lineWidth = cellWidth - 30;
    const long long lineWidthInt = truncated(cellWidth) - 30;
    double lineTop = 0, previousHeight = 0, used = 0, height = 0;
    int order = 1;
    const std::string rowKey = base::textAt(row, "key");
    const Value* rowData = base::dictAt(row, "data");

    for (const CardItem& c : items) {
        const Value* fieldData = rowData ? base::member(*rowData, c.name) : nullptr;
        const Value* style = fieldData ? base::dictAt(*fieldData, "style") : nullptr;
        auto present = [style](const char* key) -> const Value* {
            const Value* v = style ? base::member(*style, key) : nullptr;
            return v && !v->is_null() ? v : nullptr;
        };
        const Value* widthStyle = present("width");
        const Value* rowStyle = present("row");
        const Value* fontSizeStyle = present("font_size");

        DKCardEntry& e = entries.emplace_back();
        e.key = rowKey;
        e.fieldType = c.type;
        e.row = rowStyle ? base::intValue(*rowStyle) : 1;
        if (c.letter == "S") {
            e.isPicture = true;
            e.pictureData = fieldData ? *fieldData : Value();
            e.cellHeight = height;
            continue;
        }
        if (!fieldData || fieldData->is_null()) {
        } else if (c.convert) {
            // Read only: without options nothing is written back.
            e.value = DKUIToolkit::convertValue_fieldData_selectOption(*c.item, const_cast<Value&>(*fieldData), nullptr);
        } else if (const Value* lbl = base::member(*fieldData, "lbl"); lbl && !lbl->is_null()) {
            e.value = base::description(*lbl);  // the plain types, as the display conversion shows them
        } else {
            e.value = base::textAt(*fieldData, "value");
        }
        const double widthPercent = widthStyle ? base::doubleValue(*widthStyle) : 100.0;
        e.fontSize = fontSizeStyle ? base::doubleValue(*fontSizeStyle) / 0.75 : 16.0;
        const Value& st = style ? *style : kEmptyObject;
        e.fontColor = base::textAt(st, "font_color", "000000");
        e.fontStyle = base::textAt(st, "font_style", "S");
        e.fontAlign = base::textAt(st, "font_align");

        double fieldHeight = (e.fontSize + 6) * e.row;
        if (isOneOf(c.letter, {"H", "K", "I", "L"}) && e.value.find("::") != std::string::npos)
            fieldHeight = 28.0 * e.row;
        const double width = lineWidth * widthPercent / 100;
        used += width;
        e.fieldWidth = width;
        e.fieldHeight = fieldHeight;

        if (used == lineWidth) {  // the line is full
            e.fieldOrder = order;
            e.startY = lineTop;
            height = lineTop + fieldHeight;
            lineTop = height;
            used = 0;
            order = 1;
        } else if (used > lineWidth) {  // the field does not fit: it starts the next line
            e.fieldOrder = 1;
            e.startY = lineTop + previousHeight;
            height = lineTop + previousHeight + fieldHeight;
            // A card no wider than its margins has no line to share: the field fills it.
            used = lineWidthInt > 0 ? static_cast<double>(truncated(width) % lineWidthInt) : 0;
            lineTop = height;
            order = 1;
        } else {
            e.fieldOrder = order;
            e.startY = lineTop;
            height = lineTop + fieldHeight;
            ++order;
        }
        e.cellHeight = height;
        previousHeight = fieldHeight;
    }
}

}  // namespace

std::vector<DKCardEntry> DKUIToolkit::cardEntries(const Value& layout, const Value& rows, int rowIndex,
                                                  double cellWidth) {
    const Value* row = rowIndex >= 0 ? base::element(rows, static_cast<std::size_t>(rowIndex)) : nullptr;
    if (!row) return {};
    const std::vector<CardItem> items = cardItems(layout);
    std::vector<DKCardEntry> entries;
    entries.reserve(items.size());
    layoutCard(items, *row, cellWidth, entries);
    return entries;
}

DKCardPage DKUIToolkit::cardEntriesOfRows(const Value& layout, const Value& rows, double cellWidth) {
    DKCardPage page;
    if (!rows.is_array()) return page;
    const std::vector<CardItem> items = cardItems(layout);
    page.entries.reserve(rows.size() * items.size());
    page.rowEnds.reserve(rows.size());
    for (const Value& row : rows) {
        layoutCard(items, row, cellWidth, page.entries);
        page.rowEnds.push_back(page.entries.size());
    }
    return page;
}

Value DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(const Value& layout, const Value& rows, int rowIndex,
                                                            double cellWidth) {
    Value entries = Value::array();
    for (const DKCardEntry& e : cardEntries(layout, rows, rowIndex, cellWidth)) entries.push_back(e.toValue());
    return entries;
}

std::shared_ptr<ui::TableViewCell>
DKUIToolkit::getAListCell_imagesCache_rowIndex_isMultiSelect_cellWidth_cellHeight_imageWidth_imageHeight(
    const Value& entries, std::map<std::string, std::shared_ptr<ui::View>>& imagesCache, int rowIndex,
    bool isMultiSelect, double cellWidth, double cellHeight, double imageWidth, double imageHeight) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default,
                                          "AListCellIdentifier-0-" + std::to_string(rowIndex));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    const bool lineFlag = rowIndex % 2 == 0;
    auto background = makeRegistered("ColorBackgroundView", lineFlag);
    cell->setBackgroundView(background ? background : ui::View::create());
    if (!isMultiSelect) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);

    double fieldX = 0;
    if (entries.is_array()) {
        for (const Value& entry : entries) {
            if (typeLetter(base::textAt(entry, "fieldType")) != "S") continue;
            const ui::Rect frame{10, 6, imageWidth, imageHeight};
            const std::string cacheKey = std::to_string(rowIndex) + "-" + base::textAt(entry, "key");
            std::shared_ptr<ui::View> imageView;
            if (auto it = imagesCache.find(cacheKey); it != imagesCache.end() && it->second) {
                imageView = it->second;
                imageView->setFrame(frame);
            } else {
                imageView = makeRegistered("DKImageView", frame);
                if (!imageView) imageView = ui::ImageView::create(frame);
                imageView->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
                const Value empty = Value::object();
                const Value* fieldData = base::member(entry, "value");
                const Value& data = fieldData && fieldData->is_object() ? *fieldData : empty;
                const Value* files = base::arrayAt(data, "fi");
                const Value* first = files ? base::element(*files, 0) : nullptr;
                if (first && !base::textAt(*first, "fname").empty()) {
                    imagesCache[cacheKey] = imageView;
                    auto* loader = dynamic_cast<DKFileImageView*>(imageView.get());
                    if (loader && !loader->hasImage()) {
                        loader->setFileAttribute(Value{{"fileName", base::textAt(*first, "fname")},
                                                       {"fileLocation", base::textAt(*first, "lcn")},
                                                       {"actionType", "download"},
                                                       {"dataFrom", base::textAt(data, "df")},
                                                       {"indexPath_section", "0"},
                                                       {"indexPath_row", std::to_string(rowIndex)}});
                    }
                }
            }
            cell->contentView()->addSubview(imageView);
            if (imageWidth > 0) fieldX = imageWidth + 10;
            break;  // only the first image field
        }
    }

    const ui::Rect areaFrame{fieldX, 6, cellWidth, cellHeight};
    auto area = makeRegistered("AListCell", areaFrame);
    if (!area) area = ui::View::create(areaFrame);
    if (auto* fields = dynamic_cast<DKCardFieldArea*>(area.get())) fields->addFieldOfCell(entries);
    cell->contentView()->addSubview(area);
    return cell;
}

// ======================================================================== grids

int DKUIToolkit::getFieldLength(const Value& item) {
    const Value field = getField(item);
    const std::string letter = typeLetter(base::textAt(field, "type"));
    int length;
    if (isOneOf(letter, {"Q", "3", "4", "C"})) length = 14;
    else if (isOneOf(letter, {"D", "S", "J", "Y"})) length = 20;
    else if (isOneOf(letter, {"H", "K"})) length = 10;
    else if (isOneOf(letter, {"I", "L"})) length = 18;
    else {
        const Value* lng = base::member(field, "lng");
        const int n = lng ? base::intValue(*lng) : 0;
        length = n != 0 ? n : 15;
    }
    const auto labelBytes = static_cast<long long>(base::textAt(field, "lbl").size());
    const long long result = std::max<long long>(length, labelBytes);
    return result > 19 ? 20 : static_cast<int>(result);
}

double DKUIToolkit::getMaxWidth_withAppItems(const Value& rows, const Value& item) {
    double widest = 0;
    if (rows.is_array()) {
        const ui::Font font = ui::Font::system(18);
        for (const Value& row : rows) widest = std::max(widest, font.sizeOfText(getFieldTextValue_appItem(row, item)).width);
    }
    return widest + 10;
}

// ======================================================================== other

Value DKUIToolkit::getObjectCopy(const Value& object) {
    Value copy = base::parseJson(base::toJson(object));
    return base::isDiscarded(copy) ? Value() : copy;
}

ui::Image::Ptr DKUIToolkit::copyScreen() {
    auto* app = DravikAppDelegate::current();
    auto nav = app ? app->navController() : nullptr;
    std::shared_ptr<ui::View> view = nav ? nav->view() : nullptr;
    if (!view) return nullptr;
    const ui::Rect frame = view->frame();
    int width = static_cast<int>(truncated(std::ceil(frame.size.width)));
    int height = static_cast<int>(truncated(std::ceil(frame.size.height)));
    if (ui::isLandscape(ui::Application::shared().statusBarOrientation())) std::swap(width, height);
    if (width <= 0 || height <= 0) return nullptr;
    const gfx::Bitmap drawn = gfx::Renderer::render(*view, 1);
    gfx::Bitmap shot(width, height);
    for (int y = 0; y < std::min(height, drawn.height()); ++y)
        for (int x = 0; x < std::min(width, drawn.width()); ++x) shot.setPixel(x, y, drawn.pixel(x, y));
    return ui::Image::fromBitmap(std::move(shot));
}

std::string DKUIToolkit::getChineseSpell(std::string_view text) { return DKPinyin::initials(text); }

ui::ActionSheetPtr DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
    const Value& buttons, int tag, const std::weak_ptr<ui::ActionSheetDelegate>& delegate, const std::string& title) {
    if (!buttons.is_array() || buttons.size() < 2) return nullptr;
    std::vector<std::string> titles;
    for (const Value& button : buttons) titles.push_back(base::textAt(button, "lbl"));
    auto sheet = ui::ActionSheet::create(title, delegate, std::nullopt, std::nullopt, std::move(titles));
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle("取消"));
    sheet->setTag(tag);
    return sheet;
}
