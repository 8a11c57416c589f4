#include "Classes/MainUI/UIController/List/Lookup/LookupDataGridComponentDataSource.h"

std::shared_ptr<LookupDataGridComponentDataSource> LookupDataGridComponentDataSource::build(
    const base::Value& listLayout, std::shared_ptr<const base::Value> records, double width) {
    // The list grid's model with its check column; percentages of what the check column leaves.
    auto page = create();
    fillListGridModel(*page, listLayout, std::move(records), true, width - kCheckWidth);
    if (!page->titles().empty()) page->titles()[0] = kCheckTitle;
    return page;
}
