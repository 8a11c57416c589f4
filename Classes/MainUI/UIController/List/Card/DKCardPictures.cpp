/*
 * Works out a page's card picture size from the layout's visible image items and the "style" of
 * that field in the page's first record.
 */
#include "Classes/MainUI/UIController/List/Card/DKCardPictures.h"

#include <algorithm>

#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/FieldType.h"

DKCardImageSize DKCardImageSize::measure(const base::Value& layout, const base::Value& firstRecord, double screenWidth) {
    using base::Value;
    DKCardImageSize size;
    const Value* items = base::arrayAt(layout, "item");
    // With no "item" array, the result stays not found at 0 x 0.
    if (!items) return size;
    for (const Value& item : *items) {
        // Hidden items and items that are not pictures are skipped. Each match overwrites the
        // size, so the last matching item decides.
        if (!base::boolAt(item, "v")) continue;
        if (fieldtype::ofItem(item).kind != fieldtype::Kind::Image) continue;
        size.found = true;
        size.width = size.height = kDefault;
        const Value* data = base::dictAt(firstRecord, "data");
        const Value* field = data ? base::dictAt(*data, fieldtype::getFieldName(item)) : nullptr;
        if (const Value* style = field ? base::dictAt(*field, "style") : nullptr) {
            // Never a negative or non-finite size, nor taller than a picture can be shown.
            size.width = dknum::within(base::member(*style, "width"), 0, kMaxSide, kDefault);
            size.height = dknum::within(base::member(*style, "height"), 0, kMaxSide, kDefault);
        }
        // Nor wider than the screen.
        if (size.width > screenWidth) {
            // The height is scaled by the same ratio as the width. For example, a 640 x 480
            // picture on a 320-point screen becomes 320 x 240.
            size.height = screenWidth * size.height / size.width;
            size.width = screenWidth;
        }
    }
    return size;
}
