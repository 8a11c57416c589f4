#include "Classes/MainUI/UIController/List/Lookup/LookupDataGridComponentDataSource.h"

std::shared_ptr<LookupDataGridComponentDataSource> LookupDataGridComponentDataSource::build(
    const base::Value& listLayout, const base::Value& records, double width) {
    // The list grid's model with its check column; percentages of what the check column leaves.
    auto model = buildListGridModel(listLayout, records, true, width - kCheckWidth);
    auto page = create();
    page->setTitles(std::move(model->titles()));
    page->setColumnWidth(std::move(model->columnWidth()));
    page->setFieldTypes(std::move(model->fieldTypes()));
    page->setData(std::move(model->data()));
    if (!page->titles().empty()) page->titles()[0] = kCheckTitle;
    return page;
}
