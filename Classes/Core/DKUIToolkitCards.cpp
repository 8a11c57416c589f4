// Cards (where each field of a record goes on a card) and grids.
#include "Classes/Core/DKUIToolkit.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/DKUIToolkitDetail.h"
#include "Classes/Core/FieldType.h"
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
    bool convert;         // option lists, attachments and switches need the full display conversion
    bool textSetsHeight;  // only these types' heights depend on the shown text
    bool picture;         // a picture goes beside the fields, not on their lines
};

// The visible items of a layout, and the order of their names: a record's fields are kept sorted
// by name, so one walk over them finds the field of every item.
struct CardItems {
    std::vector<CardItem> items;
    std::vector<std::size_t> byName;  // indexes into `items`, by name
};

CardItems cardItems(const Value& layout) {
    CardItems out;
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return out;
    for (const Value& item : *items) {
        if (!base::boolAt(item, "v")) continue;
        CardItem c{&item, fieldtype::getFieldName(item), fieldtype::getFieldType(item), false, false, false};
        const fieldtype::Info& type = fieldtype::of(c.type);
        c.picture = type.kind == fieldtype::Kind::Image;
        c.convert = type.convertsForDisplay();
        c.textSetsHeight = type.isOption();
        out.items.push_back(std::move(c));
    }
    out.byName.resize(out.items.size());
    for (std::size_t i = 0; i < out.byName.size(); ++i) out.byName[i] = i;
    std::stable_sort(out.byName.begin(), out.byName.end(),
                     [&](std::size_t a, std::size_t b) { return out.items[a].name < out.items[b].name; });
    return out;
}

// The field data of every item in `row`'s "data" (null where it has none), in item order;
// `found(i, field)` is called for each item as its field is found, in the order of the names.
template <class Found>
void findFields(const CardItems& items, const Value& row, std::vector<const Value*>& fields, Found found) {
    fields.assign(items.items.size(), nullptr);
    const Value* rowData = base::dictAt(row, "data");
    if (!rowData) return;
    const auto& members = rowData->get_ref<const Value::object_t&>();
    auto it = members.begin();
    for (std::size_t i : items.byName) {
        const std::string& name = items.items[i].name;
        int order = 1;
        while (it != members.end() && (order = it->first.compare(name)) < 0) ++it;
        if (it == members.end()) break;
        if (order == 0) {
            fields[i] = &it->second;
            found(i, it->second);
        }
    }
}

void findFields(const CardItems& items, const Value& row, std::vector<const Value*>& fields) {
    findFields(items, row, fields, [](std::size_t, const Value&) {});
}

// The members of a field's "style" that decide its place, each null when absent or null.
struct FieldStyle {
    const Value* width = nullptr;
    const Value* row = nullptr;
    const Value* fontSize = nullptr;
};

FieldStyle readStyle(const Value* style) {
    FieldStyle out;
    if (!style) return out;
    for (const auto& [key, value] : style->get_ref<const Value::object_t&>()) {
        if (value.is_null()) continue;
        if (key == "width") out.width = &value;
        else if (key == "row") out.row = &value;
        else if (key == "font_size") out.fontSize = &value;
    }
    return out;
}

// A field's lines, width (per cent of the card's line) and font size (points), within their ranges.
struct FieldSize {
    int lines;
    double widthPercent;
    double fontSize;
};

FieldSize sizeOf(const FieldStyle& style) {
    return {dknum::countWithin(style.row, 1, dknum::kMaxLines, 1), dknum::within(style.width, 0, 100, 100),
            dknum::fontPoints(style.fontSize, 16)};
}

// The lines of one card: each field takes its share of a line's width; it ends the line when it
// fills it and starts the next one when it does not fit.
class CardLines {
public:
    explicit CardLines(double cellWidth) : lineWidth_(cellWidth - 30), lineWidthInt_(truncated(cellWidth) - 30) {}

    struct Place {
        int order;
        double startY;
        double width;
    };
    Place place(double widthPercent, double fieldHeight) {
        const double width = lineWidth_ * widthPercent / 100;
        Place p{order_, lineTop_, width};
        used_ += width;
        if (used_ == lineWidth_) {  // the line is full
            height_ = lineTop_ + fieldHeight;
            lineTop_ = height_;
            used_ = 0;
            order_ = 1;
        } else if (used_ > lineWidth_) {  // the field does not fit: it starts the next line
            p.order = 1;
            p.startY = lineTop_ + previousHeight_;
            height_ = lineTop_ + previousHeight_ + fieldHeight;
            // A card no wider than its margins has no line to share: the field fills it.
            used_ = lineWidthInt_ > 0 ? static_cast<double>(truncated(width) % lineWidthInt_) : 0;
            lineTop_ = height_;
            order_ = 1;
        } else {
            height_ = lineTop_ + fieldHeight;
            ++order_;
        }
        previousHeight_ = fieldHeight;
        return p;
    }
    // The card's height up to the last field placed.
    double height() const { return height_; }

private:
    double lineWidth_;
    long long lineWidthInt_;
    double lineTop_ = 0, previousHeight_ = 0, used_ = 0, height_ = 0;
    int order_ = 1;
};

// An option field showing icons ("text::icons") takes the icons' height.
double fieldHeightOf(const CardItem& c, const FieldSize& size, const std::string& value) {
    if (c.textSetsHeight && value.find("::") != std::string::npos) return 28.0 * size.lines;
    return (size.fontSize + 6) * size.lines;
}

// Lays out one record's card, appending its entries to `entries`.
void layoutCard(const CardItems& items, const Value& row, double cellWidth, std::vector<DKCardEntry>& entries,
                std::vector<const Value*>& fields) {
    findFields(items, row, fields);
    CardLines lines(cellWidth);
    const std::string rowKey = base::textAt(row, "key");
    for (std::size_t i = 0; i < items.items.size(); ++i) {
        const CardItem& c = items.items[i];
        const Value* fieldData = fields[i];
        const Value* style = fieldData ? base::dictAt(*fieldData, "style") : nullptr;
        const FieldStyle fieldStyle = readStyle(style);
        const FieldSize size = sizeOf(fieldStyle);

        DKCardEntry& e = entries.emplace_back();
        e.key = rowKey;
        e.fieldType = c.type;
        e.row = size.lines;
        if (c.picture) {
            e.isPicture = true;
            e.pictureData = fieldData ? *fieldData : Value();
            e.cellHeight = lines.height();
            continue;
        }
        e.value = displayTextOf(*c.item, c.convert, fieldData);
        e.fontSize = size.fontSize;
        const Value& st = style ? *style : kEmptyObject;
        e.fontColor = base::textAt(st, "font_color", "000000");
        e.fontStyle = base::textAt(st, "font_style", "S");
        e.fontAlign = base::textAt(st, "font_align");
        e.fieldHeight = fieldHeightOf(c, size, e.value);
        const CardLines::Place p = lines.place(size.widthPercent, e.fieldHeight);
        e.fieldOrder = p.order;
        e.startY = p.startY;
        e.fieldWidth = p.width;
        e.cellHeight = lines.height();
    }
}

// What the heights of a page's cards are worked out with, kept from one record to the next.
struct CardHeightScratch {
    std::vector<const Value*> fields;
    std::vector<FieldSize> sizes;
};

// The height of one record's card, as layoutCard would end it (0 when the layout shows no field):
// only what decides it is read, a field's text only where it can change it. Each field's style is
// read as soon as the field is found: a record's fields lie in memory in the order of their names,
// which the walk follows, while the layout's order may jump about them.
double cardHeight(const CardItems& items, const Value& row, double cellWidth, CardHeightScratch& scratch) {
    scratch.sizes.assign(items.items.size(), sizeOf(FieldStyle{}));
    findFields(items, row, scratch.fields, [&](std::size_t i, const Value& fieldData) {
        if (!items.items[i].picture) scratch.sizes[i] = sizeOf(readStyle(base::dictAt(fieldData, "style")));
    });
    CardLines lines(cellWidth);
    for (std::size_t i = 0; i < items.items.size(); ++i) {
        const CardItem& c = items.items[i];
        if (c.picture) continue;  // a picture takes no place on the lines
        const FieldSize& size = scratch.sizes[i];
        const std::string text = c.textSetsHeight ? displayTextOf(*c.item, c.convert, scratch.fields[i]) : std::string();
        lines.place(size.widthPercent, fieldHeightOf(c, size, text));
    }
    return lines.height();
}

}  // namespace

std::vector<DKCardEntry> DKUIToolkit::cardEntries(const Value& layout, const Value& rows, int rowIndex,
                                                  double cellWidth) {
    const Value* row = rowIndex >= 0 ? base::element(rows, static_cast<std::size_t>(rowIndex)) : nullptr;
    if (!row) return {};
    const CardItems items = cardItems(layout);
    std::vector<DKCardEntry> entries;
    entries.reserve(items.items.size());
    std::vector<const Value*> fields;
    layoutCard(items, *row, cellWidth, entries, fields);
    return entries;
}

DKCardPage DKUIToolkit::cardEntriesOfRows(const Value& layout, const Value& rows, double cellWidth) {
    DKCardPage page;
    if (!rows.is_array()) return page;
    const CardItems items = cardItems(layout);
    page.entries.reserve(rows.size() * items.items.size());
    page.rowEnds.reserve(rows.size());
    std::vector<const Value*> fields;
    for (const Value& row : rows) {
        layoutCard(items, row, cellWidth, page.entries, fields);
        page.rowEnds.push_back(page.entries.size());
    }
    return page;
}

std::vector<double> DKUIToolkit::cardHeightsOfRows(const Value& layout, const Value& rows, double cellWidth) {
    std::vector<double> heights;
    if (!rows.is_array()) return heights;
    const CardItems items = cardItems(layout);
    heights.reserve(rows.size());
    CardHeightScratch scratch;
    for (const Value& row : rows) heights.push_back(cardHeight(items, row, cellWidth, scratch));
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
            if (fieldtype::of(base::textAt(entry, "fieldType")).kind != fieldtype::Kind::Image) continue;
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
    const Value& field = fieldtype::getField(item);
    int length = fieldtype::of(base::textAt(field, "type")).columnLength;
    if (length == 0) {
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
