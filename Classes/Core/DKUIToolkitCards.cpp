// Cards (where each field of a record goes on a card) and grids.
#include "Classes/Core/DKUIToolkit.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/DKUIToolkitDetail.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/ImageView.h"

using base::Value;
using namespace dk_toolkit_detail;

namespace {

// A card view registered by name, made by the factory taking `arg`; null when none.
template <class Arg>
std::shared_ptr<ui::View> makeRegistered(const char* name, Arg arg) {
    const DKClass* cls = DKClassRegistry::shared().classNamed(name);
    return cls ? cls->create<ui::View>(arg) : nullptr;
}

}  // namespace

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
    bool convert;         // option lists, attachments and switches need the full display conversion
    bool textSetsHeight;  // only these types' heights depend on the shown text
};

std::vector<CardItem> cardItems(const Value& layout) {
    std::vector<CardItem> out;
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return out;
    for (const Value& item : *items) {
        if (!base::boolAt(item, "v")) continue;
        CardItem c{&item, DKUIToolkit::getFieldName(item), DKUIToolkit::getFieldType(item), {}, false, false};
        c.letter = typeLetter(c.type);
        c.convert = convertsForDisplay(c.letter);
        c.textSetsHeight = isOneOf(c.letter, {"H", "K", "I", "L"});
        out.push_back(std::move(c));
    }
    return out;
}

// Lays out one record's card. With `entries` the card's entries are appended to it; without, only
// what decides the card's height is read (a field's texts and colours are not), and the answer is
// the height the last entry would have had (0 when the layout shows no field).
double layoutCard(const std::vector<CardItem>& items, const Value& row, double cellWidth,
                  std::vector<DKCardEntry>* entries) {
    const double lineWidth = cellWidth - 30;
    const long long lineWidthInt = truncated(cellWidth) - 30;
    double lineTop = 0, previousHeight = 0, used = 0, height = 0;
    int order = 1;
    const bool full = entries != nullptr;
    const std::string rowKey = full ? base::textAt(row, "key") : std::string();
    const Value* rowData = base::dictAt(row, "data");
    DKCardEntry scratch;
    double last = 0;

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

        const bool textSetsHeight = c.textSetsHeight;
        DKCardEntry& e = full ? entries->emplace_back() : (scratch = DKCardEntry{}, scratch);
        if (full) {
            e.key = rowKey;
            e.fieldType = c.type;
        }
        e.row = dknum::countWithin(rowStyle, 1, dknum::kMaxLines, 1);
        if (c.letter == "S") {
            e.isPicture = true;
            if (full) e.pictureData = fieldData ? *fieldData : Value();
            e.cellHeight = last = height;
            continue;
        }
        if (!fieldData || fieldData->is_null() || (!full && !textSetsHeight)) {
        } else if (c.convert) {
            // Read only: without options nothing is written back.
            e.value = DKUIToolkit::convertValue_fieldData_selectOption(*c.item, const_cast<Value&>(*fieldData), nullptr);
        } else {
            e.value = plainDisplayText(*fieldData);  // the plain types, as the display conversion shows them
        }
        const double widthPercent = dknum::within(widthStyle, 0, 100, 100);
        e.fontSize = dknum::fontPoints(fontSizeStyle, 16);
        if (full) {
            const Value& st = style ? *style : kEmptyObject;
            e.fontColor = base::textAt(st, "font_color", "000000");
            e.fontStyle = base::textAt(st, "font_style", "S");
            e.fontAlign = base::textAt(st, "font_align");
        }

        double fieldHeight = (e.fontSize + 6) * e.row;
        if (textSetsHeight && e.value.find("::") != std::string::npos)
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
        e.cellHeight = last = height;
        previousHeight = fieldHeight;
    }
    return last;
}

}  // namespace

std::vector<DKCardEntry> DKUIToolkit::cardEntries(const Value& layout, const Value& rows, int rowIndex,
                                                  double cellWidth) {
    const Value* row = rowIndex >= 0 ? base::element(rows, static_cast<std::size_t>(rowIndex)) : nullptr;
    if (!row) return {};
    const std::vector<CardItem> items = cardItems(layout);
    std::vector<DKCardEntry> entries;
    entries.reserve(items.size());
    layoutCard(items, *row, cellWidth, &entries);
    return entries;
}

DKCardPage DKUIToolkit::cardEntriesOfRows(const Value& layout, const Value& rows, double cellWidth) {
    DKCardPage page;
    if (!rows.is_array()) return page;
    const std::vector<CardItem> items = cardItems(layout);
    page.entries.reserve(rows.size() * items.size());
    page.rowEnds.reserve(rows.size());
    for (const Value& row : rows) {
        layoutCard(items, row, cellWidth, &page.entries);
        page.rowEnds.push_back(page.entries.size());
    }
    return page;
}

std::vector<double> DKUIToolkit::cardHeightsOfRows(const Value& layout, const Value& rows, double cellWidth) {
    std::vector<double> heights;
    if (!rows.is_array()) return heights;
    const std::vector<CardItem> items = cardItems(layout);
    heights.reserve(rows.size());
    for (const Value& row : rows) heights.push_back(layoutCard(items, row, cellWidth, nullptr));
    return heights;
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

    // The field area ends with the row's content view, and follows it when an accessory or the
    // table's index narrows it; its fields then fit in (AListCell).
    const double contentWidth = cell->contentView()->bounds().width();
    const ui::Rect areaFrame{fieldX, 6, std::max(0.0, std::min(cellWidth, contentWidth - fieldX)), cellHeight};
    auto area = makeRegistered("AListCell", areaFrame);
    if (!area) area = ui::View::create(areaFrame);
    area->setAutoresizingMask(ui::FlexibleWidth);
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
