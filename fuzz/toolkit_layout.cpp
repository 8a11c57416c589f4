// Arbitrary JSON as a layout and its records: the display values, button filters, bottom-bar
// height, card layout and card row, column lengths and initials must take any shape without
// crashing. The input is {"layout", "rows", "so", "btn", "cfg", "cols", "w"}; any other value is
// used as layout, rows and buttons at once. The card rows made are drawn too, so that sizes, fonts
// and texts from the layout reach the text layout and Cairo as they do on screen.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "Classes/Core/DKUIToolkit.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Value.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/TableViewCell.h"
#include "fuzz/scratch.h"

namespace {

const base::Value& part(const base::Value& doc, const char* key) {
    if (!doc.is_object()) return doc;
    const base::Value* v = base::member(doc, key);
    static const base::Value none;
    return v ? *v : none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The settings the toolkit reads are kept in a data root of this run, not the user's.
    static const bool dataRoot = (base::Paths::setDataRoot(fuzzing::scratchFolder("fuzz-toolkit").string()), true);
    (void)dataRoot;
    const base::Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const base::Value& layout = part(doc, "layout");
    base::Value rows = part(doc, "rows");
    const base::Value options = part(doc, "so");
    const double width = base::doubleValue(part(doc, "w"));
    const int columns = base::intValue(part(doc, "cols"));

    (void)DKUIToolkit::hasQueryField(layout);
    if (const base::Value* items = base::arrayAt(layout, "item")) {
        for (const base::Value& item : *items) {
            (void)DKUIToolkit::getFieldLength(item);
            (void)DKUIToolkit::getRelationObject(item);
            (void)DKUIToolkit::getFieldTextStyle_appItem(rows, item);
            if (rows.is_array()) {
                for (base::Value& row : rows) {
                    (void)DKUIToolkit::getChineseSpell(DKUIToolkit::getFieldTextValue_appItem(row, item));
                    (void)DKUIToolkit::getFieldTextValue_appItem_selectOption(row, item, &options);
                    if (const base::Value* own = base::dictAt(row, "so"))
                        (void)DKUIToolkit::getFieldTextValue_appItem_selectOption(row, item, own);
                }
            }
        }
    }
    (void)DKUIToolkit::cardEntriesOfRows(layout, rows, width);
    if (rows.is_array()) {
        std::map<std::string, std::shared_ptr<ui::View>> cache;
        for (std::size_t i = 0; i < rows.size() && i < 8; ++i) {
            for (double w : {width, 320.0, 30.5, 0.0}) {
                const base::Value entries =
                    DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(layout, rows, static_cast<int>(i), w);
                auto cell = DKUIToolkit::getAListCell_imagesCache_rowIndex_isMultiSelect_cellWidth_cellHeight_imageWidth_imageHeight(
                    entries, cache, static_cast<int>(i), i % 2 == 0, w, 60, 40, 40);
                if (cell && i < 2) (void)paint::render(*cell, 1);
            }
        }
    }

    base::Value enabled = part(doc, "btn");
    (void)DKUIToolkit::getButtons_cfgButtons(enabled, part(doc, "cfg"));
    (void)DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(enabled, columns);
    const base::Value moved = DKUIToolkit::getWithFormButtons(enabled);
    (void)DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(moved, columns);
    (void)DKUIToolkit::getObjectCopy(doc);
    if (doc.is_string()) (void)DKUIToolkit::getChineseSpell(doc.get_ref<const std::string&>());
    return 0;
}
