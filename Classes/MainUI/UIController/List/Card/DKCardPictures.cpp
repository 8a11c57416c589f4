#include "Classes/MainUI/UIController/List/Card/DKCardPictures.h"

#include <algorithm>

#include "Classes/Core/DKUIToolkit.h"

DKCardImageSize DKCardImageSize::measure(const base::Value& layout, const base::Value& firstRecord, double screenWidth) {
    using base::Value;
    DKCardImageSize size;
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return size;
    for (const Value& item : *items) {
        if (!base::boolAt(item, "v")) continue;
        if (DKUIToolkit::getFieldType(item).rfind('S', 0) != 0) continue;
        size.found = true;
        size.width = size.height = kDefault;
        const Value* data = base::dictAt(firstRecord, "data");
        const Value* field = data ? base::dictAt(*data, DKUIToolkit::getFieldName(item)) : nullptr;
        if (const Value* style = field ? base::dictAt(*field, "style") : nullptr) {
            if (const Value* w = base::member(*style, "width"); w && !w->is_null()) size.width = base::doubleValue(*w);
            if (const Value* h = base::member(*style, "height"); h && !h->is_null()) size.height = base::doubleValue(*h);
        }
        // A picture never takes a negative size, nor more than the screen's width.
        size.width = std::max(0.0, size.width);
        size.height = std::max(0.0, size.height);
        if (size.width > screenWidth) {
            size.height = screenWidth * size.height / size.width;
            size.width = screenWidth;
        }
    }
    return size;
}
